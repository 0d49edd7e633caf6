// Running SQL from the window: the query and command runs, Run SQL file and the hidden
// transaction items (the runs themselves are exec::SqlRunner's), the grid and its navigator on
// DataSource1, and the history buttons with their idle-time update.
#include "app/Tf_sql.h"

#include "app/RunWait.h"

#include "db/Connection.h"
#include "db/DataSource.h"
#include "db/Dataset.h"
#include "exec/RunHost.h"
#include "exec/RunTarget.h"
#include "exec/ScriptBytes.h"
#include "exec/SqlRunner.h"
#include "exec/TScriptPars.h"
#include "exec/TSqlHistory.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/WaitCursor.h"
#include "settings/TGlobal.h"
#include "views/CellText.h"
#include "views/DBGrid.h"
#include "views/RecordNavigator.h"
#include "views/SqlEditor.h"
#include "views/SqlFile.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTabWidget>
#include <exception>
#include <utility>

using settings::GlobalSettings;

/// The window as a run sees it. The log lines of a run are gathered and written in one go
/// at the run's own repaint points, before a box opens and at the end, so a script of many
/// statements costs one insertion into the log, not one per line (the window repaints while
/// calls wait too, and l_progress tells where the run is meanwhile); no input but the Stop is
/// taken while a run works.
class Tf_sql::WindowHost final : public exec::RunHost {
public:
    /// A run of the editor's text clears the marks of the one before.
    WindowHost(Tf_sql& window, bool editorRun)
        : window_(window)
        , wait_(*window.runWait_)
    {
        if (editorRun)
            window_.PlusMemo1->faultMarks().clear();
    }
    ~WindowHost() override { flush(); }
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    void showPage(Page page) override { window_.PageControl1->setCurrentIndex(page == Page::Grid ? 0 : 1); }
    void beginWait() override { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    void endWait() override
    {
        flush();
        QGuiApplication::restoreOverrideCursor();
    }
    void addResultLine(const std::string& line) override
    {
        // One text for all the lines, not an object per line: a script of a million
        // statements gathers a million lines.
        if (pending_)
            lines_ += QLatin1Char('\n');
        lines_ += views::bytesText(line);
        pending_ = true;
    }
    void processEvents() override
    {
        flush();
        // Repaints, layout and the Stop only: other input is refused.
        wait_.letEventsThrough();
    }
    void scriptError(const std::string& message) override
    {
        flush();
        // The box waits for the user: the arrow over it, the wait cursor again once it closes.
        const platform::ArrowCursor arrow;
        window_.dialogs_.scriptError(&window_, views::bytesText(message));
    }
    // Where a script failed, shown in the editor (the run's text is the editor's).
    void statementFailed(std::size_t offset, std::size_t length) override
    {
        window_.PlusMemo1->faultMarks().statementFailed(offset, length);
    }
    void scriptUncut(std::size_t offset) override { window_.PlusMemo1->faultMarks().unclosedAt(offset); }
    void reportError(const std::string& message) override
    {
        flush();
        // The run's work is over; its report needs no Stop.
        wait_.hideStop();
        platform::reportError(window_.dialogs_, &window_, message);
    }
    void connectionLost() override
    {
        flush();
        window_.ConnectionLost();
    }
    void statementStarted(std::size_t index, std::size_t count) override
    {
        wait_.statementStarted(index, count);
    }
    void scriptEnded(std::size_t ran, std::size_t failed) override { wait_.scriptEnded(ran, failed); }
    bool stopRequested() override { return wait_.stopped(); }

private:
    void flush()
    {
        if (!pending_)
            return;
        pending_ = false;
        window_.AddResultLine(std::exchange(lines_, QString()));
    }

    Tf_sql& window_;
    app::RunWait& wait_;
    QString lines_;
    bool pending_ = false; // lines_ holds lines (the last of them may be empty)
};

void Tf_sql::buildRunComponents()
{
    DataSource1 = new db::DataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->setDataset(SDQuery1);
    DBGrid1->setDataSource(DataSource1);
    DBNavigator1->setDataSource(DataSource1);

    runWait_ = std::make_shared<app::RunWait>(*a_stop, *sb_stop, *l_progress);
    SDDatabase1->setCallWaiter(runWait_);
    ADODatabase1->setCallWaiter(runWait_);
    connect(a_stop, &QAction::triggered, this, [this] { runWait_->stop(); });
    for (db::Dataset* dataset : { SDQuery1, ADODataSet1 })
        connect(dataset, &db::Dataset::rowsFetched, this,
            [this, dataset](std::size_t, std::size_t) { runWait_->rowsRead(dataset->rowCount()); });

    connect(a_Prev, &QAction::triggered, this, &Tf_sql::a_PrevExecute);
    connect(a_next, &QAction::triggered, this, &Tf_sql::a_nextExecute);
    // The action list's idle-time update: whenever the event loop is about to wait for more.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
        &Tf_sql::ActionList1Update);
}

void Tf_sql::ActionList1Update()
{
    // The loop may still run while the window is taken down (a box of the form storage).
    if (!History)
        return;
    a_PrevUpdate();
    a_nextUpdate();
}

template <class Run> void Tf_sql::runGuarded(Run run, bool editorRun)
{
    // The runner handles every failure with a message; anything else is reported here, since
    // no exception may leave a handler.
    try {
        const app::RunWait::Scope busy(*runWait_);
        WindowHost host(*this, editorRun);
        exec::SqlRunner runner(*ScriptSplitter, *History, host);
        run(runner);
    } catch (const std::exception& e) {
        platform::reportError(dialogs_, this, std::string(e.what()));
    }
    UpdateTransactionState();
}

void Tf_sql::ExecuteQuery()
{
    ExecuteQueryText(EditorText());
}

void Tf_sql::ExecuteQueryText(const std::string& text)
{
    runGuarded([this, &text](exec::SqlRunner& runner) {
        exec::DatabaseTarget target(KindConnection(), KindDataset());
        runner.executeQuery(text, target, *DataSource1, GlobalSettings().Config);
    });
}

void Tf_sql::ExecuteCommand()
{
    runGuarded([this](exec::SqlRunner& runner) {
        exec::DatabaseTarget target(KindConnection(), KindDataset());
        runner.executeCommand(EditorText(), target, GlobalSettings().Config, Kind);
    });
}

void Tf_sql::ExecuteSingleCommandText(const std::string& text)
{
    runGuarded([this, &text](exec::SqlRunner& runner) {
        exec::DatabaseTarget target(KindConnection(), KindDataset());
        // The command run with the kind's terminator off: the text goes as one command.
        settings::TConfig config = GlobalSettings().Config;
        config.Servers.at(Kind).UseTerminator = false;
        runner.executeCommand(text, target, config, Kind);
    });
}

void Tf_sql::RunSqlFile()
{
    const std::optional<QString> path = dialogs_.openFile(this, views::sqlFileRequest(runFile_));
    if (!path)
        return;
    runFile_ = *path;
    runGuarded(
        [this, &path](exec::SqlRunner& runner) {
            exec::DatabaseTarget target(KindConnection(), KindDataset());
            runner.executeFile(QDir::toNativeSeparators(*path).toStdString(),
                exec::openScriptFile(QFile::encodeName(*path).toStdString()), target, GlobalSettings().Config,
                Kind);
        },
        false);
}

void Tf_sql::transactionItem(exec::TransactionItem item)
{
    // The hidden items act on the native connection whatever the kind.
    runGuarded([this, item](exec::SqlRunner& runner) {
        exec::DatabaseTarget target(*SDDatabase1, *SDQuery1);
        runner.transactionItem(item, target);
    });
}

bool Tf_sql::EndOpenTransaction()
{
    if (!KindConnection().inTransaction())
        return true;
    const platform::Answer answer = dialogs_.confirm(
        this, QStringLiteral("Confirm"), QStringLiteral("A transaction is open. Commit it?"));
    if (answer == platform::Answer::Cancel)
        return false;
    bool ended = false;
    runGuarded([&](exec::SqlRunner& runner) {
        exec::DatabaseTarget target(KindConnection(), KindDataset());
        ended = runner.endTransaction(answer == platform::Answer::Yes, target);
    });
    return ended;
}

void Tf_sql::m_commitClick()
{
    transactionItem(exec::TransactionItem::Commit);
}

void Tf_sql::m_starttransactionClick()
{
    transactionItem(exec::TransactionItem::StartTransaction);
}

void Tf_sql::m_rollbackClick()
{
    transactionItem(exec::TransactionItem::Rollback);
}

void Tf_sql::a_PrevUpdate()
{
    a_Prev->setEnabled(!History->IsFirst());
}

void Tf_sql::a_PrevExecute()
{
    if (!History || History->IsFirst())
        return;
    History->KeepDraft(EditorText());
    History->MovePrior();
    SetEditorText(History->CurrentText());
}

void Tf_sql::a_nextUpdate()
{
    a_next->setEnabled(!History->IsLast() || History->CanRestoreDraft());
}

void Tf_sql::a_nextExecute()
{
    if (!History)
        return;
    if (History->IsLast()) {
        // From the last entry on to the text that was being typed.
        if (History->CanRestoreDraft())
            SetEditorText(History->RestoreDraft());
        return;
    }
    History->KeepDraft(EditorText());
    History->MoveNext();
    SetEditorText(History->CurrentText());
}

std::string Tf_sql::EditorText() const
{
    return PlusMemo1->wholeText();
}

void Tf_sql::SetEditorText(const std::string& text)
{
    PlusMemo1->replaceWholeText(text);
}
