#pragma once

#include "settings/ConnectionKind.h"

#include <QMainWindow>
#include <array>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTableView;
class QToolButton;

namespace app {
class ConnectSecrets;
class RunWait;
} // namespace app

namespace db {
class Connection;
class DataSource;
class Dataset;
} // namespace db

namespace exec {
class SqlRunner;
class TScriptPars;
class TSqlHistory;
enum class TransactionItem;
} // namespace exec

namespace odbc {
class TOdbcEnv;
} // namespace odbc

namespace platform {
class Dialogs;
class FormStorage;
} // namespace platform

namespace views {
class DBGrid;
class FindBar;
class RecordNavigator;
class SentMark;
class SqlEditor;
class SqlFile;
} // namespace views

/// The main window: layout, toolbar, menu, the connected and disconnected states, the
/// caption, the results log, the server kinds and closing. It routes each command to the
/// class that does the work; every modal question goes through the dialogs seam given at
/// construction. GlobalSettings must exist while the window does.
///
/// Components carry their form names as object names and members. Handlers are the
/// component's name followed by the event; each only calls its command.
class Tf_sql : public QMainWindow {
    Q_OBJECT
public:
    explicit Tf_sql(platform::Dialogs& dialogs, QWidget* parent = nullptr);
    ~Tf_sql() override;

    /// The current server kind; 0 ("ODBC") at start. Set only by SetKind.
    settings::ConnectionKind Kind = 0;
    /// Cuts the editor's text into statements for a script run; created in FormCreate.
    std::unique_ptr<exec::TScriptPars> ScriptSplitter;
    /// True while a connection is open. Set only by SetConnectedState.
    bool IsConnected = false;
    /// The texts of the runs that reached their end; created in FormCreate.
    std::unique_ptr<exec::TSqlHistory> History;

    /// The one place that switches commands between the two states; sets the caption.
    void SetConnectedState(bool Value);
    /// Shows l_transaction exactly while connected with a transaction open; after every run,
    /// connect, disconnect and transaction item.
    void UpdateTransactionState();
    /// Before the connection closes (Disconnect, closing the window): with a transaction open,
    /// asks "A transaction is open. Commit it?" and commits (Yes) or rolls back (No), the
    /// outcome into the log. False when the connection is to stay: Cancel, or an end that
    /// failed while the session still lives. True at once when no transaction is open.
    bool EndOpenTransaction();
    QString KindName() const;
    /// "Quarvel <kind name> - <DatabaseText>".
    QString CaptionText() const;
    /// Kind 0: the selected data-source name (empty when none); other kinds: e_database.
    QString DatabaseText() const;
    /// Makes K the current kind and shows the controls it uses.
    void SetKind(settings::ConnectionKind K);
    /// Keeps e_database's text for the kind being left and shows the remembered text of the
    /// kind selected in cb_typ. The settings get the text without a password in it; the
    /// text as typed comes back within the run.
    void SwitchKind();
    /// The connection name of SDDatabase1: a random whole number from 0 to 1000000 as text.
    static QString RandomDatabaseName();
    /// True when S is empty after removing leading and trailing blanks and control characters.
    static bool IsBlank(const QString& S);
    /// Kind 0: the data-source administrator, then the list filled again and the data source
    /// chosen before chosen again (letter case ignored), else the first one.
    void ManageOdbcDataSources();
    /// Kind 1: e_database edited in the connection-string dialog.
    void EditAdoConnectionString();

    /// The connection and dataset pair of the current kind: ADODatabase1 and ADODataSet1 for
    /// "ADO", SDDatabase1 and SDQuery1 for every other kind.
    db::Connection& KindConnection() const;
    db::Dataset& KindDataset() const;

    /// Replaces the items of cb_datasources by OdbcEnv1's data-source names, sorted (letter case
    /// ignored) and with none selected.
    void FillDataSources();

    /// Appends Text as a new last line of the results log; line breaks inside Text start
    /// further lines, an empty Text appends an empty line.
    void AddResultLine(const QString& Text);
    /// The lines of the results log, as AddResultLine added them.
    QStringList ResultLines() const;

    /// The editor's whole text, the input of every run; SetEditorText replaces it.
    std::string EditorText() const;
    void SetEditorText(const std::string& text);

    // Commands of the window's menu and toolbar.
    void Connect();
    void Disconnect();
    void ExecuteQuery();
    void ExecuteCommand();
    /// The query run and the single-command run (never cut into statements) on a text of the
    /// editor's: the selection or the statement at the caret.
    void ExecuteQueryText(const std::string& text);
    void ExecuteSingleCommandText(const std::string& text);
    /// The file dialog of Load SQL file, then the chosen file run as a command run runs the
    /// editor's text (exec::SqlRunner::executeFile); the editor, its marks and the history stay
    /// as they are.
    void RunSqlFile();

    // Handlers.
    void sb_connectClick();
    void sb_disconnectClick();
    void sb_openddlClick();
    void sb_openClick();
    void sb_executeClick();
    void cb_typChange();
    void sb_configClick();
    void m_connectClick();
    void m_disconnectClick();
    void m_openClick();
    void m_executeClick();
    void m_runfileClick();
    void Clearinput1Click();
    void sb_undoClick();
    void sb_redoClick();
    void sb_fontClick();
    void PlusMemo1Change();
    void Clearresult1Click();
    void m_commitClick();
    void m_starttransactionClick();
    void m_rollbackClick();
    void m_contafterrClick();
    void m_sql2logClick();
    void m_AutoCommitClick();
    void m_pipelineClick();
    // The history actions of ActionList1: the update handlers run whenever the application
    // goes idle.
    void a_PrevUpdate();
    void a_PrevExecute();
    void a_nextUpdate();
    void a_nextExecute();
    void m_configClick();
    void Help1Click();
    void About2Click();
    void DBGrid1DblClick();
    /// The one place where a failure to read the shown result is reported (a fetch while the
    /// grid scrolls or a navigator moves, a refresh): its message into the results log, then
    /// the application's error report. Both datasets' fetchFailed come here, queued, so the
    /// box opens once the view that fetched is done.
    void DatasetFetchFailed(const std::string& Message);
    /// The one place that tells the user the session of the open connection is gone, right
    /// after the message of the failure that found it (a run's, a fetch's): one line in the
    /// results log, once until the next Connect, saying that Disconnect and Connect start a new
    /// one. The window stays connected until Disconnect.
    void ConnectionLost();
    /// The grid's "Save result as CSV...": the file through the dialogs seam (asking before it
    /// replaces one), then the whole result written to it, the rest read as it is written
    /// (db::writeCsv); the outcome in the results log, a failure also in the error report.
    void SaveResultAsCsv();
    // The editor's file and the find bar (Tf_sqlEditor.cpp).
    void m_saveClick();
    void m_saveasClick();
    void m_findClick();
    void m_findnextClick();
    void m_findprevClick();
    void m_replaceClick();
    // The statement at the caret (Tf_sqlEditor.cpp).
    void a_openstatementExecute();
    void a_executestatementExecute();

    // Layout.
    QWidget* Panel1;
    QFrame* Panel2;
    QWidget* Panel3;
    /// The SQL editor: wholeText() is the input of every run (lines joined with CR LF),
    /// replaceWholeText() puts a history entry back.
    views::SqlEditor* PlusMemo1;
    /// Find and replace, under the editor; hidden until Find or Replace.
    views::FindBar* FindBar1;
    QSplitter* RxSplitter1;
    QFrame* Panel4;
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* Panel5;
    QWidget* Panel7;
    views::RecordNavigator* DBNavigator1;
    views::DBGrid* DBGrid1;
    QWidget* TabSheet2;
    QPlainTextEdit* Memo1;
    QStatusBar* StatusBar1;

    // Toolbar (Panel3).
    QToolButton* sb_connect;
    QToolButton* sb_disconnect;
    QToolButton* sb_openddl;
    QToolButton* sb_open;
    QToolButton* sb_execute;
    QComboBox* cb_typ;
    QComboBox* cb_datasources;
    QLineEdit* e_database;
    QToolButton* sb_config;
    QToolButton* sb_undo;
    QToolButton* sb_redo;
    QToolButton* sb_prev;
    QToolButton* sb_next;
    QToolButton* sb_font;
    /// "Transaction open" at the right end while the open connection has a transaction open;
    /// hidden otherwise (UpdateTransactionState).
    QLabel* l_transaction;
    /// Where the run is (app::RunWait), right of l_transaction; hidden while unused.
    QLabel* l_progress;
    /// At the right end, on a_stop: shown only while a query, command, script, fetch or
    /// connect works.
    QToolButton* sb_stop;

    // Menu (MainMenu1).
    QMenuBar* MainMenu1;
    QMenu* Action1;
    QAction* m_connect;
    QAction* m_disconnect;
    QAction* N2;
    QAction* m_open;
    QAction* m_execute;
    /// The selection, or the statement at the caret, as a query or as one command.
    QAction* a_openstatement;
    QAction* a_executestatement;
    /// A SQL file run as a script without loading it into the editor.
    QAction* m_runfile;
    QAction* N1;
    QAction* Clearinput1;
    QAction* Clearresult1;
    QAction* m_commit;
    QAction* m_starttransaction;
    QAction* m_rollback;
    QAction* N4;
    QAction* m_save;
    QAction* m_saveas;
    QAction* N5;
    QAction* m_find;
    QAction* m_findnext;
    QAction* m_findprev;
    QAction* m_replace;
    QMenu* Options1;
    QAction* m_contafterr;
    QAction* m_sql2log;
    QAction* m_AutoCommit;
    QAction* m_pipeline;
    QAction* N3;
    QAction* m_config;
    QMenu* About1;
    QAction* Help1;
    QAction* About2;

    // ActionList1: the history actions, shown by sb_prev and sb_next.
    QAction* a_Prev;
    QAction* a_next;
    /// The Stop (sb_stop, the key Esc): stops the call in flight; enabled only while one
    /// works (app::RunWait).
    QAction* a_stop;

    /// The file of the editor's text and whether it changed since it was loaded or saved.
    views::SqlFile* SqlFile1;
    /// Marks for a moment the text a run at the caret sends.
    views::SentMark* SentMark1;

    platform::FormStorage* FormStorage1;
    /// The ODBC environment and its data-source list; active from FormCreate to FormDestroy.
    odbc::TOdbcEnv* OdbcEnv1;

    // The connection components: the native connection, switched to the kind's server type,
    // which asks for its login itself; and the connection-string connection of "ADO".
    db::Connection* SDDatabase1;
    db::Dataset* SDQuery1;
    db::Connection* ADODatabase1;
    db::Dataset* ADODataSet1;
    /// What the grid, its navigator and the detail window show: the dataset of the last query
    /// (SDQuery1 at the start).
    db::DataSource* DataSource1;

    /// Neither pane of RxSplitter1 gets smaller than this many pixels.
    static constexpr int kSplitterLimit = 50;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class WindowHost;

    void buildLayout();
    void buildToolbar();
    void buildMenu();
    void connectHandlers();
    void buildConnections();
    /// DataSource1 with the grid and navigator on it, the history actions and their update.
    void buildRunComponents();
    /// What the window does for the result views: the datasets' failures to read.
    void buildResultViews();
    /// SqlFile1, SentMark1 and the handlers of the file, find and caret items.
    void connectEditorCommands();
    /// The selection, or the statement at the caret as the kind's script rules cut the text,
    /// marked and run as a query or as one command.
    void runAtCaret(bool asCommand);
    void ActionList1Update();
    /// Runs a command of the execution layer with a runner on this window; a run of the
    /// editor's text (editorRun) shows its failures in the editor.
    template <class Run> void runGuarded(Run run, bool editorRun = true);
    void transactionItem(exec::TransactionItem item);
    /// Opens ADODatabase1 after its login; false when the login was cancelled.
    bool connectAdo();
    /// e_database's text, led by the driver chosen in the connection-string dialog when the
    /// text names neither a driver nor a data source.
    std::string adoConnectionString() const;
    /// What the settings keep of the current kind's server text as typed; the first time a
    /// text is kept out of them as a whole, the log says so.
    std::string storedServerText(const std::string& typed);
    /// Moves RxSplitter1 so that Panel2 gets the height, within the splitter's limits.
    void setPanel2Height(int height);
    /// Gives the editor the current kind's script rules (after a kind change and the Config
    /// dialog), so that it shows the text as a run cuts it.
    void applyScriptRules();

    void FormCreate();
    void FormCloseQuery(bool& CanClose);
    /// After FormCloseQuery allowed the close: unsaved changes to the text's file are saved,
    /// dropped or keep the window open, as the user answers.
    void EditorCloseQuery(bool& CanClose);
    void FormClose(QCloseEvent* event);
    void FormDestroy();

    platform::Dialogs& dialogs_;
    /// What the window does while a call of its connections waits; the connections share it.
    std::shared_ptr<app::RunWait> runWait_;
    bool shown_ = false;
    /// The results log says that the session of the open connection is gone.
    bool lostTold_ = false;
    /// The file the last result was saved to, where the next save's dialog opens.
    QString csvFile_;
    /// The file run last, where the next Run SQL file's dialog opens.
    QString runFile_;
    /// The driver chosen in the connection-string dialog, for the later ADO connects of this
    /// run; never stored.
    std::string adoDriver_;
    /// The server text of each kind as typed in this run, password included, where the
    /// settings hold it without the password.
    std::array<std::optional<std::string>, settings::kConnectionKindCount> typedServerTexts_;
    /// The log has said that the settings keep nothing of that text.
    std::array<bool, settings::kConnectionKindCount> withheldNoted_ {};
    /// The secrets of the Connect under way, which its messages hide; set only while a Connect
    /// runs, so that neither a second Connect nor a close that its message processing lets
    /// through runs inside it.
    app::ConnectSecrets* connectSecrets_ = nullptr;
};
