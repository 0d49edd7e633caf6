// The record detail window opened from the main window's grid: on DataSource1, before and after
// a query on the PostgreSQL test server, and the grid's record after it closes.
#include "ConnectFixture.h"

#include "db/DataSource.h"
#include "views/Clicks.h"
#include "views/DBGrid.h"
#include "views/RecordNavigator.h"
#include "views/StringGrid.h"
#include "views/Tf_SqlDetail.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QToolButton>
#include <functional>

namespace {

using Navigator = views::RecordNavigator;
using views::Tf_SqlDetail;

constexpr int kPostgres = 8;

// Both tests that query a server follow one path: queue the dialog answers, connect, open a query
// of five records, clear the recorded dialog calls, then double-click and look at Detail while it
// is open. The helpers keep the mouse positions and the cell lookup in one place.
class DetailWindowTest : public apptest::ConnectTest {
protected:
    /// Double-clicks the main grid at `at` (its viewport's centre by default); `inside` runs on
    /// the detail window that opens and must open exactly once.
    void openDetail(const std::function<void(Tf_SqlDetail&)>& inside, std::optional<QPoint> at = {})
    {
        // The handler must be set before the double-click, because it runs inside that click: the
        // count and caption are checked as soon as the click returns.
        dialogs.onExec([&](QDialog& dialog) {
            // The cast is to a reference, so a dialog of another type throws std::bad_cast instead
            // of being tested as if it were Detail.
            auto& detail = dynamic_cast<Tf_SqlDetail&>(dialog);
            EXPECT_EQ(detail.parentWidget(), window.get());
            EXPECT_EQ(detail.Source, window->DataSource1);
            detail.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&detail));
            inside(detail);
            return int(QDialog::Rejected);
        });
        QWidget* viewport = window->DBGrid1->viewport();
        viewstest::doubleClick(viewport, at.value_or(viewport->rect().center()));
        // The count covers every exec since the calls were last cleared, so a test that has
        // already opened a dialog must clear them first. A failed ASSERT leaves only this helper,
        // and the calling test goes on.
        ASSERT_EQ(dialogs.count("exec"), 1);
        EXPECT_EQ(dialogs.calls().back().caption, QStringLiteral("Detail"));
    }

    // Row and column count from 0, and the point is in viewport coordinates, as openDetail needs.
    // The cell has to be scrolled into view for a click there to reach it.
    QPoint gridCell(int row, int column) const
    {
        return window->DBGrid1->visualRect(window->DBGrid1->model()->index(row, column)).center();
    }

    // Fields count from 0 and lie one further on in the grid: field 0 is read from cell(1, 1),
    // field 1 from cell(1, 2).
    static QString value(const Tf_SqlDetail& detail, int field)
    {
        return detail.StringGrid1->cell(1, field + 1);
    }
};

TEST_F(DetailWindowTest, BeforeAnyQueryOpensOnOnePlainEmptyRow)
{
    start();
    openDetail([&](Tf_SqlDetail& detail) {
        EXPECT_EQ(detail.StringGrid1->gridRowCount(), 1);
        EXPECT_EQ(detail.StringGrid1->fixedRows(), 0);
        for (int b = 0; b < Navigator::kButtonCount; ++b)
            EXPECT_FALSE(detail.DBNavigator1->button(static_cast<Navigator::Button>(b))->isEnabled()) << b;
        // Calls the double-click handler directly on the empty row. The count of 1 checked
        // afterwards is the Detail window itself, so a viewer opened here would make it 2.
        detail.StringGrid1DblClick();
    });
    EXPECT_EQ(dialogs.count("exec"), 1) << "no viewer opens";
}

TEST_F(DetailWindowTest, ShowsTheGridsRecordAndLeavesTheGridOnTheRecordItMovedTo)
{
    start();
    const testsupport::TestServer server = nameServer(kPostgres, "QUARVEL_PG");
    if (!server.missing.empty())
        return;
    // The login answer is queued first because the click on connect asks for it before returning.
    dialogs.answerLogin(loginOf(server));
    window->sb_connect->click();
    ASSERT_TRUE(window->IsConnected) << dialogs.texts("errorReport").join(' ').toStdString();
    window->SetEditorText("SELECT n, 'row ' || n AS label FROM generate_series(1, 5) AS s(n)");
    window->sb_open->click();
    ASSERT_TRUE(window->SDQuery1->isActive()) << dialogs.texts("errorReport").join(' ').toStdString();
    // Drops what connecting and opening recorded, so that openDetail counts its own dialog from
    // zero.
    dialogs.clearCalls();

    openDetail(
        [&](Tf_SqlDetail& detail) {
            EXPECT_EQ(value(detail, 0), QStringLiteral("2"));
            EXPECT_EQ(value(detail, 1), QStringLiteral("row 2"));
            // The window opened on row index 1, the record with n = 2; two steps forward lead to n
            // = 4, which is row index 3 in the main grid.
            detail.DBNavigator1->button(Navigator::nbNext)->click();
            detail.DBNavigator1->button(Navigator::nbNext)->click();
            EXPECT_EQ(value(detail, 1), QStringLiteral("row 4"));
            EXPECT_EQ(window->DBGrid1->currentIndex().row(), 3)
                << "the grid follows while the window is open";
        },
        gridCell(1, 1));
    // The record number counts from 0 like the grid's rows, so 3 is the record labelled "row 4".
    EXPECT_EQ(window->SDQuery1->recNo(), 3u);
    EXPECT_EQ(window->DBGrid1->currentIndex().row(), 3);

    // The window is gone, and so is its handler: the grid and navigator go on alone.
    window->DBNavigator1->button(Navigator::nbLast)->click();
    EXPECT_EQ(window->DBGrid1->currentIndex().row(), 4);
    // Row index 4 is the last of the five records, so there is no next one to move to.
    EXPECT_FALSE(window->DBNavigator1->button(Navigator::nbNext)->isEnabled());
}

// The row titles (the row indicator's column) and the column titles open Detail as the cells do,
// a border between column titles included, which then keeps its width.
TEST_F(DetailWindowTest, OpensFromTheRowAndColumnTitlesAndTheirBorders)
{
    start();
    const testsupport::TestServer server = nameServer(kPostgres, "QUARVEL_PG");
    if (!server.missing.empty())
        return;
    dialogs.answerLogin(loginOf(server));
    window->sb_connect->click();
    ASSERT_TRUE(window->IsConnected) << dialogs.texts("errorReport").join(' ').toStdString();
    window->SetEditorText("SELECT n, 'row ' || n AS label FROM generate_series(1, 5) AS s(n)");
    window->sb_open->click();
    ASSERT_TRUE(window->SDQuery1->isActive()) << dialogs.texts("errorReport").join(' ').toStdString();
    dialogs.clearCalls();

    QHeaderView* rows = window->DBGrid1->verticalHeader();
    QHeaderView* columns = window->DBGrid1->horizontalHeader();
    // Taken before any click, since a double-click on a header border normally makes Qt fit the
    // column to its contents.
    const int labelWidth = window->DBGrid1->columnWidth(1);
    struct Place {
        const char* what;
        QWidget* widget;
        QPoint at;
        const char* record; // the label Detail shows
    };
    // The order matters: the click on the row indicator makes row 3 current, and both column title
    // entries expect Detail to show that same record. The title point lies 10 pixels inside the
    // section, the border point on its last pixel, where the resize handle is.
    const Place places[] = {
        { "the row indicator of row 3", rows->viewport(),
            QPoint(rows->width() / 2, rows->sectionViewportPosition(2) + rows->sectionSize(2) / 2), "row 3" },
        { "a column title", columns->viewport(),
            QPoint(columns->sectionViewportPosition(1) + 10, columns->height() / 2), "row 3" },
        { "the border after a column title", columns->viewport(),
            QPoint(columns->sectionViewportPosition(1) + columns->sectionSize(1) - 1, columns->height() / 2),
            "row 3" },
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        // The handler is set anew for each place and captures it by reference, which holds because
        // the dialog runs within this pass of the loop.
        dialogs.onExec([&](QDialog& dialog) {
            auto& detail = dynamic_cast<Tf_SqlDetail&>(dialog);
            EXPECT_EQ(value(detail, 1), QString::fromLatin1(place.record));
            return int(QDialog::Rejected);
        });
        // The calls are not cleared between places, so each pass compares with the count before
        // its own click.
        const int before = dialogs.count("exec");
        viewstest::doubleClick(place.widget, place.at);
        ASSERT_EQ(dialogs.count("exec"), before + 1) << "Detail opened";
        EXPECT_EQ(dialogs.calls().back().caption, QStringLiteral("Detail"));
        EXPECT_EQ(window->DBGrid1->columnWidth(1), labelWidth);
    }
}

} // namespace
