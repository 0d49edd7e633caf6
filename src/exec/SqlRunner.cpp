#include "exec/SqlRunner.h"

#include "db/DataSource.h"
#include "db/Dataset.h"
#include "exec/RunHost.h"
#include "exec/RunTarget.h"
#include "exec/ScriptFile.h"
#include "exec/ScriptPipeline.h"
#include "exec/ScriptStatements.h"
#include "exec/TScriptPars.h"
#include "exec/TSqlHistory.h"
#include "exec/ToolStatement.h"
#include "platform/Error.h"
#include "settings/TGlobal.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace exec {

namespace {

// The SQL-wait cursor for a run: on at the start; at the end, whatever way the run leaves,
// the cursor is restored and the window repaints. A failure is reported after this, so the
// error report never shows under the wait cursor.
class WaitScope {
public:
    explicit WaitScope(RunHost& host)
        : host_(host)
    {
        host_.beginWait();
    }
    ~WaitScope()
    {
        host_.endWait();
        host_.processEvents();
    }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

private:
    RunHost& host_;
};

} // namespace

void SqlRunner::logText(const std::string& text, const settings::TConfig& config)
{
    if (!config.Sql2Log)
        return;
    host_.addResultLine(kSeparator);
    host_.addResultLine(text);
}

void SqlRunner::executeQuery(
    const std::string& text, RunTarget& target, db::DataSource& dataSource, const settings::TConfig& config)
{
    Failure failure;
    host_.showPage(RunHost::Page::Grid);
    {
        WaitScope wait(host_);
        logText(text, config);
        host_.processEvents();
        try {
            db::Dataset& dataset = target.dataset();
            dataset.close();
            dataset.setSql(text);
            dataset.open();
            dataSource.setDataset(&dataset);
        } catch (const platform::Error& e) {
            failure = e.what();
            host_.showPage(RunHost::Page::Result);
            logFailure(*failure, target);
        }
        if (!failure) {
            history_.AddText(text);
            host_.addResultLine(kOk);
        }
    }
    if (failure)
        host_.reportError(*failure);
}

void SqlRunner::executeCommand(
    std::string text, RunTarget& target, const settings::TConfig& config, settings::ConnectionKind kind)
{
    const settings::TConfigServer& server = config.Servers.at(kind);
    Failure failure;
    host_.showPage(RunHost::Page::Result);
    {
        WaitScope wait(host_);
        host_.processEvents();
        splitter_.Terminator = server.Terminator;
        splitter_.SpacesRequired = server.SpacesRequired;
        failure = server.UseTerminator ? runScript(text, target, config, server.RemoveComments)
                                       : runSingleCommand(text, target, config);
    }
    if (failure)
        host_.reportError(*failure);
}

namespace {

// The editor's text as the splitter cut it.
class SplitStatements final : public ScriptStatements {
public:
    explicit SplitStatements(const TScriptPars& splitter)
        : splitter_(splitter)
    {
    }
    std::size_t count() const override { return splitter_.Count(); }
    std::string statement(std::size_t index) override { return splitter_.GetStatement(index); }

private:
    const TScriptPars& splitter_;
};

} // namespace

SqlRunner::Failure SqlRunner::runScript(
    std::string& text, RunTarget& target, const settings::TConfig& config, bool removeComments)
{
    // One copy of the text for the run: the splitter's, where its statements lie, handed on to
    // the history at the end. Only when comments are blanked in the splitter's text is the
    // text kept apart for the history. Whichever way the run ends, the splitter lets go of it.
    struct Release {
        TScriptPars& splitter;
        ~Release() { splitter.TakeScriptText(); }
    } release { splitter_ };
    if (removeComments)
        splitter_.SetScriptText(text);
    else
        splitter_.SetScriptText(std::move(text));
    splitter_.RemoveComments = removeComments;
    try {
        splitter_.Parse();
    } catch (const ParseError& e) {
        // Nothing of a script that cannot be cut runs; the window shows where it stops.
        if (e.position() != ParseError::npos)
            host_.scriptUncut(e.position());
        return e.what();
    }

    SplitStatements statements(splitter_);
    ScriptShape shape {
        .statements = statements,
        .logOk = true,
        .failed =
            [this](std::size_t index, const std::string& message) {
                const StatementList::Span place = splitter_.StatementSpan(index);
                host_.statementFailed(place.offset, place.length);
                return message;
            },
    };
    if (Failure failure = runStatements(shape, target, config))
        return failure;
    // A stopped script is no history entry.
    if (shape.stopped)
        return std::nullopt;
    history_.AddText(removeComments ? std::move(text) : splitter_.TakeScriptText());
    history_.MoveLast();
    return std::nullopt;
}

SqlRunner::Failure SqlRunner::runStatements(
    ScriptShape& shape, RunTarget& target, const settings::TConfig& config)
{
    // Statements of this run that logged "Ok" inside the transaction that is open now: a roll
    // back undoes them, and the log says so.
    std::size_t undoable = 0;
    ScriptStatements& statements = shape.statements;
    const std::size_t count = statements.count();
    // How far the run got, for the host, whichever way it ends.
    struct Tally {
        RunHost& host;
        const ScriptShape& shape;
        ~Tally() { host.scriptEnded(shape.ran, shape.failures); }
    } tally { host_, shape };
    // After the statement the Stop hit, the run ends; the line says where.
    const auto stopHere = [&](std::size_t i) {
        if (!host_.stopRequested())
            return false;
        shape.stopped = true;
        host_.addResultLine(stoppedAt(i + 1, count));
        return true;
    };
    ScriptPipeline pipeline(target, statements, config);
    for (std::size_t i = 0; i < count; ++i) {
        host_.statementStarted(i, count);
        statements.release(i);
        pipeline.sendAhead(i);
        std::string statement;
        try {
            statement = statements.statement(i);
        } catch (const platform::Error& e) {
            // A file that can no longer be read: what ran stays as it is.
            host_.addResultLine(e.what());
            return e.what();
        }
        logText(statement, config);
        shape.ran = i + 1;
        try {
            const bool openBefore = target.inTransaction();
            runStatement(statement, target, config.AutoCommit);
            if (shape.logOk)
                host_.addResultLine(kOk);
            undoable = target.inTransaction() ? undoable + (openBefore ? 1 : 0) : 0;
            if (stopHere(i))
                return std::nullopt;
        } catch (const platform::Error& e) {
            const std::string message = e.what();
            ++shape.failures;
            const std::string line = shape.failed(i, message);
            // Nothing more runs on a session that is gone, and nothing is left to roll back:
            // the run ends here, whatever "Continue after error" says, with one report.
            if (target.sessionLost()) {
                logFailure(line, target);
                stopHere(i);
                return message;
            }
            host_.scriptError(message);
            bool undone = false;
            // A roll back that fails ends the run with its own error, the first one unlogged.
            try {
                const bool open = target.inTransaction();
                if (target.asksWithoutChecking() || open) {
                    target.rollback();
                    undone = open && undoable > 0;
                }
            } catch (const platform::Error& second) {
                return second.what();
            }
            undoable = 0;
            logFailure(line, target);
            if (undone)
                host_.addResultLine(kRolledBack);
            const bool stopped = stopHere(i);
            // The session may have ended between the failure and its roll back.
            if (!config.ContAfterErr || target.sessionLost())
                return message;
            // Stopped with "Continue after error" on: the failure was handled as any, and the
            // user asked for the end; no report on top.
            if (stopped)
                return std::nullopt;
        }
    }
    return std::nullopt;
}

void SqlRunner::executeFile(const std::string& name, const OpenScriptBytes& open, RunTarget& target,
    const settings::TConfig& config, settings::ConnectionKind kind)
{
    const settings::TConfigServer& server = config.Servers.at(kind);
    Failure failure;
    host_.showPage(RunHost::Page::Result);
    {
        WaitScope wait(host_);
        host_.addResultLine(kRunFile + name);
        host_.processEvents();
        failure = server.UseTerminator ? runFileScript(name, open, target, config, server)
                                       : runFileCommand(name, open, target, config);
    }
    if (failure)
        host_.reportError(*failure);
}

SqlRunner::Failure SqlRunner::runFileScript(const std::string& name, const OpenScriptBytes& open,
    RunTarget& target, const settings::TConfig& config, const settings::TConfigServer& server)
{
    const auto start = std::chrono::steady_clock::now();
    ScriptFile file(name, open, server.Terminator, server.SpacesRequired, server.RemoveComments);
    struct Stopped { };
    try {
        // A large file takes a while: the window repaints and takes the Stop meanwhile.
        file.check([this] {
            host_.processEvents();
            if (host_.stopRequested())
                throw Stopped {};
        });
    } catch (const Stopped&) {
        host_.addResultLine(kStoppedReading);
        return std::nullopt;
    } catch (const platform::Error& e) {
        // Nothing of a file that cannot be read or cut runs.
        host_.addResultLine(e.what());
        return e.what();
    }
    ScriptShape shape {
        .statements = file,
        .logOk = config.Sql2Log,
        .failed
        = [&file](std::size_t index,
              const std::string& message) { return fileFailure(index + 1, file.line(index), message); },
    };
    const Failure failure = runStatements(shape, target, config);
    host_.addResultLine(summary(shape.ran, shape.failures,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()));
    return failure;
}

SqlRunner::Failure SqlRunner::runFileCommand(
    const std::string& name, const OpenScriptBytes& open, RunTarget& target, const settings::TConfig& config)
{
    const auto start = std::chrono::steady_clock::now();
    std::string text;
    try {
        text = readScriptFile(name, open);
    } catch (const platform::Error& e) {
        host_.addResultLine(e.what());
        return e.what();
    }
    logText(text, config);
    Failure failure;
    try {
        target.prepare(text);
        // As the single command run: no roll back after a failure.
        execute(target, config.AutoCommit);
        if (config.Sql2Log)
            host_.addResultLine(kOk);
    } catch (const platform::Error& e) {
        failure = e.what();
        logFailure(fileFailure(1, 1, e.what()), target);
    }
    host_.addResultLine(summary(
        1, failure ? 1 : 0, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()));
    return failure;
}

std::string SqlRunner::fileFailure(std::size_t statement, std::size_t line, const std::string& message)
{
    return "Statement " + std::to_string(statement) + ", line " + std::to_string(line) + ": " + message;
}

std::string SqlRunner::stoppedAt(std::size_t statement, std::size_t count)
{
    return "Stopped at statement " + std::to_string(statement) + " of " + std::to_string(count) + ".";
}

std::string SqlRunner::summary(std::size_t statements, std::size_t failed, double seconds)
{
    // Tenths of a second, written without the locale's decimal mark.
    const auto tenths = static_cast<long long>(std::llround(std::max(0.0, seconds) * 10));
    return std::to_string(statements) + (statements == 1 ? " statement, " : " statements, ")
        + std::to_string(failed) + " failed, " + std::to_string(tenths / 10) + "."
        + std::to_string(tenths % 10) + " s";
}

void SqlRunner::runStatement(const std::string& statement, StatementTarget& target, bool autoCommit)
{
    target.prepare(statement);
    switch (toolStatement(statement)) {
    case ToolStatement::Commit:
        if (target.asksWithoutChecking() || target.inTransaction())
            target.commit();
        break;
    case ToolStatement::Rollback:
        if (target.inTransaction())
            target.rollback();
        break;
    case ToolStatement::None:
        execute(target, autoCommit);
        break;
    }
}

void SqlRunner::execute(StatementTarget& target, bool autoCommit)
{
    if (autoCommit && !target.inTransaction())
        target.startTransaction();
    target.execute();
    if (autoCommit && target.inTransaction())
        target.commit();
}

SqlRunner::Failure SqlRunner::runSingleCommand(
    std::string& text, RunTarget& target, const settings::TConfig& config)
{
    logText(text, config);
    try {
        target.prepare(text);
        // No roll back here: a transaction that AutoCommit started stays open after a failure.
        execute(target, config.AutoCommit);
    } catch (const platform::Error& e) {
        logFailure(e.what(), target);
        return e.what();
    }
    history_.AddText(std::move(text));
    host_.addResultLine(kOk);
    return std::nullopt;
}

void SqlRunner::transactionItem(TransactionItem item, RunTarget& target)
{
    onTransaction(target, false, [&] {
        switch (item) {
        case TransactionItem::Commit:
            target.commit();
            break;
        case TransactionItem::StartTransaction:
            target.startTransaction();
            break;
        case TransactionItem::Rollback:
            target.rollback();
            break;
        }
    });
}

bool SqlRunner::endTransaction(bool commit, RunTarget& target)
{
    const Failure failure = onTransaction(target, true, [&] {
        if (commit)
            target.commit();
        else
            target.rollback();
    });
    // The server undid the transaction of a lost session: nothing is left to keep.
    return !failure || target.sessionLost();
}

SqlRunner::Failure SqlRunner::onTransaction(RunTarget& target, bool logOk, const std::function<void()>& call)
{
    Failure failure;
    {
        WaitScope wait(host_);
        try {
            call();
            if (logOk)
                host_.addResultLine(kOk);
        } catch (const platform::Error& e) {
            failure = e.what();
            logFailure(*failure, target);
        }
    }
    if (failure)
        host_.reportError(*failure);
    return failure;
}

void SqlRunner::logFailure(const std::string& message, RunTarget& target)
{
    host_.addResultLine(message);
    if (target.sessionLost())
        host_.connectionLost();
}

} // namespace exec
