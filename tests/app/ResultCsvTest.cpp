// "Save result as CSV..." in the grid's context menu, through the real window: the whole result
// in the file (RFC 4180, UTF-8, NULL as an empty field), the rest fetched as it is written and
// not kept, the question before a file is replaced, and a failed write or read that leaves the
// target as it was. On PostgreSQL and on SQLite through ODBC.
#include "ResultFixture.h"
#include "db/DatasetCsv.h"
#include "support/TempDir.h"
#include "views/DBGrid.h"
#include "views/RecordNavigator.h"
#include "views/ResultModel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QToolButton>
#include <csignal>
#include <sys/resource.h>

namespace {

constexpr int kRows = 2500;

struct Engine {
    const char* name;
    int kind;
    const char* prefix;
    /// e_database's text (empty: the test server's REMOTE).
    std::string (*remote)();
    /// kRows rows n = 1..kRows: n, a text with the characters CSV must quote, NULL on every
    /// fifth row, an empty text on every seventh, and a text beyond ASCII.
    const char* query;
    /// The same rows, failing at row 1500.
    const char* failing;
};

void PrintTo(const Engine& engine, std::ostream* out)
{
    *out << engine.name;
}

// clang-format off
const Engine kEngines[] = {
    {"PostgreSQL", 8, "QUARVEL_PG", nullptr,
     "SELECT n, CASE WHEN n % 5 = 0 THEN NULL WHEN n % 7 = 0 THEN '' ELSE 'say \"' || n || '\", then, ' || E'\\r\\n' || 'bye' END AS t,"
     " 'gr\u00fc\u00df ' || n AS u FROM generate_series(1, 2500) AS s(n)",
     "SELECT n, 1 / (n - 1500) AS q FROM generate_series(1, 2500) AS s(n)"},
    // The SQLite driver reads a result row by row only when told to step.
    {"SqliteViaOdbc", 1, "QUARVEL_ODBC_SQLITE",
     testsupport::steppingSqliteConnectionString,
     "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 2500) SELECT n,"
     " CASE WHEN n % 5 = 0 THEN NULL WHEN n % 7 = 0 THEN '' ELSE 'say \"' || n || '\", then, ' || char(13, 10) || 'bye' END AS t,"
     " 'gr\u00fc\u00df ' || n AS u FROM s",
     "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 2500) SELECT n,"
     " CASE WHEN n < 1500 THEN 1 ELSE abs(-9223372036854775807 - 1) END AS q FROM s"},
};
// clang-format on

/// The file the query gives: CR LF after every line, quotes where a value needs them.
std::string expectedCsv(int rows)
{
    std::string csv = "n,t,u\r\n";
    for (int n = 1; n <= rows; ++n) {
        csv += std::to_string(n) + ",";
        if (n % 5 == 0)
            ;
        else if (n % 7 == 0)
            csv += "\"\"";
        else
            csv += "\"say \"\"" + std::to_string(n) + "\"\", then, \r\nbye\"";
        csv += ",gr\u00fc\u00df " + std::to_string(n) + "\r\n";
    }
    return csv;
}

class ResultCsv : public apptest::ResultWindowTest, public testing::WithParamInterface<Engine> {
protected:
    void SetUp() override
    {
        findServer(GetParam().kind, GetParam().prefix, GetParam().remote);
        target_ = QString::fromStdString(folder_.file("result.csv"));
    }

    void connectAndRun(const char* query)
    {
        connectWindow();
        ASSERT_NE(saveAction(), nullptr);
        enabledBeforeTheQuery_ = saveAction()->isEnabled();
        runQuery(query);
    }

    QAction* saveAction() const { return window->findChild<QAction*>(QStringLiteral("a_saveresultcsv")); }

    /// The user picks the item in the grid's context menu and the file in the dialog.
    void save(const QString& path)
    {
        dialogs.answerSaveFile(path);
        saveAction()->trigger();
        QTest::qWait(20); // a failed fetch is reported once the command is done
    }

    std::string fileBytes() const { return testsupport::readFile(target_.toStdString()); }
    void writeTarget(const std::string& bytes) const
    {
        QFile file(target_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    testsupport::TempDir folder_;
    QString target_;
    bool enabledBeforeTheQuery_ = true;
};

TEST_P(ResultCsv, WritesTheWholeResultReadingTheRestWithoutKeepingIt)
{
    connectAndRun(GetParam().query);
    EXPECT_FALSE(enabledBeforeTheQuery_) << "no result yet";
    EXPECT_TRUE(window->DBGrid1->actions().contains(saveAction())) << "in the grid's context menu";
    EXPECT_EQ(window->DBGrid1->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(saveAction()->text(), QStringLiteral("Save result as CSV..."));
    ASSERT_TRUE(saveAction()->isEnabled());
    db::Dataset& dataset = window->KindDataset();
    ASSERT_EQ(dataset.rowCount(), db::Dataset::kFirstBlock);

    save(target_);
    EXPECT_EQ(fileBytes(), expectedCsv(kRows));
    EXPECT_EQ(dialogs.count("errorReport"), 0) << dialogs.texts("errorReport").join('|').toStdString();
    EXPECT_EQ(window->ResultLines().last(), QStringLiteral("Saved %1 rows to %2").arg(kRows).arg(target_));
    const platform::FileRequest request = dialogs.lastFileRequest();
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("csv"));
    EXPECT_EQ(request.filters.value(0), QStringLiteral("CSV (*.csv)"));

    // The rest went into the file only: the grid keeps its rows and says so after them.
    EXPECT_EQ(dataset.rowCount(), db::Dataset::kFirstBlock);
    EXPECT_EQ(dataset.cutOff(), db::Dataset::CutOff::ReadOut);
    const views::ResultModel& model = *window->DBGrid1->resultModel();
    EXPECT_EQ(model.cutOffRow(), static_cast<int>(db::Dataset::kFirstBlock));
    EXPECT_EQ(model.index(model.cutOffRow(), 0).data().toString(), views::ResultModel::kReadOutText);

    // Saving again needs the whole result, and says so before it asks for a file: a refresh
    // reads it afresh, and the save then writes the same file, after the question whether to
    // replace it.
    saveAction()->trigger();
    ASSERT_EQ(dialogs.count("errorReport"), 1);
    EXPECT_EQ(dialogs.count("saveFile"), 1);
    EXPECT_EQ(dialogs.texts("errorReport")[0],
        platform::errorReportText(QString::fromLatin1(db::kCsvNeedsWholeResult)));
    window->DBNavigator1->button(views::RecordNavigator::nbRefresh)->click();
    dialogs.answerConfirm(platform::Answer::Yes);
    writeTarget("old");
    save(target_);
    EXPECT_EQ(dialogs.texts("confirm").value(0),
        QStringLiteral("result.csv already exists.\nDo you want to replace it?"));
    EXPECT_EQ(fileBytes(), expectedCsv(kRows));
}

TEST_P(ResultCsv, ReplacesAFileOnlyWhenTheUserSaysSo)
{
    connectAndRun(GetParam().query);
    writeTarget("old");
    // No: the dialog asks again, and Cancel there ends it.
    dialogs.answerSaveFile(target_);
    dialogs.answerConfirm(platform::Answer::No);
    dialogs.answerSaveFile(std::nullopt);
    saveAction()->trigger();
    EXPECT_EQ(dialogs.count("saveFile"), 2);
    EXPECT_EQ(fileBytes(), "old");
    dialogs.answerConfirm(platform::Answer::Cancel);
    save(target_);
    EXPECT_EQ(fileBytes(), "old");
    EXPECT_EQ(window->KindDataset().cutOff(), db::Dataset::CutOff::None) << "nothing was read";
}

TEST_P(ResultCsv, AFailedWriteLeavesTheTargetAsItWas)
{
    connectAndRun(GetParam().query);
    writeTarget("old");
    dialogs.answerConfirm(platform::Answer::Yes);
    // The file may grow to 50 KB only, so the write fails in the middle of the rows.
    struct rlimit before { };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 50 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    save(target_);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousSignal);

    EXPECT_EQ(fileBytes(), "old");
    ASSERT_EQ(dialogs.count("errorReport"), 1);
    const QString report = dialogs.texts("errorReport")[0];
    EXPECT_TRUE(report.startsWith(QStringLiteral("Cannot save file %1: ").arg(target_)))
        << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("Unknown error"))) << "the reason is the system's";
    EXPECT_EQ(platform::errorReportText(window->ResultLines().last()), report);
    EXPECT_EQ(
        QDir(QString::fromStdString(folder_.path())).entryList(QDir::Files), QStringList({ "result.csv" }))
        << "no half-written file is left beside it";

    // The rows read for the file are gone from the result, and the grid does not say that they
    // went into the file.
    const views::ResultModel& model = *window->DBGrid1->resultModel();
    ASSERT_GE(model.cutOffRow(), 0);
    EXPECT_EQ(model.index(model.cutOffRow(), 0).data().toString(), views::ResultModel::kReadOutLostText);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(),
        views::ResultModel::kReadOutLostText);
    // A refresh reads it all again, and the save then goes through.
    window->DBNavigator1->button(views::RecordNavigator::nbRefresh)->click();
    EXPECT_EQ(model.cutOffRow(), -1);
    dialogs.answerConfirm(platform::Answer::Yes);
    save(target_);
    EXPECT_EQ(fileBytes(), expectedCsv(kRows));
}

TEST_P(ResultCsv, AResultThatFailsWhileItIsWrittenLeavesTheTargetAsItWas)
{
    connectAndRun(GetParam().failing);
    writeTarget("old");
    dialogs.answerConfirm(platform::Answer::Yes);
    const int lines = static_cast<int>(window->ResultLines().size());
    save(target_);
    EXPECT_EQ(fileBytes(), "old");
    db::Dataset& dataset = window->KindDataset();
    EXPECT_EQ(dataset.cutOff(), db::Dataset::CutOff::Failed);
    // One box, the failure's message in the log as for any failed fetch, then what it meant.
    ASSERT_EQ(dialogs.count("errorReport"), 1);
    const QStringList logged = window->ResultLines().mid(lines);
    ASSERT_GE(logged.size(), 2);
    EXPECT_EQ(platform::errorReportText(logged.mid(0, logged.size() - 1).join('\n')),
        dialogs.texts("errorReport")[0]);
    EXPECT_EQ(logged.last(),
        QStringLiteral("%1 was not saved: the rest of the result could not be read").arg(target_));
}

INSTANTIATE_TEST_SUITE_P(Engines, ResultCsv, testing::ValuesIn(kEngines),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
