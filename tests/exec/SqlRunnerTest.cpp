// Query, command and script runs on real servers: what reaches the database (read back on a
// connection of its own), the results log, the error box and report, the history, and the
// transaction calls the tool makes.
#include "RunFixture.h"

#include "db/DataSource.h"
#include "exec/SqlRunner.h"
#include "exec/TScriptPars.h"
#include "exec/TSqlHistory.h"
#include "settings/TGlobal.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

using runtest::Engine;
using runtest::kEngines;

// The server settings slot that the tests fill in and also pass to executeCommand. The two must
// agree, because the runner would otherwise read a terminator that no test has set. It stays the
// same whichever engine runs.
constexpr settings::ConnectionKind kKind = 8;

// Everything a run needs besides the server: settings, splitter, history and the host.
struct Bench {
    // Members are built in this order, so the runner comes last: it works on the splitter, history
    // and host above it, and the tests look into those three after a run.
    settings::TConfig config;
    exec::TScriptPars splitter;
    exec::TSqlHistory history;
    runtest::RecordingHost host;
    exec::SqlRunner runner { splitter, history, host };

    Bench()
    {
        // Defaults for a script run: split at ";" and go on after a failure. Tests that need a
        // single command turn UseTerminator off, and the script table overrides the rest case by
        // case.
        config.Servers[kKind].Terminator = ";";
        config.Servers[kKind].UseTerminator = true;
        config.ContAfterErr = true;
    }
};

// A server's own message stands as "*" in an expected log.
constexpr const char* kAny = "*";

// One script and everything its run must leave behind. The cases use designated initializers,
// which must follow the order of declaration, so a new field has to be placed where the existing
// cases still compile. A field left out of a case keeps the default given here.
struct ScriptCase {
    const char* name;
    const char* script; // "$T" is the test's table
    // With this on, the tool starts and commits a transaction around each statement. With it off,
    // it makes a call only for the script's own commit or rollback, or after a failure.
    bool autoCommit = false;
    // False stops the run at the first failed statement, which then also goes to the report and
    // keeps the script out of the history.
    bool contAfterErr = true;
    // True logs a separator and the statement's text ahead of each outcome, so one successful
    // statement gives three lines instead of one.
    bool sql2log = false;
    std::string terminator = ";";
    /// COMMIT or the roll back after a failure is done only when a transaction is open.
    bool needsCheckedCommitAndRollBack = false;
    /// The engines (their names start so) whose SQL does not take the script as written.
    const char* notOn = nullptr;
    // Compared as a whole vector, so the order counts as well as the values. The default means
    // that nothing may be committed.
    std::vector<int> rows = {}; // committed afterwards
    std::vector<std::string> log = {}; // "$T" is the table, "*" a server's message
    // Only calls made through the target are listed. A BEGIN in the script goes to the server as
    // text and leaves no entry here.
    std::vector<std::string> calls = {}; // the tool's transaction calls
    // In the table this is false exactly where a report is expected: a run that ends with an error
    // does not add its script.
    bool historyAdded = true;
    std::string report = {}; // the error report's message, "*" the last one logged; empty: none
};

// GoogleTest finds this by argument lookup and prints the case's name in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const ScriptCase& c, std::ostream* out)
{
    *out << c.name;
}

const char* const kSep = exec::SqlRunner::kSeparator;
// Expected right after the server's message when the roll back undid earlier work of the same
// transaction. BEGIN, INSERT 1, INSERT 1 logs it because the first row is lost; BEGIN followed at
// once by a failing INSERT does not.
const char* const kRolledBack = exec::SqlRunner::kRolledBack;

// Inserting 1 a second time is the usual way to make a statement fail here. In the first case the
// statements insert 1, 1 and 2: the first is committed, the second is rolled back, the third is
// committed. That gives the rows 1 and 2, three log lines and three start-and-end pairs of calls.
const ScriptCase kScriptCases[] = {
    {
        .name = "AutoCommitOnCommitsEachAndRollsBackTheFailedOne",
        .script = "INSERT INTO $T VALUES (1);\r\nINSERT INTO $T VALUES (1);\r\nINSERT INTO $T VALUES (2)",
        .autoCommit = true,
        .rows = { 1, 2 },
        .log = { "Ok", kAny, "Ok" },
        .calls = { "start", "commit", "start", "rollback", "start", "commit" },
    },
    {
        .name = "AutoCommitOffToolCommitsAndRollsBackTheScriptsTransactions",
        .script = "BEGIN;\nINSERT INTO $T VALUES (1);\n  commit  ;\nBEGIN;\nINSERT INTO $T VALUES (2);\n"
                  "Rollback;\nINSERT INTO $T VALUES (3)",
        .rows = { 1, 3 },
        .log = { "Ok", "Ok", "Ok", "Ok", "Ok", "Ok", "Ok" },
        .calls = { "commit", "rollback" },
    },
    {
        .name = "AutoCommitOffCommitAndRollbackWithoutTransactionDoNothing",
        .script = "INSERT INTO $T VALUES (1);\nCOMMIT;\nROLLBACK",
        .needsCheckedCommitAndRollBack = true,
        .rows = { 1 },
        .log = { "Ok", "Ok", "Ok" },
        .calls = {},
    },
    {
        .name = "AutoCommitOnTrailingCommitFindsNothingOpenAndIsOk",
        .script = "INSERT INTO $T VALUES (1);\nCOMMIT",
        .autoCommit = true,
        .needsCheckedCommitAndRollBack = true,
        .rows = { 1 },
        .log = { "Ok", "Ok" },
        .calls = { "start", "commit" },
    },
    {
        .name = "ScriptsOwnBeginAndCommitKeepTheRows",
        .script = "BEGIN;\nINSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (2);\nCOMMIT",
        .rows = { 1, 2 },
        .log = { "Ok", "Ok", "Ok", "Ok" },
        .calls = { "commit" },
    },
    {
        .name = "ScriptsOwnBeginUnderAutoCommitIsCommittedAtOnce",
        .script = "BEGIN;\nINSERT INTO $T VALUES (1);\nROLLBACK",
        .autoCommit = true,
        .notOn = "Sqlite", // SQLite refuses a BEGIN inside the tool's transaction
        .rows = { 1 },
        .log = { "Ok", "Ok", "Ok" },
        .calls = { "start", "commit", "start", "commit" },
    },
    {
        .name = "CommitWorkIsSentToTheServer",
        .script = "BEGIN;\nINSERT INTO $T VALUES (1);\nCOMMIT WORK",
        .notOn = "Sqlite", // SQLite has no COMMIT WORK
        .rows = { 1 },
        .log = { "Ok", "Ok", "Ok" },
        .calls = {},
    },
    {
        .name = "ContinueAfterErrorOffStopsAtTheFailure",
        .script = "INSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (2)",
        .contAfterErr = false,
        .needsCheckedCommitAndRollBack = true,
        .rows = { 1 },
        .log = { "Ok", kAny },
        .calls = {},
        .historyAdded = false,
        .report = kAny,
    },
    {
        .name = "FailureInsideTheScriptsTransactionRollsItBack",
        .script = "BEGIN;\nINSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (2)",
        .rows = { 2 },
        .log = { "Ok", "Ok", kAny, kRolledBack, "Ok" },
        .calls = { "rollback" },
    },
    {
        .name = "RollBackAfterAFailureSaysWhatItUndid",
        .script = "BEGIN;\nINSERT INTO $T VALUES (1);\nINSERT INTO quarvel_no_such_table VALUES (1);\n"
                  "INSERT INTO $T VALUES (2);\nCOMMIT",
        .needsCheckedCommitAndRollBack = true,
        .rows = { 2 },
        .log = { "Ok", "Ok", kAny, kRolledBack, "Ok", "Ok" },
        .calls = { "rollback" },
    },
    {
        .name = "RollBackLineComesBeforeTheReportWhenTheRunStops",
        .script = "BEGIN;\nINSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (2)",
        .contAfterErr = false,
        .rows = {},
        .log = { "Ok", "Ok", kAny, kRolledBack },
        .calls = { "rollback" },
        .historyAdded = false,
        .report = kAny,
    },
    {
        .name = "RollBackOfTheFirstStatementInATransactionUndoesNothingEarlier",
        .script = "BEGIN;\nINSERT INTO quarvel_no_such_table VALUES (1);\nINSERT INTO $T VALUES (2)",
        .rows = { 2 },
        .log = { "Ok", kAny, "Ok" },
        .calls = { "rollback" },
    },
    {
        .name = "ReportSqlIntoResultsWritesEachStatementBeforeItsOutcome",
        .script = "INSERT INTO $T VALUES (1);\r\nINSERT INTO $T VALUES (1);\r\nINSERT INTO $T\r\nVALUES (2)",
        .sql2log = true,
        .needsCheckedCommitAndRollBack = true,
        .rows = { 1, 2 },
        .log = { kSep, "INSERT INTO $T VALUES (1)", "Ok", kSep, "INSERT INTO $T VALUES (1)", kAny, kSep,
            "INSERT INTO $T\r\nVALUES (2)", "Ok" },
    },
    {
        .name = "EmptyEditorRunsNothingAndIsStillAddedToTheHistory",
        .script = "",
        .sql2log = true,
    },
    {
        .name = "BlankScriptRunsNothingAndIsStillAddedToTheHistory",
        .script = "  \r\n\t\r\n",
        .sql2log = true,
    },
    {
        .name = "UnclosedStringRunsNothing",
        .script = "INSERT INTO $T VALUES (1);\nSELECT 'open",
        .sql2log = true,
        .historyAdded = false,
        .report = "Unclosed string",
    },
    {
        .name = "UnclosedCommentRunsNothing",
        .script = "INSERT INTO $T VALUES (1);\n/* open",
        .sql2log = true,
        .historyAdded = false,
        .report = "Unclosed comments",
    },
    {
        .name = "EmptyTerminatorRunsNothing",
        .script = "INSERT INTO $T VALUES (1)",
        .sql2log = true,
        .terminator = "",
        .historyAdded = false,
        .report = "Terminator is empty",
    },
};

class ScriptRun : public ::testing::TestWithParam<std::tuple<Engine, ScriptCase>> { };

// Runs one script once on one engine, then checks each trace it leaves: rows, transaction state,
// calls, log, boxes, reports, history and the order of screen events.
TEST_P(ScriptRun, OnTheServer)
{
    const auto& [engine, c] = GetParam();
    runtest::ServerFixture server(engine);
    // open() returns a text saying what is missing, or an empty one when the server is ready.
    // GTEST_FAIL returns from the test, so the script never runs without a connection.
    if (const std::string missing = server.open(); !missing.empty())
        GTEST_FAIL() << missing;
    Bench b;
    // The case's settings replace the defaults of the bench. They must be in place before the run,
    // since the configuration is handed over with the call.
    b.config.AutoCommit = c.autoCommit;
    b.config.ContAfterErr = c.contAfterErr;
    b.config.Sql2Log = c.sql2log;
    b.config.Servers[kKind].Terminator = c.terminator;
    // The table's name is filled in once and the result kept, because the history is later
    // compared with this exact text.
    const std::string script = server.sql(c.script);

    b.runner.executeCommand(script, *server.target, b.config, kKind);

    EXPECT_EQ(server.committedRows(), c.rows);
    // No case may leave a transaction open, not even one that stops at a failure.
    EXPECT_FALSE(server.connection->inTransaction());
    // Tells a commit made by the tool from one sent as text: "  commit  " in a script gives a
    // "commit" call, while COMMIT WORK gives none.
    EXPECT_EQ(server.target->calls, c.calls);

    // The log, with each server message where the case has "*": the same text the error box showed.
    std::vector<std::string> messages;
    // An assertion, not an expectation: the loop below indexes both logs by the same counter and
    // would read past the end if the actual one were shorter.
    ASSERT_EQ(b.host.log.size(), c.log.size()) << ::testing::PrintToString(b.host.log);
    for (std::size_t i = 0; i < c.log.size(); ++i) {
        // A "*" accepts whatever text is there and keeps it for the box and report checks. With {
        // "Ok", "*", "Ok" } the list ends up holding just the line at index 1.
        if (c.log[i] == kAny)
            messages.push_back(b.host.log[i]);
        else
            EXPECT_EQ(b.host.log[i], server.sql(c.log[i])) << "line " << i;
    }
    // Needs one box for each failed statement, in log order, and none for anything else. The roll
    // back line is not a server message, so a box showing it would fail here.
    EXPECT_EQ(b.host.boxes, messages);
    // Without this an empty message would pass, as it would be equal in the log, the box and the
    // report.
    for (const std::string& message : messages)
        EXPECT_FALSE(message.empty());

    // With no report expected, even one is a failure. A "*" stands for the last message collected,
    // the one that stopped the run. Errors found before the first statement, such as an unclosed
    // string, are given literally because they are not in the log.
    if (c.report.empty())
        EXPECT_TRUE(b.host.reports.empty()) << ::testing::PrintToString(b.host.reports);
    else
        EXPECT_EQ(b.host.reports,
            std::vector<std::string> { c.report == kAny && !messages.empty() ? messages.back() : c.report });

    EXPECT_TRUE(b.splitter.ScriptText().empty()) << "the run keeps its one copy of the text in the history";
    if (c.historyAdded) {
        // The whole script is one entry, however many statements it holds. The assertion guards
        // the access to entry 0 on the next line.
        ASSERT_EQ(b.history.Count(), 1);
        EXPECT_EQ(b.history[0], script);
        EXPECT_EQ(b.history.Cursor, 0) << "a script leaves the cursor on the last entry";
    } else {
        EXPECT_EQ(b.history.Count(), 0);
        EXPECT_EQ(b.history.Cursor, 0);
    }

    // The result tab and the wait cursor first; the cursor restored and a repaint last, and the
    // report after them.
    const std::vector<std::string>& ev = b.host.events;
    // Three opening events and two closing ones are the least a run gives. A shorter list would
    // put the iterators out of range, and the unsigned subtraction for the tail could wrap round.
    ASSERT_GE(ev.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(ev.begin(), ev.begin() + 3),
        (std::vector<std::string> { "page Result", "wait", "repaint" }));
    // Index of "unwait", counted from the end because the number of log events between varies.
    // With a report there is one more event after the repaint: of 8 events, "unwait" is at 5,
    // "repaint" at 6 and the report at 7.
    const std::size_t tail = ev.size() - (c.report.empty() ? 2 : 3);
    EXPECT_EQ(ev[tail], "unwait");
    EXPECT_EQ(ev[tail + 1], "repaint");
    EXPECT_EQ(b.host.waitDepth, 0);
}

// Pairs the engines with the cases and drops the pairs that cannot hold, so they are not
// registered as tests at all instead of showing up as skipped.
std::vector<std::tuple<Engine, ScriptCase>> scriptRuns()
{
    std::vector<std::tuple<Engine, ScriptCase>> runs;
    // A pair is kept when both conditions hold: the engine checks for an open transaction or the
    // case does not depend on that, and the engine's name does not begin with the case's notOn
    // text. A notOn of "Sqlite" thus rules out every engine whose name starts so.
    for (const Engine& engine : kEngines)
        for (const ScriptCase& c : kScriptCases)
            if ((!engine.asksWithoutChecking || !c.needsCheckedCommitAndRollBack)
                && (!c.notOn || !std::string(engine.name).starts_with(c.notOn)))
                runs.emplace_back(engine, c);
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Engines, ScriptRun, ::testing::ValuesIn(scriptRuns()), [](const auto& info) {
    // GoogleTest needs these names to be unique and made of letters, digits and underscores, so
    // the names of engines and cases must keep to that too.
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
});

// For runs that need more than one call, a forced failure or checks the table has no field for.
// Each test gets a new server fixture and a new bench.
class Run : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest leave out the test body, so the tests below
        // can rely on an open connection.
        if (const std::string missing = server.open(); !missing.empty())
            GTEST_FAIL() << missing;
    }
    // GetParam() can be used in this initializer because GoogleTest sets the parameter before it
    // constructs the fixture.
    runtest::ServerFixture server { GetParam() };
    Bench b;
};

// The second INSERT fails and so does the roll back that follows. The run ends there although
// ContAfterErr is on, because the state of the transaction is no longer known to be clean.
TEST_P(Run, RollBackThatFailsEndsTheRunWithItsOwnError)
{
    b.config.AutoCommit = true;
    b.config.ContAfterErr = true;
    b.config.Sql2Log = false;
    // Makes the target's roll back fail with this text, which the report check below looks for.
    server.target->failRollback = "the roll back failed";
    const std::string script
        = server.sql("INSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (2)");

    b.runner.executeCommand(script, *server.target, b.config, kKind);

    ASSERT_EQ(b.host.boxes.size(), 1u);
    // The box belongs to the INSERT that failed first; the roll back's own error goes to the
    // report alone.
    EXPECT_NE(b.host.boxes[0], "the roll back failed");
    EXPECT_EQ(b.host.log, std::vector<std::string> { "Ok" }) << "the first error is not logged";
    EXPECT_EQ(b.host.reports, std::vector<std::string> { "the roll back failed" });
    // No third "start": the last INSERT is not even tried.
    EXPECT_EQ(server.target->calls, (std::vector<std::string> { "start", "commit", "start", "rollback" }));
    EXPECT_EQ(b.history.Count(), 0);
    server.connection->rollback(); // what the failed roll back left open
    EXPECT_EQ(server.committedRows(), std::vector<int> { 1 }) << "no statement runs after it";
}

// A failing single command differs from a failing script in three ways: its message goes to the
// report without a box, the tool does not roll back, and the transaction stays open for the user
// to end.
TEST_P(Run, SingleCommandHasNoErrorBoxAndNoRollBack)
{
    // Switches splitting off, so the text goes to the server as one command.
    b.config.Servers[kKind].UseTerminator = false;
    b.config.AutoCommit = true;
    b.config.Sql2Log = true;
    // A text with terminators inside is still one command; the history takes it as it is.
    const std::string good = server.sql("INSERT INTO $T VALUES (1)");
    b.runner.executeCommand(good, *server.target, b.config, kKind);
    EXPECT_EQ(b.host.log, (std::vector<std::string> { kSep, good, "Ok" }));
    EXPECT_EQ(b.history.Count(), 1);
    EXPECT_EQ(b.history.Cursor, 1) << "a plain add moves the cursor past the entry";

    // Clears only what the host recorded. The target's calls and the history carry on, so the
    // checks further down cover both runs together.
    b.host.clear();
    const std::string bad = server.sql("INSERT INTO $T VALUES (1)");
    // The text is the same as before; it fails now because the value 1 is already committed.
    b.runner.executeCommand(bad, *server.target, b.config, kKind);
    ASSERT_EQ(b.host.log.size(), 3u);
    // The third line follows the separator and the statement's text, as Sql2Log is on.
    const std::string message = b.host.log[2];
    EXPECT_EQ(b.host.reports, std::vector<std::string> { message });
    EXPECT_TRUE(b.host.boxes.empty());
    EXPECT_TRUE(server.connection->inTransaction()) << "the transaction AutoCommit started stays open";
    // "start" and "commit" are from the first command, the last "start" from the failed one, with
    // no "rollback" after it.
    EXPECT_EQ(server.target->calls, (std::vector<std::string> { "start", "commit", "start" }));
    EXPECT_EQ(b.history.Count(), 1);
    EXPECT_EQ(b.history.Cursor, 1);
    EXPECT_EQ(b.host.waitDepth, 0);
    // Ends the transaction left open above, so that only the committed row remains to be read.
    server.connection->rollback();
    EXPECT_EQ(server.committedRows(), std::vector<int> { 1 });
}

TEST_P(Run, RemoveCommentsSendsTheStatementsBlankedAndTheHistoryKeepsTheText)
{
    b.config.Servers[kKind].RemoveComments = true;
    b.config.Sql2Log = true;
    const std::string script = server.sql("INSERT INTO $T VALUES (1); -- one\nINSERT /* two */ INTO $T VALUES (2)");

    b.runner.executeCommand(script, *server.target, b.config, kKind);

    EXPECT_EQ(b.host.log,
        (std::vector<std::string> { kSep, server.sql("INSERT INTO $T VALUES (1)"), "Ok", kSep,
            server.sql("INSERT           INTO $T VALUES (2)"), "Ok" }));
    ASSERT_EQ(b.history.Count(), 1);
    EXPECT_EQ(b.history[0], script) << "the comments stay in the history's text";
    EXPECT_TRUE(b.splitter.ScriptText().empty());
    EXPECT_EQ(server.committedRows(), (std::vector<int> { 1, 2 }));
}

// Without splitting, the words commit and rollback get no special treatment: the server carries
// them out itself and the target records no call.
TEST_P(Run, SingleCommandSendsCommitAndRollbackAsText)
{
    b.config.Servers[kKind].UseTerminator = false;
    // Six separate runs on one connection, so a transaction opened by one text is still open for
    // the next. The first group is rolled back and the second committed, which leaves only the row
    // 2.
    for (const char* text :
        { "BEGIN", "INSERT INTO $T VALUES (1)", "ROLLBACK", "BEGIN", "INSERT INTO $T VALUES (2)", "commit" })
        b.runner.executeCommand(server.sql(text), *server.target, b.config, kKind);
    EXPECT_EQ(b.host.log, std::vector<std::string>(6, "Ok"));
    EXPECT_TRUE(server.target->calls.empty());
    EXPECT_EQ(server.committedRows(), std::vector<int> { 2 });
    // Each run adds its own entry, here also the BEGIN and the commit, and moves the cursor one
    // further.
    EXPECT_EQ(b.history.Count(), 6);
    EXPECT_EQ(b.history.Cursor, 6);
}

TEST_P(Run, QueryOpensTheDatasetForTheGridAndACommandClosesIt)
{
    // Put in through the fixture and not the runner, so it leaves nothing in the log or the
    // history that is checked below.
    server.execute(server.sql("INSERT INTO $T VALUES (7)"));
    db::DataSource source;
    b.config.Sql2Log = true;
    // The alias differs from the column's name, so the field check shows that the dataset took its
    // names from the query's result.
    const std::string query = server.sql("SELECT n AS number FROM $T");

    b.runner.executeQuery(query, *server.target, source, b.config);

    EXPECT_EQ(source.dataset(), server.dataset.get());
    // The field and cell checks below need an open dataset, so the test stops here without one.
    ASSERT_TRUE(server.dataset->isActive());
    ASSERT_EQ(server.dataset->fields().size(), 1u);
    EXPECT_EQ(server.dataset->fields()[0].name, "number");
    EXPECT_EQ(server.dataset->currentCell(0).text, "7");
    EXPECT_EQ(b.host.log, (std::vector<std::string> { kSep, query, "Ok" }));
    // Fixes the order on screen: the statement is logged and painted before the server answers,
    // and "Ok" comes after. A query starts on the Grid page, where a command starts on Result.
    EXPECT_EQ(b.host.events,
        (std::vector<std::string> { "page Grid", "wait", "log " + std::string(kSep), "log " + query,
            "repaint", "log Ok", "unwait", "repaint" }));
    EXPECT_EQ(b.history.Count(), 1);
    EXPECT_EQ(b.history.Cursor, 1);

    b.runner.executeCommand(server.sql("INSERT INTO $T VALUES (8)"), *server.target, b.config, kKind);
    EXPECT_FALSE(server.dataset->isActive()) << "a command runs on the same dataset";
    // The command closes the dataset but does not detach it from the data source.
    EXPECT_EQ(source.dataset(), server.dataset.get());
}

TEST_P(Run, FailedQueryShowsTheResultTabAndLeavesTheDatasetClosed)
{
    db::DataSource source;
    // A good query first, on the empty table, so that there is an open dataset for the failing one
    // to close.
    b.runner.executeQuery(server.sql("SELECT n FROM $T"), *server.target, source, b.config);
    ASSERT_TRUE(server.dataset->isActive());
    // Drops the first query's events, so the exact list below holds the failed run alone.
    b.host.clear();

    b.runner.executeQuery("SELECT no_such_column FROM " + server.table, *server.target, source, b.config);

    EXPECT_FALSE(server.dataset->isActive());
    ASSERT_EQ(b.host.log.size(), 1u);
    const std::string message = b.host.log[0];
    EXPECT_NE(message.find("no_such_column"), std::string::npos) << message;
    // The run begins on the Grid page and turns to Result only once the query has failed, before
    // the message is logged. The report comes last, after the wait cursor is gone.
    EXPECT_EQ(b.host.events,
        (std::vector<std::string> { "page Grid", "wait", "repaint", "page Result", "log " + message, "unwait",
            "repaint", "report " + message }));
    EXPECT_TRUE(b.host.boxes.empty());
    EXPECT_EQ(b.history.Count(), 1) << "only the first query";
}

// The first commit finds nothing open and the second start finds a transaction already active.
// After that, row 1 is rolled back and row 2 is committed.
TEST_P(Run, TransactionItemsWorkOnTheConnection)
{
    b.config.Servers[kKind].UseTerminator = false;
    b.runner.transactionItem(exec::TransactionItem::Commit, *server.target);
    b.runner.transactionItem(exec::TransactionItem::StartTransaction, *server.target);
    b.runner.transactionItem(exec::TransactionItem::StartTransaction, *server.target);
    b.runner.executeCommand(server.sql("INSERT INTO $T VALUES (1)"), *server.target, b.config, kKind);
    b.runner.transactionItem(exec::TransactionItem::Rollback, *server.target);
    b.runner.transactionItem(exec::TransactionItem::StartTransaction, *server.target);
    b.runner.executeCommand(server.sql("INSERT INTO $T VALUES (2)"), *server.target, b.config, kKind);
    b.runner.transactionItem(exec::TransactionItem::Commit, *server.target);

    // The connection-string path answers a commit without a transaction as done.
    std::vector<std::string> failures { db::Connection::kNoTransaction, db::Connection::kTransactionActive };
    // On such an engine the first commit is no failure, which leaves only the second start to be
    // reported.
    if (GetParam().asksWithoutChecking)
        failures.erase(failures.begin());
    EXPECT_EQ(b.host.reports, failures);
    // Both failures happen before the first INSERT, so they lead the log. Transaction items that
    // succeed write nothing, and the two "Ok" lines are those of the INSERTs.
    std::vector<std::string> log = failures;
    log.insert(log.end(), { "Ok", "Ok" });
    EXPECT_EQ(b.host.log, log);
    EXPECT_EQ(server.committedRows(), std::vector<int> { 2 });
    EXPECT_EQ(b.host.waitDepth, 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, Run, ::testing::ValuesIn(kEngines),
    [](const auto& info) { return std::string(info.param.name); });

// The connection-string kind asks its connection to commit and to roll back without checking
// first. With no transaction open (Autocommit off) both are answered as done, so a COMMIT runs as
// "Ok" and a failed statement follows "Continue after error" as on every other kind.
TEST(ConnectionStringRun, CommitWithoutATransactionIsOkAndTheScriptGoesOn)
{
    runtest::ServerFixture server(kEngines[5]);
    // The engine is picked by its position in the list. This stops the test if a changed order
    // puts another kind there.
    ASSERT_TRUE(kEngines[5].asksWithoutChecking);
    if (const std::string missing = server.open(); !missing.empty())
        GTEST_FAIL() << missing;
    Bench b;
    b.config.ContAfterErr = true;
    const std::string script = server.sql("INSERT INTO $T VALUES (1);\nCOMMIT;\nINSERT INTO $T VALUES (2)");

    b.runner.executeCommand(script, *server.target, b.config, kKind);

    // The call is made although no transaction is open. Engines that check first record no call
    // for the same COMMIT, which is why the table keeps such cases away from this one.
    EXPECT_EQ(server.target->calls, std::vector<std::string> { "commit" });
    EXPECT_TRUE(b.host.boxes.empty());
    EXPECT_EQ(b.host.log, (std::vector<std::string> { "Ok", "Ok", "Ok" }));
    EXPECT_TRUE(b.host.reports.empty());
    EXPECT_EQ(b.history.Count(), 1);
    EXPECT_EQ(server.committedRows(), (std::vector<int> { 1, 2 }));
}

TEST(ConnectionStringRun, AFailedStatementIsRolledBackAndTheScriptGoesOn)
{
    runtest::ServerFixture server(kEngines[5]);
    if (const std::string missing = server.open(); !missing.empty())
        GTEST_FAIL() << missing;
    Bench b;
    b.config.ContAfterErr = true;
    const std::string script = server.sql(
        "INSERT INTO $T VALUES (1);\nINSERT INTO quarvel_no_such_table VALUES (1);\nINSERT INTO $T VALUES (2)");

    b.runner.executeCommand(script, *server.target, b.config, kKind);

    // The roll back is asked for with nothing open, is answered as done, and so does not end the
    // run.
    EXPECT_EQ(server.target->calls, std::vector<std::string> { "rollback" });
    ASSERT_EQ(b.host.boxes.size(), 1u);
    EXPECT_NE(b.host.boxes[0].find("quarvel_no_such_table"), std::string::npos) << b.host.boxes[0];
    // No roll back line follows the message: the first INSERT was already committed on its own, so
    // nothing was undone, and row 1 is still there at the end.
    EXPECT_EQ(b.host.log, (std::vector<std::string> { "Ok", b.host.boxes[0], "Ok" }));
    EXPECT_TRUE(b.host.reports.empty());
    EXPECT_EQ(b.history.Count(), 1);
    EXPECT_EQ(server.committedRows(), (std::vector<int> { 1, 2 }));
}

} // namespace
