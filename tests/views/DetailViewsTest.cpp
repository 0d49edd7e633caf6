// The detail window and the text viewer where no server is needed: before any query, with a
// dataset that is closed, and the viewer's own rules.
#include "views/CellText.h"
#include "views/DoubleClick.h"
#include "views/MemoText.h"
#include "views/RecordNavigator.h"
#include "views/StringGrid.h"
#include "views/Tf_SqlDetail.h"
#include "views/Tf_memo.h"

#include "db/Connection.h"
#include "db/DataSource.h"
#include "support/ScriptedDialogs.h"
#include "views/Clicks.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using views::RecordNavigator;
using views::Tf_memo;
using views::Tf_SqlDetail;

// Reads the document block by block instead of through the viewer's text(), so a long line that is
// held in pieces comes back as one entry per piece. An empty document still gives one empty
// string, as a QTextDocument has at least one block.
QStringList blocks(const QPlainTextEdit& edit)
{
    QStringList lines;
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}

// Shared by the viewer and the detail window, which both have to be resizable dialogs that can be
// maximized but not minimized.
void expectWindowFlags(const QDialog& window)
{
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    EXPECT_EQ(window.font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(window.font().pointSize(), 8);
}

// ---- The text viewer ----

TEST(Tf_memo, IsAReadOnlyWrappingViewerAtItsDesignedPlace)
{
    Tf_memo memo(nullptr, QStringLiteral("text"));
    EXPECT_EQ(memo.windowTitle(), QStringLiteral("Memo"));
    EXPECT_EQ(memo.objectName(), QStringLiteral("f_memo"));
    expectWindowFlags(memo);
    memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    EXPECT_EQ(memo.frameGeometry(), Tf_memo::kDesignedGeometry);
    EXPECT_TRUE(memo.Memo1->isReadOnly());
    EXPECT_EQ(memo.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(memo.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo.StatusBar1->height(), 19);
    EXPECT_TRUE(memo.StatusBar1->currentMessage().isEmpty());

    // Typing changes nothing.
    memo.Memo1->setFocus();
    QTest::keyClicks(memo.Memo1, QStringLiteral("xyz"));
    QTest::keyClick(memo.Memo1, Qt::Key_Backspace);
    EXPECT_EQ(memo.Memo1->toPlainText(), QStringLiteral("text"));
}

TEST(Tf_memo, SelectedTextIsCopied)
{
    Tf_memo memo(nullptr, QStringLiteral("first line\r\nsecond line"));
    memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    memo.Memo1->setFocus();
    QApplication::clipboard()->clear();
    // The viewer is read-only but must still take caret keys: Down goes from the start of the text
    // to the second line, and Shift+End selects to its end. Without a caret nothing would be
    // selected, and the copy would give an empty string because the clipboard was cleared first.
    QTest::keyClick(memo.Memo1, Qt::Key_Down);
    QTest::keyClick(memo.Memo1, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(memo.Memo1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("second line"));
    QTest::keyClick(memo.Memo1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo.Memo1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("first line\nsecond line"));
}

struct ViewerCase {
    const char* name;
    QString given;
    QStringList lines;
};

void PrintTo(const ViewerCase& c, std::ostream* os)
{
    *os << c.name;
}

class ViewerText : public testing::TestWithParam<ViewerCase> { };

TEST_P(ViewerText, ShowsTheLinesUpToTheFirstNul)
{
    Tf_memo memo(nullptr, GetParam().given);
    EXPECT_EQ(blocks(*memo.Memo1), GetParam().lines);
    EXPECT_EQ(memo.Memo1->text(), GetParam().lines.join(QLatin1Char('\n')));
}

const QString kNul(QChar(0));

// A trailing break opens a last empty line, so "one\r\n" gives two entries. What follows a NUL is
// dropped together with its breaks: in the last case the second break lies behind the NUL, so the
// result is a and b with no empty line after them.
INSTANTIATE_TEST_SUITE_P(Tf_memo, ViewerText,
    testing::Values(ViewerCase { "Empty", QString(), { QString() } },
        ViewerCase { "CrLf", QStringLiteral("one\r\ntwo\r\n\r\nfour"), { "one", "two", "", "four" } },
        ViewerCase { "LfAndCr", QStringLiteral("one\ntwo\rthree"), { "one", "two", "three" } },
        ViewerCase { "TrailingBreak", QStringLiteral("one\r\n"), { "one", "" } },
        ViewerCase { "Nul", QStringLiteral("ab") + kNul + QStringLiteral("cd"), { "ab" } },
        ViewerCase { "NulFirst", kNul + QStringLiteral("cd"), { QString() } },
        ViewerCase {
            "NulAfterLines", QStringLiteral("a\r\nb") + kNul + QStringLiteral("\r\nc"), { "a", "b" } }),
    [](const testing::TestParamInfo<ViewerCase>& info) { return std::string(info.param.name); });

TEST(Tf_memo, WrapsALongLineAtTheWindowsWidth)
{
    // 200 times five characters less the trimmed blank are 999 characters, far more than fit
    // across the window, yet still one block: wrapping adds lines to the block's layout and leaves
    // the text itself alone.
    const QString words = QStringLiteral("word ").repeated(200).trimmed();
    Tf_memo memo(nullptr, words);
    memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    const QTextBlock block = memo.Memo1->document()->begin();
    ASSERT_EQ(memo.Memo1->document()->blockCount(), 1);
    EXPECT_GT(block.layout()->lineCount(), 5);
    EXPECT_EQ(block.text(), words);
}

// Positions count a block break as one character. The clipboard is emptied first, so a copy that
// does nothing shows as an empty result and not as the text of an earlier copy.
QString copied(views::MemoText& edit, int from, int to)
{
    QTextCursor cursor(edit.document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    QApplication::clipboard()->clear();
    edit.copy();
    return QApplication::clipboard()->text();
}

// A long line is held in pieces that a text box lays out quickly; copying joins them again.
TEST(Tf_memo, HoldsLongLinesInPiecesThatCopyingJoins)
{
    constexpr int piece = views::MemoText::kPieceChars;
    // Without a blank to cut at, this line gives three full pieces and one of 100 characters,
    // blocks 0 to 3.
    const QString solid(3 * piece + 100, QChar('x'));
    // A little more than two pieces of text: 2 * piece / 5 words come within four characters of
    // two pieces, and the seven more add 35. The words therefore need at least three pieces.
    const QString words = QStringLiteral("word ").repeated(2 * piece / 5 + 7);
    const QString given = solid + QStringLiteral("\r\n") + words + QStringLiteral("\r\nend");
    const QString shown = solid + QStringLiteral("\n") + words + QStringLiteral("\nend");
    Tf_memo memo(nullptr, given);
    views::MemoText& edit = *memo.Memo1;

    const QStringList pieces = blocks(edit);
    ASSERT_GT(pieces.size(), 6);
    for (const QString& p : pieces)
        EXPECT_LE(p.size(), piece);
    EXPECT_EQ(pieces[0].size(), piece); // no blank to cut after
    // Starts at block 4, the first piece of the words, as the solid line fills blocks 0 to 3.
    // Pieces have to end after a blank, so that no word is split; the last piece before "end" is
    // let off. The loop relies on "end" being there to stop.
    for (int b = 4; pieces[b] != QStringLiteral("end"); ++b)
        EXPECT_TRUE(pieces[b].endsWith(QLatin1Char(' ')) || pieces[b + 1] == QStringLiteral("end")) << b;
    // Joined without separators, the pieces lack just the two real line ends, hence the 2: cutting
    // neither drops nor adds a character.
    EXPECT_EQ(pieces.join(QString()).size() + 2, shown.size());

    EXPECT_EQ(edit.text(), shown);
    // characterCount() includes the final paragraph separator, so the last position a cursor can
    // take is one less.
    EXPECT_EQ(copied(edit, 0, edit.document()->characterCount() - 1), shown);
    EXPECT_EQ(copied(edit, piece - 2, piece + 3), QStringLiteral("xxxx")); // across a cut: 2 + the break + 2
    // Block 3 is the last piece of the solid line, 100 characters long, so this is the position of
    // a real line end. The four positions selected around it are x, the break, w and o.
    const int lineEnd = edit.document()->findBlockByNumber(3).position() + 100;
    EXPECT_EQ(copied(edit, lineEnd - 1, lineEnd + 3), QStringLiteral("x\nwo")); // across a line end
}

TEST(Tf_memo, NeverCutsACharacterOfTwoCodeUnits)
{
    constexpr int piece = views::MemoText::kPieceChars;
    const QString face = QString::fromUtf16(u"\U0001F600");
    // The two code units of the face take the places piece - 1 and piece, counted from 0, so a cut
    // after exactly kPieceChars units would fall between them. The whole line has piece + 11 units
    // and makes two pieces.
    const QString line = QString(piece - 1, QChar('x')) + face + QString(10, QChar('y'));
    Tf_memo memo(nullptr, line);
    const QStringList pieces = blocks(*memo.Memo1);
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_FALSE(pieces[0].back().isHighSurrogate());
    EXPECT_EQ(memo.Memo1->text(), line);
}

// ---- Converting values ----

struct CellCase {
    const char* name;
    db::Cell cell;
    QString text;
};

void PrintTo(const CellCase& c, std::ostream* os)
{
    *os << c.name;
}

class CellTextCase : public testing::TestWithParam<CellCase> { };

TEST_P(CellTextCase, KeepsEveryByte)
{
    EXPECT_EQ(views::cellText(GetParam().cell), GetParam().text);
}

using namespace std::string_view_literals;

// The sv literals carry their length, so the NUL in "a\0b" stays inside the value, where a plain
// char pointer would end at it. Valid UTF-8 is decoded, six bytes to four characters; the bytes
// that are not valid UTF-8 become one character each, nine for nine.
INSTANTIATE_TEST_SUITE_P(CellText, CellTextCase,
    testing::Values(CellCase { "Null", db::Cell { true, {} }, QString() },
        CellCase { "NullWithText", db::Cell { true, "x"sv }, QString() },
        CellCase { "Empty", db::Cell { false, ""sv }, QString() },
        CellCase { "Utf8", db::Cell { false, "gr\xc3\xbc\xc3\x9f"sv }, QStringLiteral(u"gr\u00fc\u00df") },
        CellCase {
            "NulKept", db::Cell { false, "a\0b"sv }, QStringLiteral("a") + QChar(0) + QStringLiteral("b") },
        CellCase { "RawBytes", db::Cell { false, "\x89PNG\r\n\x1a\n\xff"sv },
            QString::fromLatin1("\x89PNG\r\n\x1a\n\xff", 9) }),
    [](const testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

// ---- Double-clicks on a grid ----

TEST(DoubleClick, ReachesTheHandlerOnAnEmptyGridAndAfterTheClickMovedTheCurrentCell)
{
    QTableView view;
    view.resize(300, 200);
    // Notes the current cell at the moment of the call, because a handler that runs before the
    // click has moved it would act on another cell.
    std::vector<QModelIndex> currentAtCall;
    views::onDoubleClick(&view, [&] { currentAtCall.push_back(view.currentIndex()); });
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // The view has no model yet, so no cell can be current, but the handler must be reached all
    // the same.
    viewstest::doubleClick(view.viewport(), QPoint(20, 20));
    ASSERT_EQ(currentAtCall.size(), 1u);
    EXPECT_FALSE(currentAtCall[0].isValid());

    QStandardItemModel model(3, 2);
    view.setModel(&model);
    const QModelIndex target = model.index(2, 1);
    viewstest::doubleClick(view.viewport(), view.visualRect(target).center());
    ASSERT_EQ(currentAtCall.size(), 2u);
    EXPECT_EQ(currentAtCall[1], target);

    viewstest::doubleClick(view.viewport(), view.visualRect(target).center(), Qt::RightButton);
    EXPECT_EQ(currentAtCall.size(), 2u);
}

// ---- The detail window without data ----

void expectOnePlainEmptyRow(const Tf_SqlDetail& detail)
{
    const views::StringGrid& grid = *detail.StringGrid1;
    EXPECT_EQ(grid.gridRowCount(), 1);
    EXPECT_EQ(grid.fixedRows(), 0);
    EXPECT_FALSE(grid.horizontalHeader()->isVisible());
    // cell() takes the column first: (0, 0) and (1, 0) are the two cells of the one row.
    EXPECT_EQ(grid.cell(0, 0), QString());
    EXPECT_EQ(grid.cell(1, 0), QString());
    for (int b = 0; b < RecordNavigator::kButtonCount; ++b)
        EXPECT_FALSE(detail.DBNavigator1->action(static_cast<RecordNavigator::Button>(b))->isEnabled()) << b;
}

// No viewer opens from the one plain row, wherever the double-click lands.
void expectNoViewer(Tf_SqlDetail& detail, testsupport::ScriptedDialogs& dialogs)
{
    views::StringGrid& grid = *detail.StringGrid1;
    for (int col = 0; col < 2; ++col) {
        const QRect cell = grid.visualRect(grid.model()->index(0, col));
        viewstest::doubleClick(grid.viewport(), cell.center());
    }
    viewstest::doubleClick(grid.viewport(), QPoint(5, grid.viewport()->height() - 5));
    // The handler is also called without a mouse event, so that its own check is tested and not
    // just the way the grid delivers a click.
    detail.StringGrid1DblClick();
    EXPECT_EQ(dialogs.count("exec"), 0);
}

TEST(Tf_SqlDetail, IsASizeableWindowAtItsDesignedPlace)
{
    testsupport::ScriptedDialogs dialogs;
    db::DataSource source;
    Tf_SqlDetail detail(nullptr, &source, dialogs);
    EXPECT_EQ(detail.windowTitle(), QStringLiteral("Detail"));
    EXPECT_EQ(detail.objectName(), QStringLiteral("f_SqlDetail"));
    EXPECT_EQ(detail.Source, &source);
    expectWindowFlags(detail);
    detail.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&detail));
    EXPECT_EQ(detail.frameGeometry(), Tf_SqlDetail::kDesignedGeometry);
    EXPECT_EQ(detail.Panel2->height(), 32);
    EXPECT_EQ(detail.DBNavigator1->geometry(), QRect(8, 3, 125, 25));
    EXPECT_EQ(detail.StatusBar1->height(), 19);
    EXPECT_EQ(detail.StringGrid1->columnCount(), 2);
    EXPECT_EQ(detail.StringGrid1->fixedCols(), 1);
    EXPECT_EQ(detail.StringGrid1->columnWidth(0), 180);
    EXPECT_EQ(detail.StringGrid1->columnWidth(1), 180);
    EXPECT_EQ(detail.StringGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
    for (int b = 0; b < RecordNavigator::kButtonCount; ++b) {
        const auto button = static_cast<RecordNavigator::Button>(b);
        EXPECT_TRUE(detail.DBNavigator1->button(button)->toolTip().isEmpty()) << b;
        // QAction::toolTip() falls back to the action's text if no tool tip was set, so the action
        // is checked as well as the button.
        EXPECT_TRUE(detail.DBNavigator1->action(button)->toolTip().isEmpty()) << b;
    }

    detail.resize(600, 500);
    EXPECT_EQ(detail.size(), QSize(600, 500));
}

TEST(Tf_SqlDetail, BeforeAnyQueryShowsOnePlainEmptyRowAndOpensNoViewer)
{
    testsupport::ScriptedDialogs dialogs;
    db::DataSource source;
    Tf_SqlDetail detail(nullptr, &source, dialogs);
    detail.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&detail));
    expectOnePlainEmptyRow(detail);
    expectNoViewer(detail, dialogs);
}

TEST(Tf_SqlDetail, WithAClosedDatasetShowsOnePlainEmptyRowAndOpensNoViewer)
{
    testsupport::ScriptedDialogs dialogs;
    db::Connection connection; // never opened: its dataset stays closed
    db::Dataset dataset(connection);
    db::DataSource source;
    source.setDataset(&dataset);
    Tf_SqlDetail detail(nullptr, &source, dialogs);
    detail.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&detail));
    expectOnePlainEmptyRow(detail);
    expectNoViewer(detail, dialogs);
}

// The source's data-change handler belongs to the window only while it exists.
class CountingSource : public db::DataSource {
public:
    // receivers() is protected in QObject, which is why this needs a subclass; it counts the
    // connections made to the signal.
    int handlers() const { return receivers(SIGNAL(dataChange())); }
};

TEST(Tf_SqlDetail, DestroyingTheWindowRemovesItsHandlers)
{
    testsupport::ScriptedDialogs dialogs;
    CountingSource source;
    const int before = source.handlers();
    {
        Tf_SqlDetail detail(nullptr, &source, dialogs);
        EXPECT_GT(source.handlers(), before);
    }
    EXPECT_EQ(source.handlers(), before);
    // If a connection had outlived the window, this would call into a destroyed object.
    emit source.dataChange();
}

TEST(Tf_SqlDetail, ASourceDestroyedFirstLeavesTheWindowUsable)
{
    testsupport::ScriptedDialogs dialogs;
    auto source = std::make_unique<db::DataSource>();
    Tf_SqlDetail detail(nullptr, source.get(), dialogs);
    source.reset();
    // The window has to notice the deletion by itself and clear its pointer; ShowRecord then runs
    // with no source and falls back to the plain empty row.
    EXPECT_EQ(detail.Source, nullptr);
    detail.ShowRecord();
    expectOnePlainEmptyRow(detail);
}

} // namespace
