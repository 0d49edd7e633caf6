// The main window's components: layout, toolbar and menu. Only construction lives here;
// the behaviour is in Tf_sql.cpp and the files of the commands.
#include "app/Tf_sql.h"

#include "Icons.h"
#include "platform/ErrorReport.h"
#include "platform/FontConfiguration.h"
#include "views/DBGrid.h"
#include "views/DoubleClick.h"
#include "views/FindBar.h"
#include "views/RecordNavigator.h"
#include "views/SqlEditor.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds the window's menu, panes and toolbar and connects their signals to the handlers.
// buildLayout() drives the construction: the menu first, then the panes, and the toolbar last
// because it fills Panel3. The small helpers create buttons and menu items and give them object
// names. Ownership lies with the Qt parents, so the window's members are plain pointers.
// connectHandlers() needs all of these controls in place and finishes with the editor's own
// commands.
template <class Widget> Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A flat speed button of the toolbar; its hint is its tool tip.
QToolButton* speedButton(QWidget* parent, const char* name, const char* picture, const char* hint)
{
    auto* button = named(new QToolButton(parent), name);
    button->setAutoRaise(true);
    button->setFixedSize(23, 22);
    button->setIconSize(QSize(16, 16));
    // A click leaves the keyboard focus where it was, so typing in the editor goes on after using
    // the toolbar.
    button->setFocusPolicy(Qt::NoFocus);
    // Picture and hint may be null: sb_prev, sb_next and sb_stop get theirs from a default action
    // instead.
    if (picture)
        button->setIcon(icons::picture(picture));
    if (hint)
        button->setToolTip(QString::fromUtf8(hint));
    return button;
}

// The menu owns the new action, and items appear in the order of the calls. Without a key the
// sequence is empty, which means no shortcut.
QAction* menuItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& key = {})
{
    auto* action = named(menu->addAction(QString::fromUtf8(caption)), name);
    action->setShortcut(key);
    return action;
}

// Qt represents a separator as an action too, so it can carry an object name like the items around
// it.
QAction* separator(QMenu* menu, const char* name)
{
    return named(menu->addSeparator(), name);
}

} // namespace

void Tf_sql::buildLayout()
{
    setObjectName(QStringLiteral("f_sql"));
    // The height of 479 is used again for the first split between the panes further down.
    resize(708, 479);
    // The menu bar measures no text while it is built, so it comes first, while the font
    // configuration may still be read at program start; everything after it measures text.
    buildMenu();
    platform::finishReadingFontConfiguration();

    Panel1 = named(new QWidget(this), "Panel1");
    setCentralWidget(Panel1);
    auto* panel1Layout = new QVBoxLayout(Panel1);
    panel1Layout->setContentsMargins(0, 0, 0, 0);

    // A widget created with the splitter as its parent is inserted into it at once, so the order
    // of creation sets the indexes: Panel2 becomes 0 and Panel4 becomes 1. The stretch factors and
    // sizes below rely on that.
    RxSplitter1 = named(new QSplitter(Qt::Vertical, Panel1), "RxSplitter1");
    RxSplitter1->setHandleWidth(5);
    // Together with the minimum heights of both panes this keeps a drag of the handle from folding
    // one of them away.
    RxSplitter1->setChildrenCollapsible(false);
    panel1Layout->addWidget(RxSplitter1);

    // Panel2: the toolbar and the editor; its height is what the splitter moves.
    Panel2 = named(new QFrame(RxSplitter1), "Panel2");
    Panel2->setMinimumHeight(kSplitterLimit);
    auto* panel2Layout = new QVBoxLayout(Panel2);
    panel2Layout->setContentsMargins(3, 3, 3, 3);
    panel2Layout->setSpacing(0);
    Panel3 = named(new QWidget(Panel2), "Panel3");
    panel2Layout->addWidget(Panel3);
    PlusMemo1 = named(new views::SqlEditor(Panel2), "PlusMemo1");
    // The stretch of 1 gives the editor all the height that the toolbar above and the find bar
    // below leave over.
    panel2Layout->addWidget(PlusMemo1, 1);
    // The find bar takes a reference to the editor, so PlusMemo1 has to be created before it.
    FindBar1 = named(new views::FindBar(*PlusMemo1, Panel2), "FindBar1");
    panel2Layout->addWidget(FindBar1);

    // Panel4: the Grid and Result tabs.
    Panel4 = named(new QFrame(RxSplitter1), "Panel4");
    Panel4->setMinimumHeight(kSplitterLimit);
    auto* panel4Layout = new QVBoxLayout(Panel4);
    panel4Layout->setContentsMargins(3, 3, 3, 3);
    PageControl1 = named(new QTabWidget(Panel4), "PageControl1");
    panel4Layout->addWidget(PageControl1);

    // Created without a parent; addTab() below hands the page to the tab widget, which owns it
    // from then on.
    TabSheet1 = named(new QWidget, "TabSheet1");
    auto* sheet1Layout = new QVBoxLayout(TabSheet1);
    sheet1Layout->setContentsMargins(0, 0, 0, 0);
    Panel5 = named(new QWidget(TabSheet1), "Panel5");
    sheet1Layout->addWidget(Panel5);
    auto* panel5Layout = new QVBoxLayout(Panel5);
    panel5Layout->setContentsMargins(0, 0, 0, 0);
    panel5Layout->setSpacing(0);
    Panel7 = named(new QWidget(Panel5), "Panel7");
    // The margins of 3 above and below leave 24 of these 30 for the navigator.
    Panel7->setFixedHeight(30);
    auto* panel7Layout = new QHBoxLayout(Panel7);
    panel7Layout->setContentsMargins(4, 3, 4, 3);
    DBNavigator1 = named(new views::RecordNavigator(dialogs_, Panel7), "DBNavigator1");
    panel7Layout->addWidget(DBNavigator1);
    panel7Layout->addStretch(1);
    panel5Layout->addWidget(Panel7);
    DBGrid1 = named(new views::DBGrid(dialogs_, Panel5), "DBGrid1");
    DBGrid1->setFrameShape(QFrame::NoFrame);
    panel5Layout->addWidget(DBGrid1, 1);
    // The Grid page must be added first: a run's showPage() switches by index, 0 for the grid and
    // 1 for the other page, so swapping the tabs would show the wrong one.
    PageControl1->addTab(TabSheet1, QStringLiteral("Grid"));

    TabSheet2 = named(new QWidget, "TabSheet2");
    auto* sheet2Layout = new QVBoxLayout(TabSheet2);
    sheet2Layout->setContentsMargins(0, 0, 0, 0);
    Memo1 = named(new QPlainTextEdit(TabSheet2), "Memo1");
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A bar that is always there keeps the text width the same, so the wrapped lines do not break
    // anew when the log outgrows the view.
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sheet2Layout->addWidget(Memo1);
    PageControl1->addTab(TabSheet2, QStringLiteral("Result"));
    PageControl1->setCurrentWidget(TabSheet1);

    // The editor pane keeps its height when the window grows; the tabs take the rest.
    RxSplitter1->setStretchFactor(0, 0);
    RxSplitter1->setStretchFactor(1, 1);
    // The 217 and the remaining 262 act as proportions: the splitter is lower than the window
    // because of the menu and status bars, and Qt fits the two values to the height it really has.
    RxSplitter1->setSizes({ 217, 479 - 217 });

    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    setStatusBar(StatusBar1);

    // Needs Panel3, which is still empty and without a layout up to here.
    buildToolbar();
}

void Tf_sql::buildToolbar()
{
    // Left to right at the places of a fixed toolbar: the spacings keep each control's x.
    auto* bar = new QHBoxLayout(Panel3);
    bar->setContentsMargins(8, 1, 0, 1);
    // With the layout's own spacing at zero, the gaps passed to add() are the only space between
    // the controls.
    bar->setSpacing(0);
    // The gap goes in front of the widget. It is a separate layout item, so it stays even when the
    // widget itself is hidden.
    const auto add = [bar](QWidget* widget, int gapBefore) {
        if (gapBefore > 0)
            bar->addSpacing(gapBefore);
        bar->addWidget(widget, 0, Qt::AlignVCenter);
    };

    sb_connect = speedButton(Panel3, "sb_connect", "connect", "Connect");
    sb_disconnect = speedButton(Panel3, "sb_disconnect", "disconnect", "Disconnect");
    sb_openddl = speedButton(Panel3, "sb_openddl", "openddl", "Load SQL file");
    sb_open = speedButton(Panel3, "sb_open", "query", "Execute sql query");
    sb_execute = speedButton(Panel3, "sb_execute", "execute", "Execute SQL command");
    sb_disconnect->setEnabled(false);

    cb_typ = named(new QComboBox(Panel3), "cb_typ");
    cb_typ->setMaxVisibleItems(20);
    cb_typ->setToolTip(QStringLiteral("Server type"));
    cb_datasources = named(new QComboBox(Panel3), "cb_datasources");
    cb_datasources->setMaxVisibleItems(20);
    e_database = named(new QLineEdit(Panel3), "e_database");
    e_database->setToolTip(QStringLiteral("server name"));

    sb_config = speedButton(Panel3, "sb_config", "config", "Config");
    // Hidden for most kinds; the buttons right of it keep their places.
    QSizePolicy keepPlace = sb_config->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    // sizePolicy() returns a copy, so the changed policy has to be set back to take effect.
    sb_config->setSizePolicy(keepPlace);
    sb_undo = speedButton(Panel3, "sb_undo", "undo", "Undo");
    sb_redo = speedButton(Panel3, "sb_redo", "redo", "Redo");
    sb_undo->setEnabled(false);
    sb_redo->setEnabled(false);

    a_Prev = named(new QAction(this), "a_Prev");
    a_Prev->setIcon(icons::picture("prev"));
    a_next = named(new QAction(this), "a_next");
    a_next->setIcon(icons::picture("next"));
    // The history enables them once it exists; an empty history has nothing to step to.
    a_Prev->setEnabled(false);
    a_next->setEnabled(false);
    sb_prev = speedButton(Panel3, "sb_prev", nullptr, nullptr);
    // The button takes icon, tool tip and enabled state from the action and triggers it on a
    // click. ActionList1Update() therefore only has to enable or disable the action, and the
    // button follows.
    sb_prev->setDefaultAction(a_Prev);
    sb_next = speedButton(Panel3, "sb_next", nullptr, nullptr);
    sb_next->setDefaultAction(a_next);
    sb_font = speedButton(Panel3, "sb_font", nullptr, nullptr);
    sb_font->hide();

    // Wide enough for the longest kind name in the font at hand.
    const int kindWidth
        = std::max(89, cb_typ->fontMetrics().horizontalAdvance(QStringLiteral("PostgreSQL")) + 36);
    // If the name measures 50, the sum is 86 and the minimum of 89 holds. If it measures 70, the
    // width becomes 106 and everything right of the box moves 17 further than the places noted
    // below.
    cb_typ->setFixedWidth(kindWidth);
    cb_datasources->setFixedWidth(161);
    e_database->setFixedWidth(161);

    // Each x is the one before plus that control's width and the next gap: 8 + 23 + 1 = 32, and
    // after the kind box 144 + 89 + 7 = 240. Changing one width or gap shifts all that follows.
    add(sb_connect, 0); // x 8
    add(sb_disconnect, 1); // x 32
    add(sb_openddl, 1); // x 56
    add(sb_open, 9); // x 88
    add(sb_execute, 1); // x 112
    add(cb_typ, 9); // x 144
    add(cb_datasources, 7); // x 240, the same place as e_database
    // The gap of 0 puts the field at 240 only while cb_datasources is hidden. With both visible it
    // would start at 401 and push the buttons after it 161 to the right.
    add(e_database, 0);
    add(sb_config, 7); // x 408
    add(sb_undo, 9); // x 440
    add(sb_redo, 1); // x 464
    add(sb_prev, 1); // x 488
    add(sb_next, 1); // x 512
    add(sb_font, 41); // x 576
    bar->addStretch(1);
    // At the right end, after the stretch; hidden until a transaction is open.
    l_transaction = named(new QLabel(QStringLiteral("Transaction open"), Panel3), "l_transaction");
    l_transaction->setContentsMargins(0, 0, 6, 0);
    l_transaction->hide();
    bar->addWidget(l_transaction, 0, Qt::AlignVCenter);
    // Where a run is, and its Stop; both hidden while nothing runs.
    l_progress = named(new QLabel(Panel3), "l_progress");
    l_progress->setContentsMargins(0, 0, 6, 0);
    l_progress->hide();
    bar->addWidget(l_progress, 0, Qt::AlignVCenter);
    a_stop = named(new QAction(QStringLiteral("Stop"), this), "a_stop");
    a_stop->setIcon(icons::picture("stop"));
    a_stop->setToolTip(QStringLiteral("Stop"));
    a_stop->setShortcut(QKeySequence(Qt::Key_Escape));
    // While the action is disabled its shortcut does not fire, so Escape stays free for other uses
    // when nothing runs.
    a_stop->setEnabled(false);
    // The action is in no menu. Adding it to the window lets Escape work whichever control of the
    // window has the focus, and does not depend on the button being visible.
    addAction(a_stop);
    sb_stop = speedButton(Panel3, "sb_stop", nullptr, nullptr);
    sb_stop->setDefaultAction(a_stop);
    sb_stop->hide();
    bar->addWidget(sb_stop, 0, Qt::AlignVCenter);
    // The 2 added covers the layout's margins of 1 above and below. A tallest hint of 28 gives a
    // height of 30; hints below 24 give 26, which still holds the buttons of 22.
    Panel3->setFixedHeight(
        std::max({ 24, cb_typ->sizeHint().height(), e_database->sizeHint().height() }) + 2);
    // A narrow window clips the toolbar at its right end instead of refusing to get narrower.
    Panel3->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void Tf_sql::buildMenu()
{
    // menuBar() creates the bar on its first call, and the window owns it.
    MainMenu1 = named(menuBar(), "MainMenu1");

    Action1 = named(MainMenu1->addMenu(QStringLiteral("Action")), "Action1");
    m_connect = menuItem(Action1, "m_connect", "Connect");
    m_disconnect = menuItem(Action1, "m_disconnect", "Disconnect");
    N2 = separator(Action1, "N2");
    m_open = menuItem(Action1, "m_open", "Execute SQL query", QKeySequence(Qt::Key_F9));
    m_execute = menuItem(Action1, "m_execute", "Execute SQL command", QKeySequence(Qt::CTRL | Qt::Key_F9));
    a_openstatement = menuItem(Action1, "a_openstatement", "Execute query at cursor", QKeySequence(Qt::CTRL | Qt::Key_Return));
    a_executestatement = menuItem(Action1, "a_executestatement", "Execute command at cursor",
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return));
    // The Enter key of the number pad as well.
    a_openstatement->setShortcuts({ a_openstatement->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Enter) });
    // setShortcuts() replaces the whole list, so the key given to menuItem() is repeated here. It
    // stays first because the menu shows the first one. Qt treats Return and the number pad's
    // Enter as different keys.
    a_executestatement->setShortcuts(
        { a_executestatement->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Enter) });
    m_runfile = menuItem(Action1, "m_runfile", "Run SQL file...");
    N1 = separator(Action1, "N1");
    Clearinput1 = menuItem(Action1, "Clearinput1", "Clear input", QKeySequence(Qt::CTRL | Qt::Key_I));
    Clearresult1 = menuItem(Action1, "Clearresult1", "Clear result", QKeySequence(Qt::CTRL | Qt::Key_R));
    // Hidden for good; they still follow the connected state.
    m_commit = menuItem(Action1, "m_commit", "Commit");
    m_starttransaction = menuItem(Action1, "m_starttransaction", "Start transaction");
    m_rollback = menuItem(Action1, "m_rollback", "Rollback");
    m_commit->setVisible(false);
    m_starttransaction->setVisible(false);
    m_rollback->setVisible(false);
    N4 = separator(Action1, "N4");
    m_save = menuItem(Action1, "m_save", "Save SQL file", QKeySequence(Qt::CTRL | Qt::Key_S));
    m_saveas = menuItem(Action1, "m_saveas", "Save SQL file as...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    N5 = separator(Action1, "N5");
    m_find = menuItem(Action1, "m_find", "Find...", QKeySequence(Qt::CTRL | Qt::Key_F));
    m_findnext = menuItem(Action1, "m_findnext", "Find next", QKeySequence(Qt::Key_F3));
    m_findprev = menuItem(Action1, "m_findprev", "Find previous", QKeySequence(Qt::SHIFT | Qt::Key_F3));
    m_replace = menuItem(Action1, "m_replace", "Replace...", QKeySequence(Qt::CTRL | Qt::Key_H));

    Options1 = named(MainMenu1->addMenu(QStringLiteral("Options")), "Options1");
    m_contafterr = menuItem(Options1, "m_contafterr", "Continue after error");
    m_sql2log = menuItem(Options1, "m_sql2log", "Report SQL into results");
    m_AutoCommit = menuItem(Options1, "m_AutoCommit", "Autocommit");
    m_pipeline = menuItem(Options1, "m_pipeline", "Pipeline scripts");
    // A click on a checkable action flips its state before triggered is sent, so the handlers
    // already find the new value.
    for (QAction* option : { m_contafterr, m_sql2log, m_AutoCommit, m_pipeline })
        option->setCheckable(true);
    N3 = separator(Options1, "N3");
    m_config = menuItem(Options1, "m_config", "Config");

    About1 = named(MainMenu1->addMenu(QStringLiteral("Help")), "About1");
    Help1 = menuItem(About1, "Help1", "Help", QKeySequence(Qt::Key_F1));
    About2 = menuItem(About1, "About2", "About");
}

// To be called once: a second call would connect everything again and run each handler twice per
// click. The history and Stop buttons are not found here because they trigger their default
// actions, which buildRunComponents() connects.
void Tf_sql::connectHandlers()
{
    connect(sb_connect, &QToolButton::clicked, this, &Tf_sql::sb_connectClick);
    connect(sb_disconnect, &QToolButton::clicked, this, &Tf_sql::sb_disconnectClick);
    connect(sb_openddl, &QToolButton::clicked, this, &Tf_sql::sb_openddlClick);
    connect(sb_open, &QToolButton::clicked, this, &Tf_sql::sb_openClick);
    connect(sb_execute, &QToolButton::clicked, this, &Tf_sql::sb_executeClick);
    // activated comes only from a choice by the user, so code may set the current kind without
    // starting cb_typChange().
    connect(cb_typ, &QComboBox::activated, this, &Tf_sql::cb_typChange);
    connect(sb_config, &QToolButton::clicked, this, &Tf_sql::sb_configClick);
    connect(sb_undo, &QToolButton::clicked, this, &Tf_sql::sb_undoClick);
    connect(sb_redo, &QToolButton::clicked, this, &Tf_sql::sb_redoClick);
    connect(sb_font, &QToolButton::clicked, this, &Tf_sql::sb_fontClick);
    connect(PlusMemo1, &views::SqlEditor::changed, this, &Tf_sql::PlusMemo1Change);
    // Passing the window as context ends the connection with it, so the lambda cannot run on a
    // destroyed window.
    connect(PlusMemo1, &views::SqlEditor::loadCut, this,
        [this](const QString& message) { platform::reportError(dialogs_, this, message); });

    // Toolbar buttons and menu items are separate senders with separate handlers; a change to one
    // way of starting a command does not reach the other by itself.
    connect(m_connect, &QAction::triggered, this, &Tf_sql::m_connectClick);
    connect(m_disconnect, &QAction::triggered, this, &Tf_sql::m_disconnectClick);
    connect(m_open, &QAction::triggered, this, &Tf_sql::m_openClick);
    connect(m_execute, &QAction::triggered, this, &Tf_sql::m_executeClick);
    connect(m_runfile, &QAction::triggered, this, &Tf_sql::m_runfileClick);
    connect(Clearinput1, &QAction::triggered, this, &Tf_sql::Clearinput1Click);
    connect(Clearresult1, &QAction::triggered, this, &Tf_sql::Clearresult1Click);
    connect(m_commit, &QAction::triggered, this, &Tf_sql::m_commitClick);
    connect(m_starttransaction, &QAction::triggered, this, &Tf_sql::m_starttransactionClick);
    connect(m_rollback, &QAction::triggered, this, &Tf_sql::m_rollbackClick);
    connect(m_contafterr, &QAction::triggered, this, &Tf_sql::m_contafterrClick);
    connect(m_sql2log, &QAction::triggered, this, &Tf_sql::m_sql2logClick);
    connect(m_AutoCommit, &QAction::triggered, this, &Tf_sql::m_AutoCommitClick);
    connect(m_pipeline, &QAction::triggered, this, &Tf_sql::m_pipelineClick);
    connect(m_config, &QAction::triggered, this, &Tf_sql::m_configClick);
    connect(Help1, &QAction::triggered, this, &Tf_sql::Help1Click);
    connect(About2, &QAction::triggered, this, &Tf_sql::About2Click);
    views::onDoubleClick(DBGrid1, [this] { DBGrid1DblClick(); });
    connectEditorCommands();
}
