#include "app/Tf_sql.h"

#include "app/ServerTextSecrets.h"
#include "db/Connection.h"
#include "exec/TScriptPars.h"
#include "exec/TSqlHistory.h"
#include "help/ApplicationHelp.h"
#include "help/HtmlHlp.h"
#include "odbc/OdbcError.h"
#include "odbc/OdbcLibraries.h"
#include "odbc/TOdbcEnv.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/FormStorage.h"
#include "settings/TGlobal.h"
#include "settings/Tf_config.h"
#include "views/SqlEditor.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <algorithm>

using settings::ConnectionKind;
using settings::GlobalSettings;

namespace {

const QString kCaptionFormat = QStringLiteral("Quarvel %1 - %2");

} // namespace

Tf_sql::Tf_sql(platform::Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent)
    , dialogs_(dialogs)
{
    buildLayout();
    buildConnections();
    buildRunComponents();
    buildResultViews();
    connectHandlers();

    // Inactive until FormCreate opens it.
    OdbcEnv1 = new odbc::TOdbcEnv(this);
    OdbcEnv1->setObjectName(QStringLiteral("OdbcEnv1"));

    FormStorage1
        = new platform::FormStorage(*this, GlobalSettings().store(), "desktop/forms/Main", dialogs_, this);
    FormStorage1->addStoredProp(
        "Panel2.Height", [this] { return Panel2->height(); },
        [this](int height) { setPanel2Height(height); });

    FormCreate();
}

Tf_sql::~Tf_sql()
{
    // What the connections still do as the window goes (a close), they do without its events.
    SDDatabase1->setCallWaiter(nullptr);
    ADODatabase1->setCallWaiter(nullptr);
    FormDestroy();
    FormStorage1->storeIfNotStored();
}

void Tf_sql::FormCreate()
{
    // 1. A library that does not load is a warning box, the installer library's first; the
    // program goes on without it.
    for (const std::string& warning : odbc::LoadOdbcLibraries())
        dialogs_.warning(this, QString::fromStdString(warning));
    // 2. The environment shows its diagnostic records as warning boxes as well.
    OdbcEnv1->setWarningSink(
        [this](const std::string& text) { dialogs_.warning(this, QString::fromStdString(text)); });
    try {
        OdbcEnv1->Open();
    } catch (const odbc::Error& error) {
        dialogs_.warning(this, QString::fromStdString(error.what()));
    }
    FillDataSources(); // 3
    // 4. The native connection's name, fixed for the run; SDQuery1 is bound to SDDatabase1
    // and ADODataSet1 to ADODatabase1 (5) since their construction.
    SDDatabase1->setDatabaseName(RandomDatabaseName().toStdString());
    SetConnectedState(false); // 6
    // 7. The kinds in kind order: an item's index is its kind. Filling selects item 0 without
    // a user change, so cb_typChange does not run.
    cb_typ->addItems(settings::connectionKindNameList());
    cb_typ->setCurrentIndex(0);
    SetKind(0); // 8
    History = std::make_unique<exec::TSqlHistory>(); // 9
    ScriptSplitter = std::make_unique<exec::TScriptPars>();
    // 10. The option check marks mirror the loaded flags.
    const auto& config = GlobalSettings().Config;
    m_contafterr->setChecked(config.ContAfterErr);
    m_sql2log->setChecked(config.Sql2Log);
    m_AutoCommit->setChecked(config.AutoCommit);
    m_pipeline->setChecked(config.Pipeline);
    help::LoadHtmlHelp(); // 11: without a help control help stays absent, silently
    // 12. Every help request of the application goes to HelpHook, F1 in an open menu as well.
    help::SetApplicationHelpHandler(&help::HelpHook);
    help::MenuHelpFilter::install(MainMenu1);
    help::SetHtmlHelpDialogs(&dialogs_);
    // 13.
    help::HelpFileName
        = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/quarvel.chm"));
}

void Tf_sql::FormDestroy()
{
    SwitchKind(); // 1: the server text typed last is kept for the current kind
    ScriptSplitter.reset(); // 2
    History.reset();
    OdbcEnv1->Close(); // 3
    odbc::UnloadOdbcLibraries(); // 4
    // Help windows outlive the main window; they no longer reach its dialogs.
    help::SetHtmlHelpDialogs(nullptr);
}

void Tf_sql::FillDataSources()
{
    QStringList names;
    for (const std::string& name : OdbcEnv1->DataSourceNames)
        names << QString::fromStdString(name);
    std::stable_sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    const QSignalBlocker quiet(cb_datasources);
    cb_datasources->clear();
    cb_datasources->addItems(names);
    cb_datasources->setCurrentIndex(-1);
}

void Tf_sql::SetConnectedState(bool Value)
{
    IsConnected = Value;
    for (QWidget* control :
        std::initializer_list<QWidget*> { sb_execute, sb_open, sb_disconnect, sb_openddl })
        control->setEnabled(Value);
    for (QAction* item : { m_open, m_execute, a_openstatement, a_executestatement, m_runfile, m_commit,
             m_starttransaction, m_rollback, m_disconnect })
        item->setEnabled(Value);
    for (QWidget* control :
        std::initializer_list<QWidget*> { cb_datasources, cb_typ, e_database, sb_config, sb_connect })
        control->setEnabled(!Value);
    m_connect->setEnabled(!Value);
    setWindowTitle(CaptionText());
    UpdateTransactionState();
}

void Tf_sql::UpdateTransactionState()
{
    l_transaction->setVisible(IsConnected && KindConnection().inTransaction());
}

QString Tf_sql::KindName() const
{
    return settings::connectionKindName(Kind);
}

QString Tf_sql::CaptionText() const
{
    // A password in a connection string never reaches the caption.
    const std::string shown
        = app::maskedServerText(app::kindAccess(Kind).secrets, DatabaseText().toStdString());
    return kCaptionFormat.arg(KindName(), QString::fromStdString(shown));
}

void Tf_sql::AddResultLine(const QString& Text)
{
    // The log holds whole lines, each ended by a line break; text the user typed at the end
    // without one is ended first, so the new line starts a line of its own.
    QString lines = Text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines += QLatin1Char('\n');
    QTextCursor cursor(Memo1->document());
    cursor.movePosition(QTextCursor::End);
    if (!Memo1->document()->lastBlock().text().isEmpty())
        lines.prepend(QLatin1Char('\n'));
    cursor.insertText(lines);
    Memo1->setTextCursor(cursor);
    Memo1->ensureCursorVisible();
}

QStringList Tf_sql::ResultLines() const
{
    QStringList lines = Memo1->toPlainText().split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void Tf_sql::Clearresult1Click()
{
    Memo1->clear();
}

void Tf_sql::m_contafterrClick()
{
    GlobalSettings().Config.ContAfterErr = m_contafterr->isChecked();
}

void Tf_sql::m_sql2logClick()
{
    GlobalSettings().Config.Sql2Log = m_sql2log->isChecked();
}

void Tf_sql::m_AutoCommitClick()
{
    GlobalSettings().Config.AutoCommit = m_AutoCommit->isChecked();
}

void Tf_sql::m_pipelineClick()
{
    GlobalSettings().Config.Pipeline = m_pipeline->isChecked();
}

void Tf_sql::m_configClick()
{
    Tf_config dialog(this, Kind, dialogs_);
    dialogs_.exec(dialog);
    applyScriptRules();
}

void Tf_sql::applyScriptRules()
{
    const settings::TConfigServer& server = GlobalSettings().Config.Servers.at(Kind);
    PlusMemo1->setScriptRules(
        { server.UseTerminator, server.Terminator, server.SpacesRequired, server.RemoveComments });
}

void Tf_sql::setPanel2Height(int height)
{
    const int total = RxSplitter1->height() - RxSplitter1->handleWidth();
    height = std::clamp(height, kSplitterLimit, std::max(kSplitterLimit, total - kSplitterLimit));
    RxSplitter1->setSizes({ height, std::max(kSplitterLimit, total - height) });
}

void Tf_sql::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormStorage1->restore();
    }
}

void Tf_sql::closeEvent(QCloseEvent* event)
{
    // A close that a Connect's message processing lets through does not run inside it.
    if (connectSecrets_) {
        event->ignore();
        return;
    }
    // Every question that may still keep the window open comes before the open transaction
    // is ended, so a Cancel at any of them leaves the work as it was.
    bool CanClose = true;
    FormCloseQuery(CanClose);
    if (CanClose)
        EditorCloseQuery(CanClose);
    if (CanClose && IsConnected)
        CanClose = EndOpenTransaction();
    if (!CanClose) {
        event->ignore();
        return;
    }
    FormStorage1->store();
    FormClose(event);
}

void Tf_sql::FormCloseQuery(bool& CanClose)
{
    if (!IsConnected)
        return;
    CanClose = dialogs_.confirm(this, QStringLiteral("Confirm"), QStringLiteral("Disconnect ?"))
        == platform::Answer::Yes;
}

void Tf_sql::FormClose(QCloseEvent* event)
{
    // The window is freed by its owner once the message loop has ended (main.cpp), so the
    // settings are saved after it is gone.
    event->accept();
}
