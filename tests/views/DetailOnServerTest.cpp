// The detail window and its text viewer on real query results.
#include "views/MemoText.h"
#include "views/RecordNavigator.h"
#include "views/StringGrid.h"
#include "views/Tf_SqlDetail.h"
#include "views/Tf_memo.h"

#include "db/Connection.h"
#include "db/DataSource.h"
#include "support/ScriptedDialogs.h"
#include "support/TestConnection.h"
#include "support/TestServers.h"
#include "views/Clicks.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using views::RecordNavigator;
using views::Tf_memo;
using views::Tf_SqlDetail;

struct Listed {
    QString name;
    QString value;
    friend bool operator==(const Listed&, const Listed&) = default;
};

void PrintTo(const Listed& l, std::ostream* os)
{
    *os << '{' << l.name.toStdString() << ", " << l.value.left(60).toStdString()
        << (l.value.size() > 60 ? "..." : "") << '}';
}

// What differs between the servers: their literals, and the text their numbers come as.
struct Server {
    const char* name;
    db::ServerType type;
    const char* prefix;
    bool odbc;
    // int_col 42, null_col NULL, text_col 'plain', long_col 100000 times 'x', bytes_col the
    // bytes 00 ff 41, num_col 12.50, date_col 2024-02-29, lines_col "one" CR LF "two",
    // utf8_col "grüß", "Mixed Case" 7.
    const char* tenFields;
    const char* numText;
    // first_col 'alpha', second_col 'beta', third_col three lines separated by CR LF.
    const char* threeValues;
    // with_nul the bytes "ab" NUL "cd", next_col 'after'.
    const char* withNul;
    // Run on the connection first (none: nullptr). The SQLite driver, stepping through a result,
    // types a column by its declaration only, so its bytes come from a BLOB column.
    const char* prepare[2] = { nullptr, nullptr };
};

void PrintTo(const Server& s, std::ostream* os)
{
    *os << s.name;
}

// clang-format off
const Server kServers[] = {
    {"PostgreSQL", db::ServerType::PostgreSql, "QUARVEL_PG", false,
     "SELECT 42 AS int_col, NULL::text AS null_col, 'plain' AS text_col, repeat('x', 100000) AS long_col,"
     " '\\x00ff41'::bytea AS bytes_col, 12.50::numeric(6, 2) AS num_col, DATE '2024-02-29' AS date_col,"
     " E'one\\r\\ntwo' AS lines_col, 'gr\u00fc\u00df' AS utf8_col, 7 AS \"Mixed Case\"",
     "12.50",
     "SELECT 'alpha' AS first_col, 'beta' AS second_col, E'line one\\r\\nline two\\r\\nline three' AS third_col",
     "SELECT '\\x6162006364'::bytea AS with_nul, 'after' AS next_col"},
    {"SqliteViaOdbc", db::ServerType::Odbc, "QUARVEL_ODBC_SQLITE", true,
     "SELECT 42 AS int_col, NULL AS null_col, 'plain' AS text_col, replace(hex(zeroblob(50000)), '0', 'x') AS long_col,"
     " bytes.bytes_col, 12.50 AS num_col, '2024-02-29' AS date_col,"
     " 'one' || char(13, 10) || 'two' AS lines_col, 'gr\u00fc\u00df' AS utf8_col, 7 AS \"Mixed Case\""
     " FROM bytes",
     "12.5",
     "SELECT 'alpha' AS first_col, 'beta' AS second_col,"
     " 'line one' || char(13, 10) || 'line two' || char(13, 10) || 'line three' AS third_col",
     "SELECT bytes.with_nul, 'after' AS next_col FROM bytes",
     {"CREATE TEMP TABLE bytes (bytes_col BLOB, with_nul BLOB)",
      "INSERT INTO bytes VALUES (X'00FF41', X'6162006364')"}},
};
// clang-format on

class DetailOnServer : public testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        if (GetParam().odbc) {
            // The test servers' ODBC data sources live in a driver-manager configuration of
            // their own (scripts/test-servers.d/odbc).
            const std::string folder = testsupport::testServerValue("QUARVEL", "ODBCSYSINI");
            if (folder.empty())
                GTEST_FAIL() << "QUARVEL_ODBCSYSINI is not set (run the tests through scripts/test)";
            setenv("ODBCSYSINI", folder.c_str(), 1);
            setenv("ODBCINI", testsupport::testServerValue("QUARVEL", "ODBCINI").c_str(), 1);
        }
        const auto server = testsupport::testServer(GetParam().prefix);
        if (!server.missing.empty())
            GTEST_FAIL() << server.missing;
        connection_ = testsupport::connectTestServer(GetParam().type, server);
        for (const char* sql : GetParam().prepare) {
            if (sql)
                execute(sql);
        }
        dataset_ = std::make_unique<db::Dataset>(*connection_);
        source_.setDataset(dataset_.get());
    }

    void query(const std::string& sql)
    {
        dataset_->setSql(sql);
        dataset_->open();
    }

    void execute(const std::string& sql)
    {
        db::Dataset command(*connection_);
        command.setSql(sql);
        command.execSql();
    }

    std::unique_ptr<Tf_SqlDetail> openDetail()
    {
        auto detail = std::make_unique<Tf_SqlDetail>(nullptr, &source_, dialogs_);
        detail->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(detail.get()));
        return detail;
    }

    // The rows below the title row, as name and value.
    static std::vector<Listed> listed(const Tf_SqlDetail& detail)
    {
        const views::StringGrid& grid = *detail.StringGrid1;
        std::vector<Listed> rows;
        for (int r = grid.fixedRows(); r < grid.gridRowCount(); ++r)
            rows.push_back({ grid.cell(0, r), grid.cell(1, r) });
        return rows;
    }

    // What the viewer shows when `doubleClick` opens it, line by line; it must open once.
    QStringList viewerLines(Tf_SqlDetail& detail, const std::function<void()>& doubleClick)
    {
        QStringList lines;
        bool ownedByDetail = false;
        dialogs_.onExec([&](QDialog& dialog) {
            auto& memo = dynamic_cast<Tf_memo&>(dialog);
            ownedByDetail = memo.parentWidget() == &detail;
            lines = memo.Memo1->text().split(QLatin1Char('\n'));
            return int(QDialog::Rejected);
        });
        const int before = dialogs_.count("exec");
        doubleClick();
        EXPECT_EQ(dialogs_.count("exec"), before + 1) << "no viewer opened";
        EXPECT_TRUE(ownedByDetail);
        return lines;
    }

    QString viewerText(Tf_SqlDetail& detail, const std::function<void()>& doubleClick)
    {
        return viewerLines(detail, doubleClick).join(QLatin1Char('\n'));
    }

    // Mouse actions on grid rows (grid coordinates) and on the title row.
    static QPoint cellCenter(const Tf_SqlDetail& detail, int col, int row)
    {
        const views::StringGrid& grid = *detail.StringGrid1;
        return grid.visualRect(grid.model()->index(row - grid.fixedRows(), col)).center();
    }
    static void doubleClickCell(Tf_SqlDetail& detail, int col, int row)
    {
        viewstest::doubleClick(detail.StringGrid1->viewport(), cellCenter(detail, col, row));
    }
    static void clickCell(Tf_SqlDetail& detail, int col, int row)
    {
        QTest::mouseClick(detail.StringGrid1->viewport(), Qt::LeftButton, {}, cellCenter(detail, col, row));
    }
    static void doubleClickTitle(Tf_SqlDetail& detail, int col)
    {
        QHeaderView* title = detail.StringGrid1->horizontalHeader();
        const QPoint at(
            title->sectionViewportPosition(col) + title->sectionSize(col) / 2, title->height() / 2);
        viewstest::doubleClick(title->viewport(), at);
    }
    /// On the border between the two title cells, where a drag sizes the name column.
    static void doubleClickTitleBorder(Tf_SqlDetail& detail)
    {
        QHeaderView* title = detail.StringGrid1->horizontalHeader();
        viewstest::doubleClick(
            title->viewport(), QPoint(title->sectionViewportPosition(1) - 1, title->height() / 2));
    }

    static void click(Tf_SqlDetail& detail, RecordNavigator::Button button)
    {
        QToolButton* b = detail.DBNavigator1->button(button);
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Enabled buttons in navigator order, as "FPNLR" with '-' for a disabled one.
    static std::string buttons(const Tf_SqlDetail& detail)
    {
        std::string state;
        for (int b = 0; b < RecordNavigator::kButtonCount; ++b)
            state += detail.DBNavigator1->button(static_cast<RecordNavigator::Button>(b))->isEnabled()
                ? "FPNLR"[b]
                : '-';
        return state;
    }

    std::unique_ptr<db::Connection> connection_;
    std::unique_ptr<db::Dataset> dataset_;
    db::DataSource source_;
    testsupport::ScriptedDialogs dialogs_;
};

TEST_P(DetailOnServer, TenFieldsGiveElevenRowsInFieldOrder)
{
    query(GetParam().tenFields);
    auto detail = openDetail();
    const views::StringGrid& grid = *detail->StringGrid1;
    EXPECT_EQ(grid.gridRowCount(), 11);
    EXPECT_EQ(grid.fixedRows(), 1);
    EXPECT_TRUE(grid.horizontalHeader()->isVisible());
    EXPECT_EQ(grid.cell(0, 0), QString());
    EXPECT_EQ(grid.cell(1, 0), QString());
    const QString bytes = QString(QChar(0)) + QChar(0xff) + QChar('A');
    const std::vector<Listed> expected = {
        { "int_col", "42" },
        { "null_col", "" },
        { "text_col", "plain" },
        { "long_col", QString(100000, QChar('x')) },
        { "bytes_col", bytes },
        { "num_col", GetParam().numText },
        { "date_col", "2024-02-29" },
        { "lines_col", "one\r\ntwo" },
        { "utf8_col", QStringLiteral(u"gr\u00fc\u00df") },
        { "Mixed Case", "7" },
    };
    EXPECT_EQ(listed(*detail), expected);

    // The viewer gets the whole of a long value, and nothing for a NULL.
    EXPECT_EQ(viewerText(*detail, [&] { doubleClickCell(*detail, 1, 4); }), QString(100000, QChar('x')));
    EXPECT_EQ(viewerText(*detail, [&] { doubleClickCell(*detail, 1, 2); }), QString());
}

TEST_P(DetailOnServer, ColumnsWithoutRowsListEveryNameWithAnEmptyValue)
{
    query("SELECT 1 AS a, 'x' AS b, NULL AS c WHERE 1 = 0");
    auto detail = openDetail();
    const std::vector<Listed> expected = { { "a", "" }, { "b", "" }, { "c", "" } };
    EXPECT_EQ(listed(*detail), expected);
    EXPECT_EQ(buttons(*detail), "----R");
}

// One step of the user's moves with the detail window's navigator, and what it shows after.
struct Move {
    const char* what;
    std::function<void(Tf_SqlDetail&, db::Dataset&)> act;
    const char* n;
    const char* label;
    const char* buttons;
};

TEST_P(DetailOnServer, FollowsEveryMoveAtOnceAndLeavesTheRecordCurrent)
{
    execute("CREATE TEMPORARY TABLE detail_moves (n int, label text)");
    execute("INSERT INTO detail_moves VALUES (1, 'row 1'), (2, 'row 2'), (3, 'row 3'), (4, 'row 4')");
    query("SELECT n, label FROM detail_moves ORDER BY n");
    auto detail = openDetail();
    auto button
        = [](RecordNavigator::Button b) { return [b](Tf_SqlDetail& d, db::Dataset&) { click(d, b); }; };
    const Move moves[] = {
        { "opened", [](Tf_SqlDetail&, db::Dataset&) {}, "1", "row 1", "--NLR" },
        { "next", button(RecordNavigator::nbNext), "2", "row 2", "FPNLR" },
        { "last", button(RecordNavigator::nbLast), "4", "row 4", "FP--R" },
        { "prior", button(RecordNavigator::nbPrior), "3", "row 3", "FPNLR" },
        { "first", button(RecordNavigator::nbFirst), "1", "row 1", "--NLR" },
        { "main grid row", [](Tf_SqlDetail&, db::Dataset& ds) { ds.moveTo(2); }, "3", "row 3", "FPNLR" },
        { "changed row, refresh",
            [this](Tf_SqlDetail& d, db::Dataset&) {
                execute("UPDATE detail_moves SET label = 'changed' WHERE n = 3");
                click(d, RecordNavigator::nbRefresh);
            },
            "3", "changed", "FPNLR" },
        { "next again", button(RecordNavigator::nbNext), "4", "row 4", "FPNLR" },
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.what);
        move.act(*detail, *dataset_);
        const std::vector<Listed> expected = { { "n", move.n }, { "label", move.label } };
        EXPECT_EQ(listed(*detail), expected);
        EXPECT_EQ(buttons(*detail), move.buttons);
    }
    detail.reset();
    EXPECT_EQ(dataset_->recNo(), 3u);
    EXPECT_EQ(std::string(dataset_->currentCell(0).text), "4");
}

TEST_P(DetailOnServer, AFailedRefreshGoesToTheDatasetsOwnerAndLeavesOnePlainRow)
{
    std::vector<std::string> failures;
    QObject::connect(dataset_.get(), &db::Dataset::fetchFailed,
        [&](const std::string& message) { failures.push_back(message); });
    execute("CREATE TEMPORARY TABLE detail_gone (n int)");
    execute("INSERT INTO detail_gone VALUES (1)");
    query("SELECT n FROM detail_gone");
    auto detail = openDetail();
    execute("DROP TABLE detail_gone");
    click(*detail, RecordNavigator::nbRefresh);
    // The owner (the main window) reports it; the detail window reports nothing itself.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("detail_gone"), std::string::npos) << failures[0];
    EXPECT_EQ(dialogs_.count("errorReport"), 0);
    EXPECT_EQ(detail->StringGrid1->gridRowCount(), 1);
    EXPECT_EQ(detail->StringGrid1->fixedRows(), 0);
    EXPECT_EQ(buttons(*detail), "-----");
}

TEST_P(DetailOnServer, TheViewerShowsTheCurrentValueWhereverTheDoubleClickLands)
{
    query(GetParam().threeValues);
    auto detail = openDetail();
    const QString alpha = QStringLiteral("alpha");
    EXPECT_EQ(viewerText(*detail, [&] { doubleClickTitle(*detail, 0); }), alpha);
    EXPECT_EQ(viewerText(*detail, [&] { doubleClickTitle(*detail, 1); }), alpha);
    EXPECT_EQ(viewerText(*detail, [&] { doubleClickCell(*detail, 0, 3); }), alpha);
    // A click on a name does not select its value.
    clickCell(*detail, 0, 2);
    EXPECT_EQ(viewerText(*detail, [&] { doubleClickTitle(*detail, 0); }), alpha);

    // On the border between the title cells too, and the column keeps its width.
    const int nameWidth = detail->StringGrid1->columnWidth(0);
    EXPECT_EQ(viewerText(*detail, [&] { doubleClickTitleBorder(*detail); }), alpha);
    EXPECT_EQ(detail->StringGrid1->columnWidth(0), nameWidth);

    clickCell(*detail, 1, 3);
    const QStringList lines = { "line one", "line two", "line three" };
    EXPECT_EQ(viewerLines(*detail, [&] { doubleClickTitle(*detail, 1); }), lines);
    EXPECT_EQ(viewerLines(*detail, [&] { doubleClickCell(*detail, 0, 1); }), lines);

    // The keyboard moves between values and never onto the names.
    detail->StringGrid1->setFocus();
    QTest::keyClick(detail->StringGrid1, Qt::Key_Up);
    QTest::keyClick(detail->StringGrid1, Qt::Key_Left);
    QTest::keyClick(detail->StringGrid1, Qt::Key_Home);
    EXPECT_EQ(detail->StringGrid1->col(), 1);
    EXPECT_EQ(viewerText(*detail, [&] { detail->StringGrid1DblClick(); }), QStringLiteral("beta"));

    // A double-click on a value makes it current first.
    EXPECT_EQ(viewerText(*detail, [&] { doubleClickCell(*detail, 1, 1); }), alpha);
    EXPECT_EQ(detail->StringGrid1->row(), 1);
}

TEST_P(DetailOnServer, AValueWithANulShowsInTheViewerUpToIt)
{
    query(GetParam().withNul);
    auto detail = openDetail();
    EXPECT_EQ(detail->StringGrid1->cell(1, 1), QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));
    EXPECT_EQ(viewerText(*detail, [&] { doubleClickCell(*detail, 1, 1); }), QStringLiteral("ab"));
}

TEST_P(DetailOnServer, CtrlCCopiesTheSelectedValuesWhole)
{
    query(GetParam().tenFields);
    auto detail = openDetail();
    views::StringGrid& grid = *detail->StringGrid1;
    grid.setFocus();
    const auto copied = [&] {
        QApplication::clipboard()->clear();
        QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text();
    };

    // One value as it is, however long and whatever its lines.
    clickCell(*detail, 1, 4);
    EXPECT_EQ(copied(), QString(100000, QChar('x')));
    clickCell(*detail, 1, 8);
    EXPECT_EQ(copied(), QStringLiteral("one\r\ntwo"));
    clickCell(*detail, 1, 2);
    EXPECT_EQ(copied(), QString()) << "a NULL";

    // Several, one a line; a value with a line break quoted as a spreadsheet reads it.
    clickCell(*detail, 1, 6);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCenter(*detail, 1, 9));
    EXPECT_EQ(copied(),
        QStringLiteral("%1\n2024-02-29\n\"one\r\ntwo\"\ngr\u00fc\u00df")
            .arg(QLatin1String(GetParam().numText)));
}

INSTANTIATE_TEST_SUITE_P(Servers, DetailOnServer, testing::ValuesIn(kServers),
    [](const testing::TestParamInfo<Server>& info) { return std::string(info.param.name); });

} // namespace
