/*
 * Drives the editor pane of the main window through key presses, button clicks and actions, and
 * checks the text, the undo and redo buttons, the font and the script rules that result. No test
 * here connects to a server; where loading a file needs a connection, the connected state is set
 * directly. A test has to call start() before it uses the window, and has to queue a dialog's
 * answer or handler before the click or action that opens the dialog.
 */
#include "MainWindowFixture.h"
#include "settings/TGlobal.h"
#include "support/TempDir.h"
#include "views/SqlEditor.h"
#include "views/SqlHighlighter.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QToolButton>

namespace {

using apptest::MainWindowTest;

TEST_F(MainWindowTest, UndoAndRedoButtonsFollowTheEditor)
{
    start();
    Tf_sql& w = *window;
    w.PlusMemo1->setFocus();
    QTest::keyClicks(w.PlusMemo1, "select 1");
    EXPECT_TRUE(w.sb_undo->isEnabled());
    EXPECT_FALSE(w.sb_redo->isEnabled());
    // How many undo steps the typed text makes is left to the editor, so the loop clicks until the
    // button goes off, which is also the check that it does.
    while (w.sb_undo->isEnabled())
        w.sb_undo->click();
    EXPECT_EQ(w.PlusMemo1->wholeText(), "");
    EXPECT_TRUE(w.sb_redo->isEnabled());
    w.sb_redo->click();
    EXPECT_TRUE(w.sb_undo->isEnabled());
    QTest::keyClicks(w.PlusMemo1, "x");
    EXPECT_FALSE(w.sb_redo->isEnabled()) << "typing again drops the redo steps";
}

TEST_F(MainWindowTest, CtrlIClearsTheInputAlsoFromInsideTheEditor)
{
    start();
    Tf_sql& w = *window;
    // Qt matches window shortcuts only in the active window, so the key press has to wait for
    // activation.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.PlusMemo1->setFocus();
    QTest::keyClicks(w.PlusMemo1, "select 1");
    QTest::keyClick(w.PlusMemo1, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(w.PlusMemo1->wholeText(), "");
    // Clearing empties the undo history too: the cleared text cannot be brought back with undo.
    EXPECT_FALSE(w.sb_undo->isEnabled());
    EXPECT_FALSE(w.sb_redo->isEnabled());
}

TEST_F(MainWindowTest, LoadSqlFileReplacesTheTextWhileConnected)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("script.sql");
    testsupport::writeFile(path, "select 1\nfrom t\n");
    start();
    Tf_sql& w = *window;
    EXPECT_FALSE(w.sb_openddl->isEnabled()) << "only while connected";
    w.SetConnectedState(true);
    QTest::keyClicks(w.PlusMemo1, "old");
    dialogs.answerOpenFile(QString::fromStdString(path));
    w.sb_openddl->click();
    // The file has LF line ends, but wholeText gives them as CR LF.
    EXPECT_EQ(w.PlusMemo1->wholeText(), "select 1\r\nfrom t\r\n");
    EXPECT_FALSE(w.sb_undo->isEnabled());
    EXPECT_FALSE(w.sb_redo->isEnabled());

    // A file that cannot be opened is reported, and the text loaded before stays in place.
    const QString missing = QString::fromStdString(dir.file("gone.sql"));
    dialogs.answerOpenFile(missing);
    w.sb_openddl->click();
    EXPECT_EQ(dialogs.texts("errorReport"), QStringList({ "Cannot open file " + missing + "." }));
    EXPECT_EQ(w.PlusMemo1->wholeText(), "select 1\r\nfrom t\r\n");
}

// A NUL byte ends the text (the control cannot hold one); the user is told where, both when
// it lies in the part loaded at once and when it comes in while the rest loads.
TEST_F(MainWindowTest, LoadingAFileWithANulByteSaysWhereTheTextEnds)
{
    // The small size puts the NUL byte into the part loaded at once, 3 MiB puts it into the part
    // that comes in later.
    for (const std::size_t before : { std::size_t { 10 }, std::size_t { 3 * 1024 * 1024 } }) {
        SCOPED_TRACE(before);
        testsupport::TempDir dir;
        const std::string path = dir.file("nul.sql");
        // The head is exactly `before` bytes long, so the NUL is byte before + 1, counted from 1.
        // For 10 that is nine letters and a line feed, with the NUL reported at byte 11.
        const std::string head = std::string(before - 1, 'a') + "\n";
        testsupport::writeFile(path, head + std::string(1, '\0') + "drop table t;\n");
        // Both sizes share one window, started in the first pass; the recorded calls are cleared
        // at the end of a pass so that the next sees only its own report.
        if (!window)
            start();
        Tf_sql& w = *window;
        w.SetConnectedState(true);
        dialogs.answerOpenFile(QString::fromStdString(path));
        w.sb_openddl->click();
        // Brings in the rest of the file now, so that the text and the report can be checked
        // without waiting.
        w.PlusMemo1->finishLoading();
        EXPECT_EQ(w.PlusMemo1->wholeText(), std::string(before - 1, 'a') + "\r\n");
        EXPECT_EQ(dialogs.texts("errorReport"),
            QStringList({ QStringLiteral("The file %1 holds a NUL byte at byte %2; the text ends before it.")
                              .arg(QString::fromStdString(path))
                              .arg(before + 1) }));
        dialogs.clearCalls();
    }
}

TEST_F(MainWindowTest, TheEditorComesFirstInTheTabOrder)
{
    start();
    QWidget* first = window->nextInFocusChain();
    // The focus chain is a ring, so coming back to the window ends the walk, and the comparison
    // then fails. Widgets that take focus by click alone are passed over.
    while (first != window.get() && !(first->focusPolicy() & Qt::TabFocus))
        first = first->nextInFocusChain();
    EXPECT_EQ(first, window->PlusMemo1);
}

TEST_F(MainWindowTest, TheHiddenFontButtonChoosesTheEditorFont)
{
    start();
    Tf_sql& w = *window;
    EXPECT_FALSE(w.sb_font->isVisible());
    dialogs.answerFont(QFont(QStringLiteral("DejaVu Sans Mono"), 12));
    // A hidden button still reacts to click() as long as it is enabled.
    w.sb_font->click();
    EXPECT_EQ(w.PlusMemo1->editorFont().pointSize(), 12);
}

// The editor shows the text as the current kind's scripts are cut: a kind that cuts at "$$"
// sees no dollar quotes. It follows a change of kind and the Config dialog's OK.
TEST_F(MainWindowTest, TheEditorFollowsTheScriptRulesOfTheCurrentKind)
{
    constexpr int kPostgres = 8;
    start();
    Tf_sql& w = *window;
    // The settings are changed before the kind is chosen, since choosing it is what hands the
    // rules to the editor.
    auto& server = settings::GlobalSettings().Config.Servers[kPostgres];
    server.UseTerminator = true;
    server.Terminator = "$$";
    chooseKind(kPostgres);
    EXPECT_EQ(w.PlusMemo1->scriptRules(), (views::ScriptRules { true, "$$", false, false }));
    EXPECT_FALSE(w.PlusMemo1->highlighter()->dollarQuotes());
    chooseKind(0);
    EXPECT_TRUE(w.PlusMemo1->highlighter()->dollarQuotes());

    // Goes back to the kind that cuts at "$$", so the dialog's OK has a visible effect: the
    // terminator becomes ";", the third rule turns true and dollar quotes are shown again.
    chooseKind(kPostgres);
    dialogs.onExec([](QDialog& dialog) {
        dialog.findChild<QCheckBox*>(QStringLiteral("ch_UseTerminator"))->setChecked(true);
        dialog.findChild<QLineEdit*>(QStringLiteral("e_terminator"))->setText(QStringLiteral(";"));
        dialog.findChild<QCheckBox*>(QStringLiteral("ch_spaces"))->setChecked(true);
        dialog.findChild<QAbstractButton*>(QStringLiteral("b_ok"))->click();
        // Clicking b_ok has already set the dialog's result, which is handed back as that of exec.
        return dialog.result();
    });
    w.m_config->trigger();
    EXPECT_EQ(w.PlusMemo1->scriptRules(), (views::ScriptRules { true, ";", true, false }));
    EXPECT_TRUE(w.PlusMemo1->highlighter()->dollarQuotes());
}

} // namespace
