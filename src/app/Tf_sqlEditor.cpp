// The editor's commands of the window: saving the text to its file, the question about
// unsaved changes at closing, the find bar, and running the statement at the caret.
#include "app/Tf_sql.h"

#include "exec/StatementAtCaret.h"
#include "exec/TScriptPars.h"
#include "platform/ErrorReport.h"
#include "settings/TGlobal.h"
#include "views/FindBar.h"
#include "views/LineEnds.h"
#include "views/SentMark.h"
#include "views/SqlEditor.h"
#include "views/SqlFile.h"

#include <QAction>
#include <algorithm>

using Sci = QsciScintillaBase;

// Creates the file helper and the sent mark on PlusMemo1 and connects the editor's actions to
// short handlers that hand each command on. PlusMemo1 and the actions must therefore exist before
// it runs; connectHandlers() calls it last. Saving and closing go to SqlFile1, searching goes to
// FindBar1. The two caret commands meet in runAtCaret(), which picks the text, marks it in the
// editor and passes it to the window's query or command run.
void Tf_sql::connectEditorCommands()
{
    SqlFile1 = new views::SqlFile(*PlusMemo1, dialogs_, this);
    SqlFile1->setObjectName(QStringLiteral("SqlFile1"));
    SentMark1 = new views::SentMark(*PlusMemo1);
    SentMark1->setObjectName(QStringLiteral("SentMark1"));
    connect(m_save, &QAction::triggered, this, &Tf_sql::m_saveClick);
    connect(m_saveas, &QAction::triggered, this, &Tf_sql::m_saveasClick);
    connect(m_find, &QAction::triggered, this, &Tf_sql::m_findClick);
    connect(m_findnext, &QAction::triggered, this, &Tf_sql::m_findnextClick);
    connect(m_findprev, &QAction::triggered, this, &Tf_sql::m_findprevClick);
    connect(m_replace, &QAction::triggered, this, &Tf_sql::m_replaceClick);
    connect(a_openstatement, &QAction::triggered, this, &Tf_sql::a_openstatementExecute);
    connect(a_executestatement, &QAction::triggered, this, &Tf_sql::a_executestatementExecute);
}

void Tf_sql::m_saveClick()
{
    SqlFile1->save();
}

void Tf_sql::m_saveasClick()
{
    SqlFile1->saveAs();
}

// The answer overwrites whatever CanClose held, so a refusal from an earlier check has to be
// looked at before this call.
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

void Tf_sql::a_openstatementExecute()
{
    runAtCaret(false);
}

void Tf_sql::a_executestatementExecute()
{
    runAtCaret(true);
}

void Tf_sql::runAtCaret(bool asCommand)
{
    // Length and buffer pointer are read once below; text still being loaded afterwards would
    // leave both out of date.
    PlusMemo1->finishLoading();
    const long length = PlusMemo1->SendScintilla(Sci::SCI_GETLENGTH);
    // A view into Scintilla's own buffer, valid only until the text changes, so nothing may edit
    // the editor while it is in use.
    const std::string_view text(
        reinterpret_cast<const char*>(PlusMemo1->SendScintilla(Sci::SCI_GETCHARACTERPOINTER)),
        static_cast<std::size_t>(length));
    // Scintilla gives the smaller position first, whichever way the selection was dragged, and
    // counts in bytes.
    const auto start = static_cast<std::size_t>(PlusMemo1->SendScintilla(Sci::SCI_GETSELECTIONSTART));
    const auto end = static_cast<std::size_t>(PlusMemo1->SendScintilla(Sci::SCI_GETSELECTIONEND));
    std::optional<exec::CaretStatement> statement;
    if (end > start) {
        // A selection is sent as it stands, uncut: from 10 to 25 it gives offset 10 and length 15.
        statement = exec::CaretStatement { start, end - start, std::string(text.substr(start, end - start)) };
    } else {
        const settings::TConfigServer& rules = settings::GlobalSettings().Config.Servers.at(Kind);
        const auto caret = static_cast<std::size_t>(PlusMemo1->SendScintilla(Sci::SCI_GETCURRENTPOS));
        if (!rules.UseTerminator) {
            statement = exec::blockAtCaret(text, caret);
        } else {
            exec::TScriptPars splitter;
            // A local splitter takes the kind's rules, leaving the window's ScriptSplitter
            // untouched.
            splitter.Terminator = rules.Terminator;
            splitter.SpacesRequired = rules.SpacesRequired;
            splitter.RemoveComments = rules.RemoveComments;
            try {
                statement = exec::statementAtCaret(splitter, text, caret);
            } catch (const platform::Error& error) {
                // As a script run: a text the splitter cannot cut runs nothing.
                platform::reportError(dialogs_, this, std::string(error.what()));
                return;
            }
        }
    }
    // Blanks only (an empty editor, an empty statement) are nothing to send.
    if (!statement
        || std::all_of(statement->text.begin(), statement->text.end(),
            [](char c) { return static_cast<unsigned char>(c) <= 32; }))
        return;
    // The run sends its text with CR LF between the lines, as a run of the whole text does.
    const std::string sent = views::joinLinesCrLf(statement->text);
    // The mark uses editor offsets, not the length of sent: two lines "a" and "b" parted by LF
    // take 3 bytes here but 4 when sent.
    SentMark1->mark(static_cast<long>(statement->offset), static_cast<long>(statement->offset + statement->length));
    asCommand ? ExecuteSingleCommandText(sent) : ExecuteQueryText(sent);
    // Reached after a failed run too, since runGuarded() reports standard exceptions itself.
    SentMark1->fade();
}
