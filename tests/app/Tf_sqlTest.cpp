/*
 * Drives the main window through its widgets, actions and key events, and compares what it shows
 * with what reaches the settings file. A test puts stored values into `file` before `start()`,
 * since the window picks them up as it starts; `finish()` ends the window, after which
 * `file.stored()` shows what was kept, and `restart()` begins the next run. `dialogs` stands in
 * for the user at message boxes, so an answer has to be set before the step that asks. No server
 * is needed: `SetConnectedState` switches the window as a connect would. The helpers at the top
 * find widgets and actions by object name, and the parameterised classes run one test body over a
 * table of cases.
 */
#include "MainWindowFixture.h"
#include "reliability/ProgramRun.h"
#include "settings/TGlobal.h"
#include "views/FindBar.h"
#include "views/SqlEditor.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>

namespace {

using apptest::MainWindowTest;
using settings::GlobalSettings;

// Finds a widget by its object name, so the tables below can hold plain strings. A missing name is
// reported with EXPECT, because ASSERT cannot be used in a function that returns a value; the null
// pointer is still handed back.
QWidget* control(Tf_sql& window, const char* name)
{
    auto* widget = window.findChild<QWidget*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// The same lookup for menu and toolbar actions, which are no widgets and so are not found by
// `control`.
QAction* item(Tf_sql& window, const char* name)
{
    auto* action = window.findChild<QAction*>(QLatin1String(name));
    EXPECT_NE(action, nullptr) << name;
    return action;
}

// The tables sort controls and items by when they are usable; `expectState` walks them. A new
// control that depends on the connection belongs in one of them, or its switching goes untested
// here.
const char* const kOnlyConnectedControls[] = { "sb_execute", "sb_open", "sb_disconnect", "sb_openddl" };
// m_commit, m_starttransaction and m_rollback are hidden in the menu at the start, which is why
// the check of these items has to look behind their visibility.
const char* const kOnlyConnectedItems[] = { "m_open", "m_execute", "a_openstatement", "a_executestatement",
    "m_runfile", "m_commit", "m_starttransaction", "m_rollback", "m_disconnect" };
const char* const kOnlyDisconnectedControls[]
    = { "cb_datasources", "cb_typ", "e_database", "sb_config", "sb_connect" };
// Usable in both states: editing, saving, searching, options and help do not depend on a
// connection.
const char* const kAlwaysItems[]
    = { "Clearinput1", "Clearresult1", "m_contafterr", "m_sql2log", "m_AutoCommit", "m_pipeline", "m_config",
          "Help1", "About2", "m_save", "m_saveas", "m_find", "m_findnext", "m_findprev", "m_replace" };

// Checks the whole enabled state for one side of the connection. The tests call it after each
// switch, in both directions, so a control that is switched on but never off again is found too.
void expectState(Tf_sql& window, bool connected)
{
    EXPECT_EQ(window.IsConnected, connected);
    for (const char* name : kOnlyConnectedControls)
        EXPECT_EQ(control(window, name)->isEnabled(), connected) << name;
    for (const char* name : kOnlyConnectedItems) {
        // A hidden action reports itself disabled; shown for a moment it tells its switched state.
        QAction* action = item(window, name);
        const bool hidden = !action->isVisible();
        action->setVisible(true);
        EXPECT_EQ(action->isEnabled(), connected) << name;
        // Puts the visibility back as it was, so the check leaves the menu unchanged and can run
        // again within the same test.
        action->setVisible(!hidden);
    }
    for (const char* name : kOnlyDisconnectedControls)
        EXPECT_EQ(control(window, name)->isEnabled(), !connected) << name;
    // The one menu item that is enabled while disconnected and disabled while connected, so it
    // stands outside the tables.
    EXPECT_EQ(item(window, "m_connect")->isEnabled(), !connected);
    for (const char* name : kAlwaysItems)
        EXPECT_TRUE(item(window, name)->isEnabled()) << name;
}

// The state of a fresh window before anything is chosen: kind 0, no data source selected, nothing
// to undo, and no dialog shown on the way up.
TEST_F(MainWindowTest, StartsDisconnectedOnOdbc)
{
    // Stored for a kind other than the one the window starts with. The empty `e_database` below
    // shows that the text is not carried into the field at the start.
    file.put("MS SQL/connectionstring", "remembered");
    start();
    Tf_sql& w = *window;
    EXPECT_EQ(w.windowTitle(), "Quarvel ODBC - ");
    EXPECT_EQ(w.Kind, 0);
    expectState(w, false);

    EXPECT_TRUE(w.cb_datasources->isVisible());
    EXPECT_TRUE(w.sb_config->isVisible());
    EXPECT_FALSE(w.e_database->isVisible());
    EXPECT_EQ(w.e_database->text(), "") << "remembered texts appear only at a change of kind";
    EXPECT_EQ(w.cb_datasources->currentIndex(), -1);
    EXPECT_FALSE(w.sb_undo->isEnabled());
    EXPECT_FALSE(w.sb_redo->isEnabled());
    EXPECT_FALSE(w.sb_font->isVisible());
    EXPECT_TRUE(w.sb_prev->isVisible());
    EXPECT_TRUE(w.sb_next->isVisible());
    EXPECT_FALSE(w.FindBar1->isVisible()) << "the find bar waits for Find or Replace";

    // ASSERT, because the loop below reads one entry per kind; with a wrong count its messages
    // would only repeat this failure.
    ASSERT_EQ(w.cb_typ->count(), settings::kConnectionKindCount);
    for (int kind = 0; kind < settings::kConnectionKindCount; ++kind)
        EXPECT_EQ(w.cb_typ->itemText(kind),
            settings::connectionKindName(static_cast<settings::ConnectionKind>(kind)));
    EXPECT_EQ(w.cb_typ->currentIndex(), 0);
    EXPECT_EQ(w.cb_typ->maxVisibleItems(), 20);

    EXPECT_EQ(w.PageControl1->count(), 2);
    EXPECT_EQ(w.PageControl1->tabText(0), "Grid");
    EXPECT_EQ(w.PageControl1->tabText(1), "Result");
    EXPECT_EQ(w.PageControl1->currentWidget(), w.TabSheet1);
    EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());
    EXPECT_FALSE(w.Memo1->isReadOnly());
    EXPECT_EQ(w.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_NE(dynamic_cast<QsciScintilla*>(control(w, "PlusMemo1")), nullptr);
    EXPECT_EQ(w.size(), QSize(708, 479)) << "first start: the initial size";
    EXPECT_TRUE(dialogs.calls().empty());
}

// Runs the window twice: first on an empty settings file to see the defaults, then on stored
// values that turn each of the four options the other way.
TEST_F(MainWindowTest, OptionChecksFollowTheSettings)
{
    start();
    EXPECT_TRUE(window->m_contafterr->isChecked()) << "first start: on by default";
    EXPECT_FALSE(window->m_sql2log->isChecked());
    EXPECT_FALSE(window->m_AutoCommit->isChecked());
    EXPECT_TRUE(window->m_pipeline->isChecked()) << "first start: on by default";
    finish();

    // These are put after `finish()`, because the end of a run saves the options and would
    // overwrite values stored earlier.
    file.put("config/contafterr", "0");
    file.put("config/sql2log", "1");
    // A nonzero number other than 1 also counts as on.
    file.put("config/autocommit", "-1");
    file.put("config/pipeline", "0");
    start();
    EXPECT_FALSE(window->m_contafterr->isChecked());
    EXPECT_TRUE(window->m_sql2log->isChecked());
    EXPECT_TRUE(window->m_AutoCommit->isChecked());
    EXPECT_FALSE(window->m_pipeline->isChecked());
}

struct HintCase {
    const char* button;
    const char* hint;
};

// Walks the toolbar in its visual order, so the table is both the list of hints and the expected
// sequence. Reordering buttons means reordering the rows.
TEST_F(MainWindowTest, ToolbarButtonsShowTheirHintsLeftToRight)
{
    start();
    const HintCase cases[]
        = { { "sb_connect", "Connect" }, { "sb_disconnect", "Disconnect" }, { "sb_openddl", "Load SQL file" },
              { "sb_open", "Execute sql query" }, { "sb_execute", "Execute SQL command" },
              { "cb_typ", "Server type" }, { "cb_datasources", "" }, { "sb_config", "Config" },
              { "sb_undo", "Undo" }, { "sb_redo", "Redo" }, { "sb_prev", "" }, { "sb_next", "" } };
    int lastX = -1;
    for (const auto& c : cases) {
        QWidget* widget = control(*window, c.button);
        EXPECT_EQ(widget->toolTip(), c.hint) << c.button;
        EXPECT_EQ(widget->parentWidget(), window->Panel3) << c.button;
        EXPECT_GT(widget->x(), lastX) << c.button << " stands right of the one before";
        // The last pixel column the widget covers. sb_connect at x 8 with a width of 23 ends at
        // 30, so the next widget may begin at 31: touching is allowed, overlapping is not.
        lastX = widget->x() + widget->width() - 1;
        // The combo boxes in the table skip the button checks, as the cast gives null for them.
        if (auto* button = qobject_cast<QToolButton*>(widget)) {
            EXPECT_TRUE(button->autoRaise()) << c.button;
            EXPECT_EQ(button->size(), QSize(23, 22)) << c.button;
            EXPECT_FALSE(button->icon().isNull()) << c.button;
        }
    }
    EXPECT_EQ(window->sb_connect->x(), 8);
    // Kind 1 shows `e_database` in place of the data source list. The switch comes after the loop,
    // which measures the toolbar as it is for kind 0.
    chooseKind(1);
    EXPECT_EQ(window->e_database->toolTip(), "server name");
    EXPECT_EQ(window->e_database->geometry(), window->cb_datasources->geometry())
        << "the two share one place";
    EXPECT_EQ(window->e_database->width(), 161);
    EXPECT_EQ(window->sb_prev->defaultAction(), window->a_Prev);
    EXPECT_EQ(window->sb_next->defaultAction(), window->a_next);
    EXPECT_TRUE(window->a_Prev->text().isEmpty());
    EXPECT_TRUE(window->a_next->toolTip().isEmpty());
}

// One expected menu entry. An empty caption marks a separator, and an empty key sequence means the
// item has no shortcut.
struct MenuCase {
    const char* menu;
    const char* item;
    const char* caption;
    QKeySequence key;
    bool visible;
    bool checkable;
};

// Compares the three menus with the table entry by entry. Rows of one menu have to be in menu
// order, because the expected index is counted from the rows themselves.
TEST_F(MainWindowTest, MenuHoldsItsItemsInOrder)
{
    start();
    const MenuCase cases[] = {
        { "Action1", "m_connect", "Connect", {}, true, false },
        { "Action1", "m_disconnect", "Disconnect", {}, true, false },
        { "Action1", "N2", "", {}, true, false },
        { "Action1", "m_open", "Execute SQL query", QKeySequence(Qt::Key_F9), true, false },
        { "Action1", "m_execute", "Execute SQL command", QKeySequence(Qt::CTRL | Qt::Key_F9), true, false },
        { "Action1", "a_openstatement", "Execute query at cursor", QKeySequence(Qt::CTRL | Qt::Key_Return),
            true, false },
        { "Action1", "a_executestatement", "Execute command at cursor",
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return), true, false },
        { "Action1", "m_runfile", "Run SQL file...", {}, true, false },
        { "Action1", "N1", "", {}, true, false },
        { "Action1", "Clearinput1", "Clear input", QKeySequence(Qt::CTRL | Qt::Key_I), true, false },
        { "Action1", "Clearresult1", "Clear result", QKeySequence(Qt::CTRL | Qt::Key_R), true, false },
        { "Action1", "m_commit", "Commit", {}, false, false },
        { "Action1", "m_starttransaction", "Start transaction", {}, false, false },
        { "Action1", "m_rollback", "Rollback", {}, false, false },
        { "Action1", "N4", "", {}, true, false },
        { "Action1", "m_save", "Save SQL file", QKeySequence(Qt::CTRL | Qt::Key_S), true, false },
        { "Action1", "m_saveas", "Save SQL file as...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), true,
            false },
        { "Action1", "N5", "", {}, true, false },
        { "Action1", "m_find", "Find...", QKeySequence(Qt::CTRL | Qt::Key_F), true, false },
        { "Action1", "m_findnext", "Find next", QKeySequence(Qt::Key_F3), true, false },
        { "Action1", "m_findprev", "Find previous", QKeySequence(Qt::SHIFT | Qt::Key_F3), true, false },
        { "Action1", "m_replace", "Replace...", QKeySequence(Qt::CTRL | Qt::Key_H), true, false },
        { "Options1", "m_contafterr", "Continue after error", {}, true, true },
        { "Options1", "m_sql2log", "Report SQL into results", {}, true, true },
        { "Options1", "m_AutoCommit", "Autocommit", {}, true, true },
        { "Options1", "m_pipeline", "Pipeline scripts", {}, true, true },
        { "Options1", "N3", "", {}, true, false },
        { "Options1", "m_config", "Config", {}, true, false },
        { "About1", "Help1", "Help", QKeySequence(Qt::Key_F1), true, false },
        { "About1", "About2", "About", {}, true, false },
    };
    const QList<QAction*> menus = window->MainMenu1->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text(), "Action");
    EXPECT_EQ(menus[1]->text(), "Options");
    EXPECT_EQ(menus[2]->text(), "Help");

    // Next expected index for each menu, starting at 0 when a menu is first met. For Action1,
    // m_connect is expected at 0, m_disconnect at 1 and the separator N2 at 2.
    std::map<std::string, int> position;
    for (const auto& c : cases) {
        auto* menu = window->findChild<QMenu*>(QLatin1String(c.menu));
        ASSERT_NE(menu, nullptr) << c.menu;
        QAction* action = item(*window, c.item);
        ASSERT_NE(action, nullptr);
        // The increment is fine inside the macro, which evaluates its arguments once. It moves on
        // even when the comparison fails, so one misplaced item does not shift the expectations
        // for the rest.
        EXPECT_EQ(menu->actions().indexOf(action), position[c.menu]++) << c.item;
        EXPECT_EQ(action->text(), c.caption) << c.item;
        EXPECT_EQ(action->shortcut(), c.key) << c.item;
        EXPECT_EQ(action->isVisible(), c.visible) << c.item;
        EXPECT_EQ(action->isCheckable(), c.checkable) << c.item;
        EXPECT_EQ(action->isSeparator(), c.caption[0] == '\0') << c.item;
    }
    // By now each count is the number of rows for that menu, 22 for Action1. Comparing it with the
    // menu's size finds an item that was added to the menu but not to the table, which the loop
    // above cannot see.
    for (const auto& [menu, count] : position)
        EXPECT_EQ(window->findChild<QMenu*>(QString::fromStdString(menu))->actions().size(), count) << menu;
}

// Switches on, off, and on again for another kind, since the set of enabled controls has to be the
// same whichever server type is chosen.
TEST_F(MainWindowTest, ConnectedStateSwitchesExactlyItsControls)
{
    start();
    window->SetConnectedState(true);
    expectState(*window, true);
    EXPECT_EQ(window->windowTitle(), "Quarvel ODBC - ");
    window->SetConnectedState(false);
    expectState(*window, false);
    chooseKind(8);
    window->SetConnectedState(true);
    expectState(*window, true);
    EXPECT_TRUE(window->m_config->isEnabled()) << "Config stays available while connected";
}

// A window title and the selection it is built from. `text` goes to a different widget depending
// on `kind`.
struct CaptionCase {
    const char* name;
    int kind;
    const char* text; // the data source to select (kind 0) or the e_database text
    const char* caption;
};

void PrintTo(const CaptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class CaptionTest : public MainWindowTest, public testing::WithParamInterface<CaptionCase> { };

// The title is put together when the state changes, not when the fields do. The second half alters
// both fields and expects the title to stay.
TEST_P(CaptionTest, NamesKindAndDatabaseAtTheLastStateChange)
{
    start();
    const auto& c = GetParam();
    if (c.kind == 0) {
        window->cb_datasources->addItems({ "alpha", "warehouse", "zeta" });
        // An empty `text` matches none of the three entries, so `findText` gives -1 and nothing is
        // selected; the title then ends after the dash.
        window->cb_datasources->setCurrentIndex(window->cb_datasources->findText(QString::fromUtf8(c.text)));
    } else {
        chooseKind(c.kind);
        window->e_database->setText(QString::fromUtf8(c.text));
    }
    window->SetConnectedState(true);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_EQ(window->CaptionText(), QString::fromUtf8(c.caption));

    // Typing or choosing afterwards does not touch the caption.
    window->e_database->setText(QStringLiteral("typed later"));
    window->cb_datasources->setCurrentIndex(-1);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.caption));
}

// The ADO case carries braces and a percent sign, which have to reach the title unchanged instead
// of being taken as a format. The empty cases keep the dash and the blank after it.
INSTANTIATE_TEST_SUITE_P(Kinds, CaptionTest,
    testing::Values(CaptionCase { "OdbcSelected", 0, "warehouse", "Quarvel ODBC - warehouse" },
        CaptionCase { "OdbcNoneSelected", 0, "", "Quarvel ODBC - " },
        CaptionCase { "MsSqlServer", 2, "dbhost\\SQLEXPRESS", "Quarvel MS SQL - dbhost\\SQLEXPRESS" },
        CaptionCase { "MySqlWithBlank", 6, "localhost", "Quarvel MySQL 3 - localhost" },
        CaptionCase { "AdoString", 1, "Driver={X};Server=%s", "Quarvel ADO - Driver={X};Server=%s" },
        CaptionCase { "FirebirdEmpty", 9, "", "Quarvel Firebird - " }),
    [](const testing::TestParamInfo<CaptionCase>& info) { return std::string(info.param.name); });

// Each kind has a server text of its own. Choosing a kind brings its text into the field, and what
// was typed for the kind being left is remembered, within a run and across runs.
TEST_F(MainWindowTest, KindChangeShowsTheRememberedServerText)
{
    file.put("MS SQL/connectionstring", "sqlhost");
    start();
    chooseKind(2);
    EXPECT_EQ(window->Kind, 2);
    EXPECT_FALSE(window->cb_datasources->isVisible());
    EXPECT_FALSE(window->sb_config->isVisible());
    EXPECT_TRUE(window->e_database->isVisible());
    EXPECT_EQ(window->e_database->text(), "sqlhost");
    EXPECT_EQ(window->windowTitle(), "Quarvel MS SQL - sqlhost");

    chooseKind(1);
    EXPECT_TRUE(window->sb_config->isVisible()) << "ADO edits its connection string with it";
    EXPECT_TRUE(window->e_database->isVisible());
    EXPECT_FALSE(window->cb_datasources->isVisible());

    chooseKind(3);
    // Typed with key events, which emit `textEdited` as a user's typing does; `setText` would not.
    QTest::keyClicks(window->e_database, "orahost");
    // Kind 5 has no text yet, so the field must come up empty and not keep the text of kind 3.
    chooseKind(5);
    EXPECT_EQ(window->e_database->text(), "");
    chooseKind(3);
    EXPECT_EQ(window->e_database->text(), "orahost");

    restart();
    chooseKind(3);
    EXPECT_EQ(window->e_database->text(), "orahost") << "kept from run to run";
}

// Strings given to the log one after another, and the complete text expected in the memo
// afterwards.
struct LogCase {
    const char* name;
    std::vector<QString> appended;
    QString document;
};

void PrintTo(const LogCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResultLogTest : public MainWindowTest, public testing::WithParamInterface<LogCase> { };

TEST_P(ResultLogTest, AppendsWholeLines)
{
    start();
    for (const QString& text : GetParam().appended)
        window->AddResultLine(text);
    EXPECT_EQ(window->Memo1->toPlainText(), GetParam().document);
}

// Each call adds its text and one line break, and CR LF, LF and a lone CR inside it each become a
// single break: "a\nb\rc" gives three lines. A break at the end of the text is kept besides the
// added one, so "ERROR: x\n" leaves an empty line before "Ok".
INSTANTIATE_TEST_SUITE_P(Lines, ResultLogTest,
    testing::Values(LogCase { "OneLine", { "Ok" }, "Ok\n" },
        LogCase { "EmptyFirst", { "", "Connect" }, "\nConnect\n" },
        LogCase { "EmptyBetween", { "Connect", "", "Server 15.4" }, "Connect\n\nServer 15.4\n" },
        LogCase { "CrLfInside", { "PostgreSQL 15.4\r\non x86_64" }, "PostgreSQL 15.4\non x86_64\n" },
        LogCase { "LfAndCrInside", { "a\nb\rc" }, "a\nb\nc\n" },
        LogCase { "TrailingBreak", { "ERROR: x\n", "Ok" }, "ERROR: x\n\nOk\n" }),
    [](const testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

// The memo can be edited, so the log may end in the middle of a line. The typed "note" has no
// break after it, and the next result still has to start on a line of its own.
TEST_F(MainWindowTest, ResultLogFollowsWhatTheUserTyped)
{
    start();
    window->AddResultLine(QStringLiteral("Connect"));
    window->Memo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(window->Memo1, "note");
    window->AddResultLine(QStringLiteral("Ok"));
    EXPECT_EQ(window->ResultLines(), QStringList({ "Connect", "note", "Ok" }));

    window->Clearresult1->trigger();
    EXPECT_TRUE(window->Memo1->toPlainText().isEmpty());
    EXPECT_TRUE(window->ResultLines().isEmpty());
    // An empty line is not the same as an empty log: after this call there is one entry, an empty
    // string, where there were none before.
    window->AddResultLine(QString());
    EXPECT_EQ(window->ResultLines(), QStringList({ "" }));
}

TEST_F(MainWindowTest, ClearResultAnswersCtrlR)
{
    start();
    window->activateWindow();
    // Shortcuts are matched for the active window, so a key sent before activation would do
    // nothing and the test would fail for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->AddResultLine(QStringLiteral("Ok"));
    QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(window->Memo1->toPlainText().isEmpty());
}

// The menu keys work while the user types in the editor, and only where their item is enabled.
TEST_F(MainWindowTest, MenuKeysReachTheirItemsFromTheEditor)
{
    start();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->PlusMemo1->setFocus();
    // The spies count how often each action fires. F9 and Ctrl+F9 differ by the modifier alone, so
    // both counts are checked after each key to show that one does not set off the other.
    QSignalSpy query(window->m_open, &QAction::triggered);
    QSignalSpy command(window->m_execute, &QAction::triggered);
    QTest::keyClick(window->PlusMemo1, Qt::Key_F9);
    QTest::keyClick(window->PlusMemo1, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(query.count(), 0) << "disabled while disconnected";
    EXPECT_EQ(command.count(), 0);

    window->SetConnectedState(true);
    QTest::keyClick(window->PlusMemo1, Qt::Key_F9);
    EXPECT_EQ(query.count(), 1);
    EXPECT_EQ(command.count(), 0);
    QTest::keyClick(window->PlusMemo1, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(command.count(), 1);
    EXPECT_EQ(query.count(), 1);

    window->AddResultLine(QStringLiteral("Ok"));
    window->PlusMemo1->setFocus();
    QTest::keyClick(window->PlusMemo1, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(window->Memo1->toPlainText().isEmpty());
    window->SetConnectedState(false);
}

// Two options start on and two off, so the first round of clicks covers both directions. The flags
// in memory follow at once, while the file is written when the run ends.
TEST_F(MainWindowTest, OptionItemsFlipTheirFlagsAndAreSavedAtExit)
{
    start();
    window->m_contafterr->trigger();
    window->m_sql2log->trigger();
    window->m_AutoCommit->trigger();
    window->m_pipeline->trigger();
    EXPECT_FALSE(window->m_contafterr->isChecked());
    EXPECT_FALSE(GlobalSettings().Config.ContAfterErr);
    EXPECT_TRUE(GlobalSettings().Config.Sql2Log);
    EXPECT_TRUE(GlobalSettings().Config.AutoCommit);
    EXPECT_FALSE(window->m_pipeline->isChecked());
    EXPECT_FALSE(GlobalSettings().Config.Pipeline);
    EXPECT_EQ(file.stored("config/sql2log"), "<absent>") << "a click writes nothing";

    // Flipped a second time, so the file has to hold the last state, "0", and not that of the
    // first click.
    window->m_AutoCommit->trigger();
    EXPECT_FALSE(GlobalSettings().Config.AutoCommit);
    finish();
    EXPECT_EQ(file.stored("config/contafterr"), "0");
    EXPECT_EQ(file.stored("config/sql2log"), "1");
    EXPECT_EQ(file.stored("config/autocommit"), "0");
    EXPECT_EQ(file.stored("config/pipeline"), "0");
}

TEST_F(MainWindowTest, ClosingWhileDisconnectedAsksNothing)
{
    start();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(dialogs.count("confirm"), 0);
}

// While connected, closing asks first. No and Cancel both keep the window open and connected; Yes
// closes it.
TEST_F(MainWindowTest, ClosingWhileConnectedNeedsYes)
{
    start();
    window->SetConnectedState(true);
    window->AddResultLine(QStringLiteral("Connect"));
    for (const auto answer : { platform::Answer::No, platform::Answer::Cancel }) {
        // Set before `close()`, which asks and evaluates the answer before it returns.
        dialogs.answerConfirm(answer);
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(window->isVisible());
        expectState(*window, true);
    }
    EXPECT_EQ(file.stored("desktop/forms/Main/NormPos"), "<absent>") << "a refused close stores nothing";
    dialogs.answerConfirm(platform::Answer::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_NE(file.stored("desktop/forms/Main/NormPos"), "<absent>")
        << "an allowed close stores the placement";
    EXPECT_EQ(window->ResultLines(), QStringList({ "Connect" })) << "no Disconnect line";

    // Two refusals and one consent make three questions, and the loop shows that no other dialog
    // came between them.
    ASSERT_EQ(dialogs.count("confirm"), 3);
    for (const auto& call : dialogs.calls()) {
        EXPECT_EQ(call.caption, "Confirm");
        EXPECT_EQ(call.text, "Disconnect ?");
    }
}

// A full round trip: place the window, close it, start again, and compare both the window and the
// stored text.
TEST_F(MainWindowTest, PlacementAndEditorHeightComeBackAtTheNextStart)
{
    start();
    window->setGeometry(40, 50, 640, 420);
    window->RxSplitter1->setSizes({ 300, 1000 });
    // The two sizes need not add up to the splitter's height, and it then spreads the difference
    // between the panels. The height that came out is therefore read back, not assumed to be 300.
    const int panel2Height = window->Panel2->height();
    ASSERT_GT(panel2Height, 250);
    ASSERT_TRUE(window->close());
    restart();

    EXPECT_EQ(window->geometry(), QRect(40, 50, 640, 420));
    EXPECT_EQ(window->Panel2->height(), panel2Height);
    EXPECT_EQ(file.stored("desktop/forms/Main/Panel2.Height"), std::to_string(panel2Height));
    // Stored as left, top, right, bottom, where right is left plus width: 40 + 640 = 680 and 50 +
    // 420 = 470.
    EXPECT_EQ(file.stored("desktop/forms/Main/NormPos"), "40,50,680,470");
    EXPECT_EQ(file.stored("desktop/forms/Main/ShowCmd"), "1");
    // For these values the test requires just that they are written, not what they hold.
    for (const char* name : { "FormVersion", "Flags", "PixelsPerInch", "MinMaxPos", "Visible" })
        EXPECT_NE(file.stored(QStringLiteral("desktop/forms/Main/") + QLatin1String(name)), "<absent>")
            << name;
    EXPECT_TRUE(dialogs.calls().empty());
}

// The stored rectangle 30,40,630,440 is the normal place of 600 by 400. It has to survive a
// maximised run unchanged, or leaving the maximised state would no longer lead back to it.
TEST_F(MainWindowTest, MaximisedWindowComesBackMaximisedOverItsNormalPlace)
{
    file.put("desktop/forms/Main/NormPos", "30,40,630,440");
    file.put("desktop/forms/Main/ShowCmd", "3");
    start();
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(window->normalGeometry(), QRect(30, 40, 600, 400));
    ASSERT_TRUE(window->close());
    finish();
    EXPECT_EQ(file.stored("desktop/forms/Main/ShowCmd"), "3");
    EXPECT_EQ(file.stored("desktop/forms/Main/NormPos"), "30,40,630,440");
}

// The editor's height is restored once the window has its maximised size: its normal place is
// too low for it, and clamping it there would lose it for good at the next exit.
TEST_F(MainWindowTest, MaximisedWindowKeepsItsEditorHeight)
{
    file.put("desktop/forms/Main/NormPos", "30,40,630,440");
    file.put("desktop/forms/Main/ShowCmd", "3");
    // More than the normal window's whole height of 440 - 40 = 400, so this value fits only once
    // the window is maximised.
    file.put("desktop/forms/Main/Panel2.Height", "420");
    start();
    ASSERT_TRUE(window->isMaximized());
    // A precondition of the test: on a screen too low for the editor plus the limit for the lower
    // panel, the height could not be restored at all.
    ASSERT_GT(window->RxSplitter1->height(), 420 + Tf_sql::kSplitterLimit) << "the maximised window holds it";
    // Waits up to two seconds while events are processed, since the height need not be in place as
    // soon as `start()` returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Panel2->height() == 420; }, 2000))
        << window->Panel2->height();
    ASSERT_TRUE(window->close());
    finish();
    EXPECT_EQ(file.stored("desktop/forms/Main/Panel2.Height"), "420");
    EXPECT_EQ(file.stored("desktop/forms/Main/ShowCmd"), "3");
}

// The place lies far beyond the screen. The window has to move so that its top left corner is
// reachable, and it keeps its 600 by 400 unless the screen is smaller.
TEST_F(MainWindowTest, PlacementOffEveryScreenComesBackOntoTheScreen)
{
    file.put("desktop/forms/Main/NormPos", "5000,4000,5600,4400");
    start();
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window->geometry().topLeft())) << window->x() << "," << window->y();
    EXPECT_EQ(window->size(), QSize(600, 400).boundedTo(screen.size()));
}

// The window is destroyed without a close, and its placement is stored all the same: 20 + 500 =
// 520 and 30 + 400 = 430.
TEST_F(MainWindowTest, PlacementIsStoredAtDestructionWithoutAClose)
{
    start();
    window->setGeometry(20, 30, 500, 400);
    finish();
    EXPECT_EQ(file.stored("desktop/forms/Main/NormPos"), "20,30,520,430");
}

// Asks for one pixel on each side in turn; the panel stops at the limit instead of collapsing.
TEST_F(MainWindowTest, SplitterKeepsFiftyPixelsOnEachSide)
{
    start();
    window->RxSplitter1->setSizes({ 1, 1000 });
    EXPECT_EQ(window->Panel2->height(), Tf_sql::kSplitterLimit);
    window->RxSplitter1->setSizes({ 1000, 1 });
    EXPECT_EQ(window->Panel4->height(), Tf_sql::kSplitterLimit);
}

// A stored placement value that cannot be used: `value` is its name in the file and `text` the
// damaged content.
struct DamagedCase {
    const char* name;
    const char* value;
    const char* text;
};

void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedPlacementTest : public MainWindowTest, public testing::WithParamInterface<DamagedCase> { };

// A damaged value must not keep the window from opening. It is reported once, with the value's
// name in the message so the user can find it, and replaced when the placement is next stored.
TEST_P(DamagedPlacementTest, IsReportedAndTheWindowCarriesOn)
{
    file.put(QStringLiteral("desktop/forms/Main/") + QLatin1String(GetParam().value), GetParam().text);
    start();
    ASSERT_EQ(dialogs.count("errorReport"), 1);
    EXPECT_TRUE(dialogs.texts("errorReport")[0].contains(QLatin1String(GetParam().value)))
        << dialogs.texts("errorReport")[0].toStdString();
    EXPECT_EQ(dialogs.calls()[0].caption, "Quarvel");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->close());
    finish();
    EXPECT_NE(
        file.stored(QStringLiteral("desktop/forms/Main/") + QLatin1String(GetParam().value)), GetParam().text)
        << "the next store writes a sound value";
}

// Words where numbers belong, five numbers instead of four, and four good numbers whose right and
// bottom equal left and top, which leaves a rectangle without area.
INSTANTIATE_TEST_SUITE_P(Values, DamagedPlacementTest,
    testing::Values(DamagedCase { "NormPosText", "NormPos", "left,top" },
        DamagedCase { "NormPosFiveNumbers", "NormPos", "1,2,3,4,5" },
        DamagedCase { "NormPosEmptyRect", "NormPos", "10,10,10,10" },
        DamagedCase { "Panel2HeightText", "Panel2.Height", "tall" }),
    [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// Unlike the placement, the server text is not written by the close. The window object still
// exists then, and the text reaches the file after `finish()` has destroyed it.
TEST_F(MainWindowTest, ServerTextIsSavedAfterTheWindowIsGone)
{
    start();
    chooseKind(3);
    QTest::keyClicks(window->e_database, "orahost");
    ASSERT_TRUE(window->close());
    EXPECT_EQ(file.stored("Oracle/connectionstring"), "<absent>") << "nothing saved while the window exists";
    finish();
    EXPECT_EQ(file.stored("Oracle/connectionstring"), "orahost");
}

// The program as main() runs it: the settings are saved only once the window is gone, so what
// the window's destruction keeps reaches the file.
TEST(Program, SavesTheSettingsAfterTheWindowIsGone)
{
    testsupport::SettingsFile file;
    testsupport::ScriptedDialogs dialogs;
    QString title;
    // A start value that tells "the handler never ran" apart from "nothing was stored yet".
    std::string storedAtDestruction = "<not destroyed>";
    const int code = reliability::runProgramOnce(dialogs, file.store(), [&](Tf_sql& window) {
        title = QApplication::applicationName();
        window.cb_typ->setCurrentIndex(3);
        // Setting the index from code emits no `activated`, which a user's choice would, so the
        // signal is sent by hand after the index is in place.
        emit window.cb_typ->activated(3);
        QTest::keyClicks(window.e_database, "orahost");
        window.m_sql2log->trigger();
        // `destroyed` comes from the QObject destructor, after the window's own destructor body
        // has run. The file must still lack the text at that moment and hold it once the program
        // run returns.
        QObject::connect(&window, &QObject::destroyed,
            [&] { storedAtDestruction = file.stored("Oracle/connectionstring"); });
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(title, "Quarvel");
    EXPECT_EQ(storedAtDestruction, "<absent>");
    EXPECT_EQ(file.stored("Oracle/connectionstring"), "orahost");
    EXPECT_EQ(file.stored("config/sql2log"), "1");
    EXPECT_EQ(dialogs.count("errorReport"), 0);
}

// The dialog has to open on the window's kind, connected or not. Kind 9 is used because it differs
// from the default of 0, which a dialog ignoring the window might show.
TEST_F(MainWindowTest, ConfigOpensOnTheCurrentKindInBothStates)
{
    start();
    chooseKind(9);
    for (const bool connected : { false, true }) {
        window->SetConnectedState(connected);
        ASSERT_TRUE(window->m_config->isEnabled());
        int shownKind = -1;
        // Runs in place of the user while the dialog is up: it notes the selected kind and
        // rejects. It is set anew in each pass because it refers to `shownKind`, which lives for
        // one pass.
        dialogs.onExec([&](QDialog& dialog) {
            shownKind = dialog.findChild<QComboBox*>(QStringLiteral("cb_databases"))->currentIndex();
            return int(QDialog::Rejected);
        });
        window->m_config->trigger();
        EXPECT_EQ(shownKind, 9) << connected;
    }
    ASSERT_EQ(dialogs.count("exec"), 2);
    EXPECT_EQ(dialogs.calls()[0].caption, "Config");
}

} // namespace
