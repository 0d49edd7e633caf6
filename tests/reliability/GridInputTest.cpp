// The result grid over results at the edges of their size, on the PostgreSQL test server: a
// row with a 10 MB value and a result of 1,000 columns. The grid shows them, paints and
// scrolls without copying the whole value into a cell, and stays usable.
#include "support/ScriptedDialogs.h"
#include "views/DBGrid.h"
#include "views/GridFixture.h"
#include "views/ResultModel.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int kTenMegabytes = 10 * 1024 * 1024;

class GridInput : public gridtest::GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        grid_.resize(800, 400);
        grid_.setDataSource(&source);
        grid_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid_));
    }

    void openAndShow(const std::string& sql)
    {
        open(sql);
        QCoreApplication::processEvents();
    }

    QAbstractItemModel& model() { return *grid_.model(); }

    testsupport::ScriptedDialogs dialogs_;
    views::DBGrid grid_ { dialogs_ };
};

TEST_F(GridInput, ATenMegabyteValueShowsItsStartAndPaints)
{
    openAndShow("SELECT n, CASE WHEN n = 2 THEN repeat('0123456789', " + std::to_string(kTenMegabytes / 10)
        + ") ELSE 'short' END AS v, repeat('x', 100) AS w FROM generate_series(1, 3) AS s(n)");
    ASSERT_EQ(model().rowCount(), 3);
    const QModelIndex big = model().index(1, 1);
    const QString shown = model().data(big, Qt::DisplayRole).toString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("0123456789"))) << shown.left(40).toStdString();
    EXPECT_LE(shown.size(), static_cast<qsizetype>(views::ResultModel::kCellBytes) + 1);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << "a cut value ends in an ellipsis";
    const QString tip = model().data(big, Qt::ToolTipRole).toString();
    // The tool tip holds the value's start only, in a paragraph of its own markup.
    EXPECT_TRUE(tip.contains(QStringLiteral("0123456789"))) << tip.left(80).toStdString();
    EXPECT_LE(tip.size(), static_cast<qsizetype>(views::ResultModel::kToolTipBytes) + 64);
    EXPECT_EQ(model().data(model().index(2, 1), Qt::DisplayRole).toString(), QStringLiteral("short"));

    // The grid paints the row, also with the column made wide and the value's row current.
    grid_.setColumnWidth(1, 5000);
    grid_.setCurrentIndex(big);
    EXPECT_FALSE(grid_.grab().isNull());
    grid_.horizontalScrollBar()->setValue(grid_.horizontalScrollBar()->maximum());
    EXPECT_FALSE(grid_.grab().isNull());
    EXPECT_EQ(dataset->recNo(), 1u);
    EXPECT_EQ(dataset->currentCell(1).text.size(), static_cast<std::size_t>(kTenMegabytes));
    EXPECT_EQ(dialogs_.calls().size(), 0u);
}

TEST_F(GridInput, AThousandColumnsHaveTheirTitlesAndScrollToTheLast)
{
    std::string sql = "SELECT ";
    for (int c = 1; c <= 1000; ++c)
        sql += (c > 1 ? ", " : "") + std::to_string(c) + " AS c" + std::to_string(c);
    sql += " FROM generate_series(1, 50)";
    openAndShow(sql);
    ASSERT_EQ(model().columnCount(), 1000);
    EXPECT_EQ(model().rowCount(), 50);
    EXPECT_EQ(model().headerData(0, Qt::Horizontal).toString(), QStringLiteral("c1"));
    EXPECT_EQ(model().headerData(999, Qt::Horizontal).toString(), QStringLiteral("c1000"));

    const QModelIndex last = model().index(49, 999);
    grid_.scrollTo(last);
    grid_.setCurrentIndex(last);
    QCoreApplication::processEvents();
    EXPECT_FALSE(grid_.grab().isNull());
    EXPECT_TRUE(grid_.viewport()->rect().intersects(grid_.visualRect(last)));
    EXPECT_EQ(model().data(last, Qt::DisplayRole).toString(), QStringLiteral("1000"));
    EXPECT_EQ(dataset->recNo(), 49u);
    EXPECT_EQ(dialogs_.calls().size(), 0u);
}

} // namespace
