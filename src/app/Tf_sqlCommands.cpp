// Routing of the menu and toolbar handlers to their commands. A handler only calls its
// command. Commands whose work lives in another layer are empty here until that layer fills
// them in its own file; none of them pretends to do anything.
#include "app/Tf_sql.h"

#include "help/ApplicationHelp.h"
#include "help/HtmlHlp.h"
#include "help/Tf_about.h"
#include "platform/Dialogs.h"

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

// --- Filled by the connection layer: opening and closing the connection of the current
// kind, and the kind-specific configuration button (ODBC administration, ADO string).
void Tf_sql::Connect() { }
void Tf_sql::Disconnect() { }
void Tf_sql::sb_configClick() { }

// --- Filled by the execution layer: query, command and script runs, and the hidden
// transaction items.
void Tf_sql::ExecuteQuery() { }
void Tf_sql::ExecuteCommand() { }
void Tf_sql::m_commitClick() { }
void Tf_sql::m_starttransactionClick() { }
void Tf_sql::m_rollbackClick() { }

// --- Filled by the editor pane: loading a file into the editor and emptying it.
void Tf_sql::sb_openddlClick() { }
void Tf_sql::Clearinput1Click() { }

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
