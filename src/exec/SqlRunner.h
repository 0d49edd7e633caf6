#pragma once

#include "exec/ScriptBytes.h"
#include "settings/ConnectionKind.h"

#include <functional>
#include <optional>
#include <string>

namespace db {
class DataSource;
}
namespace settings {
struct TConfig;
struct TConfigServer;
} // namespace settings

namespace exec {

class RunHost;
class RunTarget;
class ScriptStatements;
class StatementTarget;
class TScriptPars;
class TSqlHistory;

/// The hidden transaction items of the window's menu.
enum class TransactionItem { Commit, StartTransaction, Rollback };

/// Runs the editor's text as a query, as one command or as a script of statements, writes the
/// outcome into the results log, keeps the history, and reports failures, all through the
/// host; the window only supplies the text, the pair of the current kind and the settings.
/// Everything is synchronous. Failures that carry a message (platform::Error: the database's,
/// the splitter's) are handled as each run says; anything else passes through, with the
/// cursor restored. A failure that finds the session gone (RunTarget::sessionLost) ends any
/// run at once: its message into the log, the host's connectionLost, one error report; no
/// script error box and no roll back, since nothing more can run on that session.
class SqlRunner {
public:
    SqlRunner(TScriptPars& splitter, TSqlHistory& history, RunHost& host)
        : splitter_(splitter)
        , history_(history)
        , host_(host)
    {
    }

    /// Opens the text as a query on the target's dataset and points the data source at it.
    /// A failure shows the results log, writes the message there and reports it; the
    /// dataset stays closed and the history unchanged. On success the text goes into the
    /// history and "Ok" into the log.
    void executeQuery(const std::string& text, RunTarget& target, db::DataSource& dataSource,
        const settings::TConfig& config);

    /// With the kind's UseTerminator on, a script: the splitter cuts the text, and each
    /// statement is run in turn (COMMIT and ROLLBACK by the tool, the others inside a
    /// transaction of their own with AutoCommit), with the script error box, a roll back and
    /// the message after each failure, and the text added to the history at the end. Off:
    /// the whole text as one command.
    /// The Stop (RunHost::stopRequested) ends a script after the statement it hit, whatever
    /// "Continue after error" says: that statement's outcome as ever (a failure with its box,
    /// roll back and message), then stoppedAt() in the log; the history is not changed.
    /// The text is taken by value: a script run keeps this one copy of it (the splitter's, in
    /// which its statements lie), which then goes into the history.
    void executeCommand(
        std::string text, RunTarget& target, const settings::TConfig& config, settings::ConnectionKind kind);

    /// Runs a SQL file as the command run runs the editor's text, without loading it: with the
    /// kind's UseTerminator on, a script of the kind's rules cut from the file a part at a time
    /// as it runs (ScriptFile), each statement with its transaction rules, error box and roll
    /// back; off, the whole file as one command. The log gets "Run file NAME", for each failed
    /// statement its number, the line it begins in and the message (fileFailure), with Sql2Log
    /// each statement as a script writes it, and at the end the summary. Before anything runs
    /// the file is read once: an unclosed string or comment, or a file that cannot be read, is
    /// logged and reported and nothing runs; the Stop then ends it with kStoppedReading. A file
    /// that cannot be read further ends the run there, the statements that ran as they are. The
    /// Stop and the host's progress calls are a script's. The history is not changed.
    void executeFile(const std::string& name, const OpenScriptBytes& open, RunTarget& target,
        const settings::TConfig& config, settings::ConnectionKind kind);

    /// Commits, starts or rolls back a transaction on the target; a failure goes into the log
    /// and is reported.
    void transactionItem(TransactionItem item, RunTarget& target);

    /// Commits (commit true) or rolls back the target's open transaction before its connection
    /// closes: "Ok" or the message into the log, a failure reported. True when the
    /// transaction has ended, also on a lost session (the server undid it); false when the end
    /// failed on a session that lives, so the caller keeps the connection open.
    bool endTransaction(bool commit, RunTarget& target);

    /// A statement of a script: a tool statement, or executed with AutoCommit around it.
    static void runStatement(const std::string& statement, StatementTarget& target, bool autoCommit);
    /// Executes the prepared text, inside a transaction of its own with AutoCommit.
    static void execute(StatementTarget& target, bool autoCommit);

    /// The log's separator line before each reported text.
    static constexpr const char* kSeparator = "-----------------";
    static constexpr const char* kOk = "Ok";
    /// The first line of a file run, before the file's name.
    static constexpr const char* kRunFile = "Run file ";
    /// A file run that the Stop ended while the file was read before its run.
    static constexpr const char* kStoppedReading = "Stopped while the file was read: no statement ran.";
    /// A file run's line for its failed statement `statement` (1-based), which begins in line
    /// `line`: "Statement 3, line 12: message".
    static std::string fileFailure(std::size_t statement, std::size_t line, const std::string& message);
    /// The last line of a file run: "N statements, M failed, 12.3 s".
    static std::string summary(std::size_t statements, std::size_t failed, double seconds);
    /// After a failed script statement's message, when its roll back undid statements of the
    /// run that had logged "Ok".
    static constexpr const char* kRolledBack
        = "Rolled back: the statements since the transaction began are undone.";
    /// The log's line after the statement `statement` (1-based) of `count` that a script
    /// stopped at (the Stop): "Stopped at statement K of N."
    static std::string stoppedAt(std::size_t statement, std::size_t count);

private:
    using Failure = std::optional<std::string>;

    /// How a script's statements come and how the log tells of them.
    struct ScriptShape {
        ScriptStatements& statements;
        /// "Ok" after each statement that succeeds.
        bool logOk;
        /// Statement `index` failed with the message: what the log says of it.
        std::function<std::string(std::size_t index, const std::string& message)> failed;
        /// How many statements ran and how many of those failed, as the run goes.
        std::size_t ran = 0;
        std::size_t failures = 0;
        /// The Stop ended the run (stoppedAt is in the log).
        bool stopped = false;
    };

    Failure runScript(
        std::string& text, RunTarget& target, const settings::TConfig& config, bool removeComments);
    /// The statements of a script in turn, each with its transaction rules, its error box and
    /// roll back; the failure that ends the run, if one does.
    Failure runStatements(ScriptShape& shape, RunTarget& target, const settings::TConfig& config);
    Failure runSingleCommand(std::string& text, RunTarget& target, const settings::TConfig& config);
    Failure runFileScript(const std::string& name, const OpenScriptBytes& open, RunTarget& target,
        const settings::TConfig& config, const settings::TConfigServer& server);
    Failure runFileCommand(const std::string& name, const OpenScriptBytes& open, RunTarget& target,
        const settings::TConfig& config);
    void logText(const std::string& text, const settings::TConfig& config);
    /// A transaction call under the wait cursor: "Ok" (with logOk) or the failure's message
    /// into the log, and the failure reported.
    Failure onTransaction(RunTarget& target, bool logOk, const std::function<void()>& call);
    /// A failure's message into the log; when it found the session gone, the host says so.
    void logFailure(const std::string& message, RunTarget& target);

    TScriptPars& splitter_;
    TSqlHistory& history_;
    RunHost& host_;
};

} // namespace exec
