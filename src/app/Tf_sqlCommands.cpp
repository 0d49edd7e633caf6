// Routing of the menu and toolbar handlers to their commands. A handler only calls its
// command. Commands whose work lives in another layer are empty here until that layer fills
// them in its own file; none of them pretends to do anything.
#include "app/Tf_sql.h"

#include "help/ApplicationHelp.h"
#include "help/HtmlHlp.h"
#include "help/Tf_about.h"
#include "platform/Dialogs.h"
#include "views/SqlEditor.h"
#include "views/Tf_SqlDetail.h"

#include <QToolButton>

void Tf_sql::sb_connectClick()
{
    Connect();
}

void Tf_sql::m_connectClick()
{
    Connect();
}

void Tf_sql::sb_disconnectClick()
{
    Disconnect();
}

void Tf_sql::m_disconnectClick()
{
    Disconnect();
}

void Tf_sql::sb_openClick()
{
    ExecuteQuery();
}

void Tf_sql::m_openClick()
{
    ExecuteQuery();
}

void Tf_sql::sb_executeClick()
{
    ExecuteCommand();
}

void Tf_sql::m_executeClick()
{
    ExecuteCommand();
}

void Tf_sql::m_runfileClick()
{
    RunSqlFile();
}

// --- The editor pane: its commands live with the editor.
void Tf_sql::sb_openddlClick()
{
    PlusMemo1->openFileCommand(dialogs_, this);
}

void Tf_sql::Clearinput1Click()
{
    PlusMemo1->clearInput();
}

void Tf_sql::sb_undoClick()
{
    PlusMemo1->undo();
}

void Tf_sql::sb_redoClick()
{
    PlusMemo1->redo();
}

void Tf_sql::sb_fontClick()
{
    PlusMemo1->fontCommand(dialogs_, this);
}

void Tf_sql::PlusMemo1Change()
{
    sb_undo->setEnabled(PlusMemo1->canUndo());
    sb_redo->setEnabled(PlusMemo1->canRedo());
}

// --- Help and About.
void Tf_sql::Help1Click()
{
    help::ApplicationHelpCommand(help::winhelp::Contents, 0);
}

void Tf_sql::About2Click()
{
    help::Tf_about f_about(this, dialogs_);
    dialogs_.exec(f_about);
}

void Tf_sql::DBGrid1DblClick()
{
    views::Tf_SqlDetail f_SqlDetail(this, DataSource1, dialogs_);
    dialogs_.exec(f_SqlDetail);
}
