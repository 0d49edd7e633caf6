// The result model over a real PostgreSQL dataset: the item-model rules through a dataset's
// whole life, fetching on demand, titles, and how each kind of value shows in a cell.
#include "GridFixture.h"

#include "views/ResultModel.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QFont>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <ostream>

namespace {

using gridtest::GridTest;
using views::ResultModel;

class ResultModelTest : public GridTest { };

TEST_F(ResultModelTest, KeepsTheItemModelRulesThroughADatasetsLife)
{
    // The tester reports broken rules as Qt warnings, so the collector has to be installed before
    // the tester exists and to outlive it, or warnings would go unseen.
    gridtest::WarningCollector collector;
    ResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setDataSource(&source);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);

    // The tester itself asks for more rows after every change, so the counts are the dataset's.
    open(series(2500));
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.rowCount(), static_cast<int>(dataset->rowCount()));
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), static_cast<int>(dataset->rowCount()));

    dataset->moveTo(1500);
    dataset->next();
    dataset->last(); // fetches the rest
    EXPECT_EQ(model.rowCount(), 2500);
    EXPECT_FALSE(model.canFetchMore({}));

    dataset->moveTo(10);
    // A refresh reads the result afresh and returns to the record it was on. It need not fetch the
    // 2500 rows again, so the count is checked against a lower bound.
    dataset->refresh();
    EXPECT_EQ(dataset->recNo(), 10u);
    EXPECT_GE(model.rowCount(), 11);

    dataset->close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);

    open("SELECT 1 AS a, 2 AS b, 3 AS c, 4 AS d");
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.rowCount(), 1);

    // A result the server fails after 1199 rows: the row after them says it is cut off.
    open("SELECT n, 1 / (n - 1200) AS q FROM generate_series(1, 3000) AS s(n)");
    // The division fails at n = 1200, where n - 1200 is 0. The 1199 rows before it count as
    // records; the row that tells of the cut is extra, which makes 1200 rows in the model.
    dataset->last();
    EXPECT_EQ(model.recordRows(), 1199);
    EXPECT_EQ(model.rowCount(), 1200);
    dataset->refresh();
    EXPECT_EQ(model.rowCount(), 1200) << "the same record again, and the same cut";

    db::Dataset other(*connection);
    other.setSql("SELECT 'x' AS only");
    other.open();
    source.setDataset(&other);
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("only"));

    // Goes back to the first dataset before other leaves its scope, so that the next step destroys
    // the dataset the source is attached to.
    source.setDataset(dataset.get());
    dataset.reset(); // the data source's dataset goes away
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    // Looked at once, at the end: a broken model rule in any step above shows here with its text.
    EXPECT_EQ(collector.warnings, std::vector<std::string> {});
}

TEST_F(ResultModelTest, FetchesMoreAsTheViewScrollsToTheEnd)
{
    ResultModel model;
    model.setDataSource(&source);
    open(series(3500));
    QTableView view;
    view.resize(400, 300);
    view.setModel(&model);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(model.rowCount(), 1000);
    // Ten passes at most, so a model that never runs out of rows fails the test instead of hanging
    // it. Reaching the end of the scroll bar makes the view ask for more, and the events let it
    // lay out the new rows and extend the bar.
    for (int i = 0; i < 10 && model.canFetchMore({}); ++i) {
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(model.rowCount(), 3500);
    EXPECT_TRUE(dataset->allFetched());
    EXPECT_EQ(model.index(3499, 0).data().toString(), QStringLiteral("3500"));
    // Row titles count from 1, row indexes from 0.
    EXPECT_EQ(model.headerData(3499, Qt::Vertical).toInt(), 3500);
}

struct CellCase {
    const char* name;
    std::string expression; // a PostgreSQL expression
    QString display;
    bool isNull = false;
    bool rightAligned = false;
    bool hasToolTip = false;
};

void PrintTo(const CellCase& c, std::ostream* out)
{
    *out << c.name;
}

const QString kEllipsis = QString(QChar(0x2026));

// CR LF, LF and CR each show as one sign, a tab as a blank and byte 0x01 as U+2401. Text is cut
// after 256 bytes and binary after 128, which is again 256 digits: 200 bytes of AB leave 128 of
// them. A tool tip is expected where text had line breaks or was cut, but not for the cut binary
// value.
const CellCase kCells[] = {
    { "Null", "NULL::text", QStringLiteral("NULL"), true },
    { "NullNumber", "NULL::integer", QStringLiteral("NULL"), true, true },
    { "EmptyText", "''::text", QString() },
    { "TextNull", "'NULL'::text", QStringLiteral("NULL") },
    { "Text", "'plain text'::text", QStringLiteral("plain text") },
    { "Integer", "42", QStringLiteral("42"), false, true },
    { "Bigint", "'-9223372036854775808'::bigint", QStringLiteral("-9223372036854775808"), false, true },
    { "Numeric", "12345678901234.5678::numeric(18,4)", QStringLiteral("12345678901234.5678"), false, true },
    { "Double", "2.5::double precision", QStringLiteral("2.5"), false, true },
    { "Boolean", "true", QStringLiteral("t") },
    { "Date", "DATE '2024-02-29'", QStringLiteral("2024-02-29") },
    { "LineBreaks", "E'one\\r\\ntwo\\nthree\\rfour'", QStringLiteral("one\u21B5two\u21B5three\u21B5four"),
        false, false, true },
    { "TabAndControl", "E'a\\tb\\x01c'", QStringLiteral("a b\u2401c") },
    { "Utf8", "'größe'::text", QStringLiteral("größe") },
    { "LongTextCut", "repeat('x', 300)", QString(256, QLatin1Char('x')) + kEllipsis, false, false, true },
    // 200 two-byte letters: the cut after 256 bytes keeps 128 whole letters.
    { "LongUtf8CutOnALetter", "repeat('é', 200)", QString(128, QChar(0xE9)) + kEllipsis, false, false, true },
    { "Binary", "'\\x00ff41'::bytea", QStringLiteral("0x00FF41") },
    { "LongBinaryCut", "decode(repeat('ab', 200), 'hex')",
        QStringLiteral("0x") + QString("AB").repeated(128) + kEllipsis },
};

// GridTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class CellDisplay : public GridTest, public ::testing::WithParamInterface<CellCase> { };

TEST_P(CellDisplay, ShowsTheValueOnOneLine)
{
    const CellCase& c = GetParam();
    ResultModel model;
    model.setDataSource(&source);
    open("SELECT " + c.expression + " AS v");
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex cell = model.index(0, 0);
    EXPECT_EQ(cell.data().toString(), c.display);
    // The text "NULL" and a real NULL look alike in the display, so this role is what tells them
    // apart.
    EXPECT_EQ(cell.data(ResultModel::NullRole).toBool(), c.isNull);
    const auto alignment = cell.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    EXPECT_EQ(bool(alignment & Qt::AlignRight), c.rightAligned);
    // If a cell gives no font, the invalid variant converts to a default QFont, which is not
    // italic.
    EXPECT_EQ(cell.data(Qt::FontRole).value<QFont>().italic(), c.isNull);
    EXPECT_EQ(cell.data(Qt::ForegroundRole).isValid(), c.isNull) << "NULL is grey, values are not";
    EXPECT_EQ(cell.data(Qt::ToolTipRole).isValid(), c.hasToolTip);
    EXPECT_FALSE(model.flags(cell) & Qt::ItemIsEditable);
}

INSTANTIATE_TEST_SUITE_P(Values, CellDisplay, ::testing::ValuesIn(kCells),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultModelTest, TitlesAreTheFieldNamesAndTheToolTipIsPlainText)
{
    ResultModel model;
    model.setDataSource(&source);
    open("SELECT 1 AS \"first\", E'<b>bold</b>\\nnext' AS \"Größe\", 3");
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("first"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Größe"));
    // PostgreSQL gives a column without a name of its own this title.
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("?column?"));
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toInt(), 1);
    const QString tip = model.index(0, 1).data(Qt::ToolTipRole).toString();
    // Qt shows a tool tip as rich text if it looks like markup, so the value's own tags have to
    // arrive escaped.
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt;"))) << tip.toStdString();
    EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));
}

} // namespace
