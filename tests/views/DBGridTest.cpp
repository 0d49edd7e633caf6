// The result grid and the navigator on one data source over a real PostgreSQL dataset: the
// grid's current row and the dataset's current record move together, whichever moves them.
#include "GridFixture.h"

#include "support/ScriptedDialogs.h"
#include "views/DBGrid.h"
#include "views/RecordNavigator.h"
#include "views/ResultModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QIcon>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <functional>

namespace {

using Navigator = views::RecordNavigator;

class GridAndNavigator : public gridtest::GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        grid.resize(500, 300);
        grid.setDataSource(&source);
        navigator.setDataSource(&source);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        QObject::connect(dataset.get(), &db::Dataset::fetchFailed,
            [this](const std::string& message) { failures.push_back(message); });
    }

    int gridRow() const { return grid.currentIndex().row(); }
    /// The rows of the first `rows` whose title shows the row indicator.
    std::vector<int> indicated(int rows) const
    {
        std::vector<int> marked;
        for (int r = 0; r < rows; ++r) {
            const auto picture = grid.model()->headerData(r, Qt::Vertical, Qt::DecorationRole).value<QIcon>();
            const QImage image = picture.pixmap(16, 16).toImage();
            bool drawn = false;
            for (int y = 0; y < image.height() && !drawn; ++y)
                for (int x = 0; x < image.width() && !drawn; ++x)
                    drawn = qAlpha(image.pixel(x, y)) > 0;
            if (drawn)
                marked.push_back(r);
        }
        return marked;
    }
    std::size_t record() const { return dataset->recNo(); }
    /// Which of first, prior, next, last, refresh are enabled, as "FPNLR" with "-" for off.
    std::string buttons() const
    {
        std::string out = "FPNLR";
        for (int i = 0; i < Navigator::kButtonCount; ++i)
            if (!navigator.button(static_cast<Navigator::Button>(i))->isEnabled())
                out[static_cast<std::size_t>(i)] = '-';
        return out;
    }
    void click(Navigator::Button button) { QTest::mouseClick(navigator.button(button), Qt::LeftButton); }
    void clickRow(int row)
    {
        const QModelIndex cell = grid.model()->index(row, 1);
        grid.scrollTo(cell);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
    }

    testsupport::ScriptedDialogs dialogs;
    views::DBGrid grid { dialogs };
    Navigator navigator { dialogs };
    /// What the dataset handed its owner (the main window, which reports them).
    std::vector<std::string> failures;
};

TEST_F(GridAndNavigator, MoveTheSameCurrentRecord)
{
    EXPECT_EQ(buttons(), "-----") << "no dataset open";
    open(series(2500));
    EXPECT_EQ(gridRow(), 0);
    EXPECT_EQ(record(), 0u);
    EXPECT_EQ(buttons(), "--NLR");

    click(Navigator::nbNext);
    click(Navigator::nbNext);
    EXPECT_EQ(record(), 2u);
    EXPECT_EQ(gridRow(), 2);
    EXPECT_EQ(buttons(), "FPNLR");

    clickRow(7);
    EXPECT_EQ(record(), 7u);
    click(Navigator::nbPrior);
    EXPECT_EQ(record(), 6u);
    EXPECT_EQ(gridRow(), 6);

    click(Navigator::nbLast);
    EXPECT_TRUE(dataset->allFetched());
    EXPECT_EQ(grid.model()->rowCount(), 2500);
    EXPECT_EQ(record(), 2499u);
    EXPECT_EQ(gridRow(), 2499);
    EXPECT_EQ(buttons(), "FP--R");
    EXPECT_TRUE(grid.viewport()->rect().intersects(grid.visualRect(grid.currentIndex())))
        << "the last row is scrolled into view";

    clickRow(1200);
    EXPECT_EQ(record(), 1200u);
    EXPECT_EQ(buttons(), "FPNLR");

    click(Navigator::nbFirst);
    EXPECT_EQ(record(), 0u);
    EXPECT_EQ(gridRow(), 0);
    EXPECT_EQ(buttons(), "--NLR");
    EXPECT_EQ(dialogs.count("errorReport"), 0);
}

TEST_F(GridAndNavigator, NextBeyondTheFetchedRowsFetchesThem)
{
    open(series(1001));
    clickRow(999);
    click(Navigator::nbNext);
    EXPECT_EQ(record(), 1000u);
    EXPECT_EQ(gridRow(), 1000);
    click(Navigator::nbNext);
    EXPECT_EQ(record(), 1000u);
    EXPECT_EQ(buttons(), "FP--R") << "at the end";
}

TEST_F(GridAndNavigator, RefreshRunsTheQueryAgainOnTheSameRecord)
{
    open(series(50));
    clickRow(9);
    dataset->setSql(series(60));
    click(Navigator::nbRefresh);
    EXPECT_EQ(record(), 9u);
    EXPECT_EQ(gridRow(), 9);
    EXPECT_EQ(grid.model()->rowCount(), 60);
}

TEST_F(GridAndNavigator, EmptyResultHasColumnsAndOnlyRefresh)
{
    open("SELECT n, 'x' AS label FROM generate_series(1, 0) AS s(n)");
    EXPECT_EQ(grid.model()->columnCount(), 2);
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_EQ(buttons(), "----R");
}

TEST_F(GridAndNavigator, ClosingTheDatasetEmptiesTheGrid)
{
    open(series(20));
    clickRow(3);
    dataset->close(); // what a command run does
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_EQ(grid.model()->columnCount(), 0);
    EXPECT_EQ(buttons(), "-----");
}

TEST_F(GridAndNavigator, FailedRefreshGoesToTheDatasetsOwnerAndLeavesTheGridEmpty)
{
    open(series(20));
    dataset->setSql("SELECT no_such_column");
    click(Navigator::nbRefresh);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("no_such_column"), std::string::npos) << failures[0];
    EXPECT_EQ(dialogs.count("errorReport"), 0) << "the owner reports it, not the views";
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_EQ(buttons(), "-----");
}

TEST_F(GridAndNavigator, FailureWhileScrollingCutsTheResultOffOnceAndKeepsTheRowsSoFar)
{
    // The server fails after 1499 rows, in the second block.
    open("SELECT n, 1 / (n - 1500) AS q FROM generate_series(1, 3000) AS s(n)");
    for (int i = 0; i < 5; ++i) {
        grid.scrollToBottom();
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("division by zero"), std::string::npos) << failures[0];
    EXPECT_EQ(dialogs.count("errorReport"), 0);
    const auto* model = grid.resultModel();
    EXPECT_EQ(model->recordRows(), 1499);
    EXPECT_FALSE(model->canFetchMore({}));

    // One row more says the result is cut off, across the grid, and is no record.
    ASSERT_EQ(model->rowCount(), 1500);
    ASSERT_EQ(model->cutOffRow(), 1499);
    const QModelIndex note = model->index(1499, 0);
    EXPECT_EQ(note.data().toString(), views::ResultModel::kIncompleteText);
    EXPECT_TRUE(note.data(Qt::ToolTipRole).toString().contains(QStringLiteral("division by zero")));
    EXPECT_EQ(model->flags(note), Qt::NoItemFlags);
    EXPECT_EQ(grid.columnSpan(1499, 0), 2);
    EXPECT_EQ(model->headerData(1499, Qt::Vertical).toString(), QString()) << "no record number";
    EXPECT_EQ(model->headerData(1498, Qt::Vertical).toInt(), 1499);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(),
        views::ResultModel::kIncompleteText);

    // Last goes to the last record, not to the row after it, and asks nothing.
    click(Navigator::nbLast);
    EXPECT_EQ(record(), 1498u);
    EXPECT_EQ(gridRow(), 1498);
    EXPECT_EQ(buttons(), "FP--R");
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(gridRow(), 1498) << "the row after the records cannot become current";
    EXPECT_EQ(failures.size(), 1u);

    // A refresh runs the query afresh: on the same record, which meets the same failure.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    click(Navigator::nbRefresh);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(failures.size(), 2u);
    EXPECT_EQ(model->cutOffRow(), 1499);
    EXPECT_EQ(record(), 1498u);

    // Once the query reads to its end, the grid shows no cut.
    dataset->setSql(series(3000));
    click(Navigator::nbRefresh);
    EXPECT_EQ(failures.size(), 2u);
    EXPECT_EQ(record(), 1498u);
    EXPECT_EQ(model->cutOffRow(), -1);
    EXPECT_EQ(model->index(1499, 0).data().toString(), QStringLiteral("1500"));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), QString());
    EXPECT_EQ(grid.columnSpan(0, 0), 1);
}

TEST_F(GridAndNavigator, TheRowIndicatorMarksTheCurrentRecord)
{
    open(series(1200));
    EXPECT_EQ(indicated(50), std::vector<int> { 0 });
    const int width = grid.verticalHeader()->width();
    QSignalSpy changed(grid.model(), &QAbstractItemModel::headerDataChanged);

    click(Navigator::nbNext);
    EXPECT_EQ(indicated(50), std::vector<int> { 1 });
    EXPECT_EQ(changed.count(), 2) << "the row it left and the row it went to";
    clickRow(7);
    EXPECT_EQ(indicated(50), std::vector<int> { 7 });
    dataset->moveTo(1100); // beyond the rows fetched so far
    EXPECT_EQ(gridRow(), 1100);
    EXPECT_EQ(indicated(1200), std::vector<int> { 1100 });
    EXPECT_EQ(grid.verticalHeader()->width(), width) << "the titles keep their width";

    dataset->close();
    EXPECT_EQ(grid.model()->headerData(0, Qt::Vertical, Qt::DecorationRole).isValid(), false);
}

// The row titles as painted (on a real display the view scrolls pixels it painted before) and
// as they are, after rows arrive while the view stands at its end: a view whose height is not a
// whole number of rows shows the last row aligned to the bottom, and the rows that arrive move
// it to the top row's alignment.
TEST_F(GridAndNavigator, RowTitlesStayBesideTheirRecordsWhenRowsArriveAtTheEnd)
{
    QHeaderView* titles = grid.verticalHeader();
    // The titles on the screen are the titles the header draws now.
    const auto settled = [&] {
        const QImage painted
            = grid.screen()
                  ->grabWindow(grid.winId(), titles->x(), titles->y(), titles->width(), titles->height())
                  .toImage()
                  .convertToFormat(QImage::Format_RGB32);
        return painted == titles->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    for (const int height : { 296, 411, 572 }) {
        SCOPED_TRACE(height);
        grid.resize(500, height);
        open("SELECT g, md5(g::text) FROM generate_series(1, 200000) AS s(g)");
        // The first rows on the screen before the move, so that only the rows arriving at the
        // end can leave the titles behind.
        ASSERT_TRUE(QTest::qWaitFor(settled, 5000)) << "the first rows were painted";
        QScrollBar* bar = grid.verticalScrollBar();
        bar->setValue(bar->maximum());
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid.model()->rowCount() > 1000; }, 5000))
            << "the move to the end fetched more";
        EXPECT_TRUE(QTest::qWaitFor(settled, 2000)) << "the titles on the screen are the titles of the rows";
        for (int y = 0; y < grid.viewport()->height(); y += 5) {
            const int row = grid.rowAt(y);
            ASSERT_EQ(titles->logicalIndexAt(y), row) << y;
            EXPECT_EQ(grid.model()->headerData(row, Qt::Vertical).toInt(),
                grid.model()->index(row, 0).data().toInt());
        }
    }
}

// Later rows widen the columns they need more room for, within the first rows' limit; the grid
// never narrows a column by itself, and leaves alone a column the user sized.
TEST_F(GridAndNavigator, ColumnsWidenForLaterRowsAndNeverNarrow)
{
    open("SELECT g, md5(g::text) AS h, CASE WHEN g = 150000 THEN repeat('w', 400) END AS late,"
         " CASE WHEN g = 190000 THEN 'wider than its title' END AS user_sized"
         " FROM generate_series(1, 200000) AS s(g)");
    const auto fits = [&](int row, int column) {
        const QModelIndex cell = grid.model()->index(row, column);
        return grid.columnWidth(column) >= grid.sizeHintForIndex(cell).width();
    };
    const int firstG = grid.columnWidth(0);
    const int h = grid.columnWidth(1);
    const int late = grid.columnWidth(2);
    ASSERT_LT(late, views::DBGrid::kMaxFitWidth);
    const int userWidth = grid.columnWidth(3) - 5;
    grid.horizontalHeader()->resizeSection(3, userWidth); // as a drag of its border does

    click(Navigator::nbLast);
    ASSERT_EQ(grid.model()->rowCount(), 200000);
    EXPECT_GT(grid.columnWidth(0), firstG);
    EXPECT_TRUE(fits(199999, 0)) << "the last g shows whole";
    EXPECT_EQ(grid.columnWidth(1), h) << "values no longer in bytes measure nothing";
    EXPECT_EQ(grid.columnWidth(2), views::DBGrid::kMaxFitWidth) << "a long value widens within the limit";
    EXPECT_EQ(grid.columnWidth(3), userWidth) << "the user's width stays";
    const int lastG = grid.columnWidth(0);

    // A refresh keeps the widths; a new result sizes its columns afresh.
    click(Navigator::nbRefresh);
    EXPECT_EQ(grid.columnWidth(0), lastG);
    EXPECT_EQ(grid.columnWidth(2), views::DBGrid::kMaxFitWidth);
    open("SELECT g, md5(g::text) AS h, NULL AS late, NULL AS user_sized FROM generate_series(1, 200000) AS "
         "s(g)");
    EXPECT_EQ(grid.columnWidth(0), firstG);
    EXPECT_EQ(grid.columnWidth(2), late);
}

// The grid selects one range: cells, rows by their titles, columns by theirs, all. Ctrl+C copies
// it as a spreadsheet reads it: a line of titles, then a line per row, tab between the values,
// a value with a tab, a line break or a quote in quotes, NULL empty, binary values in hex.
TEST_F(GridAndNavigator, SelectsARangeAndCopiesItAsTabSeparatedLinesWithTitles)
{
    open("SELECT n, CASE n WHEN 2 THEN E'a\\tb' WHEN 3 THEN 'say \"hi\"' WHEN 4 THEN E'two\\r\\nlines'"
         " ELSE 'plain' END AS t, CASE WHEN n = 5 THEN NULL ELSE n * 10 END AS m, '\\x00ff'::bytea AS b"
         " FROM generate_series(1, 6) AS s(n)");
    QHeaderView* rows = grid.verticalHeader();
    QHeaderView* columns = grid.horizontalHeader();
    const auto rowTitle = [&](int row) {
        return QPoint(rows->width() / 2, rows->sectionViewportPosition(row) + rows->sectionSize(row) / 2);
    };
    const auto columnTitle = [&](int column) {
        return QPoint(columns->sectionViewportPosition(column) + columns->sectionSize(column) / 2,
            columns->height() / 2);
    };
    const auto cell
        = [&](int row, int column) { return grid.visualRect(grid.model()->index(row, column)).center(); };
    struct Selection {
        const char* what;
        std::function<void()> select;
        QString copied;
        std::size_t record; // the current record afterwards
    };
    const QString all = QStringLiteral("n\tt\tm\tb\n"
                                       "1\tplain\t10\t0x00FF\n"
                                       "2\t\"a\tb\"\t20\t0x00FF\n"
                                       "3\t\"say \"\"hi\"\"\"\t30\t0x00FF\n"
                                       "4\t\"two\r\nlines\"\t40\t0x00FF\n"
                                       "5\tplain\t\t0x00FF\n"
                                       "6\tplain\t60\t0x00FF\n");
    const Selection selections[] = {
        { "one cell, its value alone",
            [&] { QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell(3, 1)); },
            QStringLiteral("two\r\nlines"), 3 },
        { "cells, extended with Shift",
            [&] {
                QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell(0, 0));
                QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, cell(1, 1));
            },
            QStringLiteral("n\tt\n1\tplain\n2\t\"a\tb\"\n"), 1 },
        { "a row by its title", [&] { QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rowTitle(2)); },
            QStringLiteral("n\tt\tm\tb\n3\t\"say \"\"hi\"\"\"\t30\t0x00FF\n"), 2 },
        { "a column by its title, the record staying",
            [&] { QTest::mouseClick(columns->viewport(), Qt::LeftButton, {}, columnTitle(2)); },
            QStringLiteral("m\n10\n20\n30\n40\n\n60\n"), 2 },
        { "columns, extended with Shift",
            [&] {
                QTest::mouseClick(columns->viewport(), Qt::LeftButton, Qt::ShiftModifier, columnTitle(3));
            },
            QStringLiteral("m\tb\n10\t0x00FF\n20\t0x00FF\n30\t0x00FF\n40\t0x00FF\n\t0x00FF\n60\t0x00FF\n"),
            2 },
        { "all by Ctrl+A", [&] { QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier); }, all, 2 },
        { "all by the corner button",
            [&] {
                QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell(4, 0));
                auto* corner = grid.findChild<QAbstractButton*>();
                ASSERT_NE(corner, nullptr);
                corner->click();
            },
            all, 4 },
    };
    for (const Selection& selection : selections) {
        SCOPED_TRACE(selection.what);
        grid.setFocus();
        selection.select();
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), selection.copied);
        EXPECT_EQ(record(), selection.record);
    }
}

TEST_F(GridAndNavigator, TitlesAreInTheDesignedFace)
{
    const QFont title = grid.horizontalHeader()->font();
    EXPECT_EQ(title.family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(title.pointSize(), 8);
}

TEST_F(GridAndNavigator, CtrlCCopiesTheCurrentCellsWholeValue)
{
    open("SELECT repeat('x', 300) || 'end' AS long_col, NULL::text AS null_col, E'one\\r\\ntwo' AS lines_col,"
         " '\\x00ff41'::bytea AS bytes_col, 12.50::numeric(6, 2) AS num_col, 'NULL' AS text_col");
    const QString expected[]
        = { QString(300, QLatin1Char('x')) + QStringLiteral("end"), QString(), QStringLiteral("one\r\ntwo"),
              QStringLiteral("0x00FF41"), QStringLiteral("12.50"), QStringLiteral("NULL") };
    grid.setFocus();
    for (int column = 0; column < 6; ++column) {
        SCOPED_TRACE(column);
        grid.setCurrentIndex(grid.model()->index(0, column));
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), expected[column]);
    }
}

} // namespace
