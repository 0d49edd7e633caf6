// Find and replace in the main window's editor: the bar under the text, the keys, the
// search as the user types, going on past the ends, the case rule, replacing one and all.
#include "MainWindowFixture.h"
#include "support/QtPrinters.h"
#include "views/EditorIndicators.h"
#include "views/FindBar.h"
#include "views/SqlEditor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <utility>

namespace {

using Sci = QsciScintillaBase;
using Range = std::pair<long, long>;

// Each test drives the real window with key events, clicks and menu actions, then reads the
// outcome back from the editor by Scintilla messages. The bar belongs to the window, so the
// pointer is borrowed and holds only from SetUp until the window is destroyed.
class FindTest : public apptest::MainWindowTest {
protected:
    void SetUp() override
    {
        start();
        window->activateWindow();
        // press() sends its key to the application's focus widget, and there is none until the
        // window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        bar = window->FindBar1;
    }

    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const
    {
        // Positions in Scintilla messages count bytes, not characters, so a letter beyond ASCII
        // moves the ranges by more than one.
        return window->PlusMemo1->SendScintilla(message, wParam, lParam);
    }
    void setText(const std::string& text)
    {
        window->SetEditorText(text);
        // Puts the focus in the editor, so that the next press() acts as a key typed there.
        window->PlusMemo1->setFocus();
    }
    Range selection() const { return { send(Sci::SCI_GETSELECTIONSTART), send(Sci::SCI_GETSELECTIONEND) }; }
    /// Where the box over the found text lies; (-1, -1) for none.
    Range found() const
    {
        const long length = send(Sci::SCI_GETLENGTH);
        // Walks the text byte by byte to the first position that carries the indicator, then asks
        // Scintilla where that run ends. A second box further on would go unseen, and an empty
        // text gives (-1, -1).
        for (long pos = 0; pos < length; ++pos) {
            if (send(Sci::SCI_INDICATORVALUEAT, views::kFoundIndicator, pos) != 0)
                return { pos, send(Sci::SCI_INDICATOREND, views::kFoundIndicator, pos) };
        }
        return { -1, -1 };
    }
    /// A key as the user presses it, to whichever widget has the focus.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    }

    views::FindBar* bar = nullptr;
};

// In these ranges a line end takes one position: "select a from t;" fills 0 to 15, its line end is
// 16, and SELECT starts at 17. The third line starts at 34 for the same reason.
TEST_F(FindTest, TheBarOpensUnderTheTextAndFindsAsYouType)
{
    //                 0         1         2         3
    //                 0123456789012345678901234567890123456789
    setText(std::string("select a from t;\nSELECT b from u;\nselect c"));
    // Taken before the bar opens, to show below that the editor gave up height for it.
    const int editorHeight = window->PlusMemo1->height();
    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->e_find->hasFocus());
    EXPECT_FALSE(bar->e_replace->isVisible()) << "Find alone has no replace part";
    // The layout moves the widgets in posted events, so the geometry is current only after these
    // have run.
    QApplication::processEvents();
    EXPECT_FALSE(window->PlusMemo1->geometry().intersects(bar->geometry())) << "the bar covers no text";
    EXPECT_LT(window->PlusMemo1->height(), editorHeight);

    QTest::keyClicks(bar->e_find, "sel");
    EXPECT_EQ(selection(), Range(0, 3));
    // Longer text is tried again at the match already selected, so the range grows from 0-3 to 0-6
    // instead of moving to SELECT at 17.
    QTest::keyClicks(bar->e_find, "ect");
    EXPECT_EQ(selection(), Range(0, 6)) << "the match grows with the typed text";
    EXPECT_EQ(found(), Range(0, 6)) << "boxed, since the editor does not have the focus";

    press(Qt::Key_F3);
    EXPECT_EQ(selection(), Range(17, 23)) << "letter case ignored";
    press(Qt::Key_Return);
    EXPECT_EQ(selection(), Range(34, 40));
    EXPECT_EQ(bar->l_findstate->text(), "");
    // The selection is on the last match, at 34, so the search goes round to 0 and the label tells
    // it. The step before stayed inside the text and left the label empty.
    press(Qt::Key_F3);
    EXPECT_EQ(selection(), Range(0, 6));
    EXPECT_EQ(bar->l_findstate->text(), "Went on from the start");
    press(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(selection(), Range(34, 40));
    EXPECT_EQ(bar->l_findstate->text(), "Went on from the end");
    press(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(selection(), Range(17, 23));

    // The selection is SELECT at 17-23 while the field holds "select". With case counting it
    // fails, and the next exact match is at 34.
    bar->ch_matchcase->click();
    EXPECT_EQ(selection(), Range(34, 40)) << "ticked on a match that no longer matches: on to the next";
    // The field now holds "selectq", which is nowhere in the text, so the box of the earlier match
    // has to go as well.
    QTest::keyClicks(bar->e_find, "q");
    EXPECT_EQ(bar->l_findstate->text(), "Not found");
    EXPECT_EQ(found(), Range(-1, -1));

    bar->e_find->setFocus();
    press(Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(window->PlusMemo1->hasFocus());
    EXPECT_EQ(found(), Range(-1, -1));
    // wholeText() gives line ends as \r\n, although the text was set with \n and the positions
    // above count one for each.
    EXPECT_EQ(window->PlusMemo1->wholeText(), "select a from t;\r\nSELECT b from u;\r\nselect c")
        << "finding changes no text";
    EXPECT_TRUE(dialogs.calls().empty()) << "no box, ever";
}

TEST_F(FindTest, TheSelectionOfOneLineIsOfferedAndF3OpensAnEmptyBar)
{
    setText("drop table t1;\ndrop table t2;");
    press(Qt::Key_F3);
    EXPECT_TRUE(bar->isVisible()) << "nothing to find yet: the bar opens";
    bar->closeBar();
    // Positions 5 to 10 are "table" in the first line.
    send(Sci::SCI_SETSEL, 5, 10);
    window->m_find->trigger();
    EXPECT_EQ(bar->e_find->text(), "table");
    EXPECT_EQ(bar->e_find->selectedText(), "table") << "typing replaces it";
    window->m_findnext->trigger();
    // The first line with its line end takes 15 positions, so the second "table" is at 15 + 5 =
    // 20.
    EXPECT_EQ(selection(), Range(20, 25));
    // The line end at 14 lies inside this selection, so the field keeps its earlier "table".
    send(Sci::SCI_SETSEL, 0, 20);
    window->m_find->trigger();
    EXPECT_EQ(bar->e_find->text(), "table") << "a selection over a line end is not offered";
}

TEST_F(FindTest, ReplaceOneThenAllAsOneUndoStep)
{
    setText("a = 1; A = 2; b = 3; a = 4; a = 5");
    press(Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(bar->e_replace->isVisible());
    QTest::keyClicks(bar->e_find, "a");
    QTest::keyClicks(bar->e_replace, "xy");
    EXPECT_EQ(selection(), Range(0, 1));

    // Replaces the selected match and then selects the next one. "xy" is one longer than "a", so
    // the A that was at 7 is now at 8.
    bar->sb_replace->click();
    EXPECT_EQ(window->PlusMemo1->wholeText(), "xy = 1; A = 2; b = 3; a = 4; a = 5");
    EXPECT_EQ(selection(), Range(8, 9)) << "on to the next match";
    bar->e_replace->setFocus();
    press(Qt::Key_Return); // in the replace field: Replace
    EXPECT_EQ(window->PlusMemo1->wholeText(), "xy = 1; xy = 2; b = 3; a = 4; a = 5");

    // Two matches are left, the a before 4 and the a before 5, since the first two were replaced
    // one by one.
    bar->sb_replaceall->click();
    EXPECT_EQ(window->PlusMemo1->wholeText(), "xy = 1; xy = 2; b = 3; xy = 4; xy = 5");
    EXPECT_EQ(bar->l_findstate->text(), "2 replaced");
    window->sb_undo->click();
    EXPECT_EQ(window->PlusMemo1->wholeText(), "xy = 1; xy = 2; b = 3; a = 4; a = 5") << "all in one step";
    window->sb_undo->click();
    // The second and third undo take back the two single replacements, each a step of its own.
    window->sb_undo->click();
    EXPECT_EQ(window->PlusMemo1->wholeText(), "a = 1; A = 2; b = 3; a = 4; a = 5");
}

// Letters beyond ASCII match in either case as well.
TEST_F(FindTest, LettersBeyondAsciiMatchInEitherCase)
{
    // The literal is split because a hex escape takes in every hex digit that follows, and the "a"
    // of "aj" is one.
    setText("\xc4\x8c"
            "aj a \xc4\x8d"
            "aj"); // Čaj a čaj
    window->m_replace->trigger();
    // The letter travels as the event's text under an unknown key, because it has no ASCII
    // character to make a key code from.
    QTest::sendKeyEvent(
        QTest::Click, bar->e_find, Qt::Key_unknown, QString::fromUtf8("\xc4\x8d"), Qt::NoModifier);
    QTest::keyClicks(bar->e_find, "aj");
    // The capital takes two bytes in UTF-8 and "aj" two more, so the match ends at 4, not 3.
    EXPECT_EQ(selection(), Range(0, 4));
    QTest::keyClicks(bar->e_replace, "tea");
    bar->sb_replaceall->click();
    EXPECT_EQ(window->PlusMemo1->wholeText(), "tea a tea");
    EXPECT_EQ(bar->l_findstate->text(), "2 replaced");
}

} // namespace
