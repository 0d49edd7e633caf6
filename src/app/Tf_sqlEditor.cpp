// The editor's file and find commands of the window: saving the text to its file, the
// question about unsaved changes at closing, and the find bar.
#include "app/Tf_sql.h"

#include "views/FindBar.h"
#include "views/SqlEditor.h"
#include "views/SqlFile.h"

#include <QAction>

void Tf_sql::connectEditorCommands()
{
    SqlFile1 = new views::SqlFile(*PlusMemo1, dialogs_, this);
    SqlFile1->setObjectName(QStringLiteral("SqlFile1"));
    connect(m_save, &QAction::triggered, this, &Tf_sql::m_saveClick);
    connect(m_saveas, &QAction::triggered, this, &Tf_sql::m_saveasClick);
    connect(m_find, &QAction::triggered, this, &Tf_sql::m_findClick);
    connect(m_findnext, &QAction::triggered, this, &Tf_sql::m_findnextClick);
    connect(m_findprev, &QAction::triggered, this, &Tf_sql::m_findprevClick);
    connect(m_replace, &QAction::triggered, this, &Tf_sql::m_replaceClick);
}

void Tf_sql::m_saveClick()
{
    SqlFile1->save();
}

void Tf_sql::m_saveasClick()
{
    SqlFile1->saveAs();
}

void Tf_sql::EditorCloseQuery(bool& CanClose)
{
    CanClose = SqlFile1->closeQuery();
}

void Tf_sql::m_findClick()
{
    FindBar1->showFind();
}

void Tf_sql::m_findnextClick()
{
    FindBar1->findNext();
}

void Tf_sql::m_findprevClick()
{
    FindBar1->findPrevious();
}

void Tf_sql::m_replaceClick()
{
    FindBar1->showReplace();
}
