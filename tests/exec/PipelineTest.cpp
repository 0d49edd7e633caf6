// Scripts on the real PostgreSQL server, run one statement at a time and pipelined (and through
// a libpq too old for the pipeline): the same log lines, error boxes in the same order, reports,
// tool transaction calls, rows and history. And what the pipeline sends ahead, and when.
#include "RunFixture.h"

#include "exec/ScriptPipeline.h"
#include "exec/SqlRunner.h"
#include "exec/TScriptPars.h"
#include "exec/TSqlHistory.h"
#include "settings/TGlobal.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr settings::ConnectionKind kKind = 8;
// The tests below rely on PostgreSQL being the first entry of the engine table.
const runtest::Engine& kPostgres = runtest::kEngines[0];

// One script with the settings it runs under. The defaults let a case name just what differs, and
// designated initialisers must keep the order of the fields here.
struct PipeCase {
    const char* name;
    const char* script; // "$T" is the test's table
    // When set, the tool wraps each statement in a transaction of its own; otherwise the script's
    // statements go to the server without one.
    bool autoCommit = false;
    bool contAfterErr = true;
    std::string terminator = ";";
    // Set by the case whose terminator is the word GO, and handed on to the connection kind's
    // SpacesRequired.
    bool spacesRequired = false;
    /// The hidden "Start transaction" item opens a transaction before the run.
    bool toolTransactionFirst = false;
    /// The pipelined run sends something ahead.
    bool sendsAhead = true;
};

// Without this, googletest would print the raw bytes of the case in its messages.
void PrintTo(const PipeCase& c, std::ostream* out)
{
    *out << c.name;
}

// clang-format off
const PipeCase kCases[] = {
    {.name = "FailuresWithAutocommitOff",
     .script = "INSERT INTO $T VALUES (1);\r\nINSERT INTO $T VALUES (1);\r\nINSERT INTO no_such_table VALUES (1);\r\n"
               "INSERT INTO $T VALUES (2);\r\nSELECT 1 / 0;\r\nINSERT INTO $T VALUESS (9);\r\nINSERT INTO $T VALUES (3)"},
    {.name = "FailuresWithAutocommitOn",
     .script = "INSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (2);\nSELECT 1 / 0;\n"
               "INSERT INTO $T VALUES (3)",
     .autoCommit = true},
    {.name = "StopAtTheFailureWithAutocommitOff",
     .script = "INSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (2)",
     .contAfterErr = false},
    {.name = "StopAtTheFailureWithAutocommitOn",
     .script = "INSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (2)",
     .autoCommit = true, .contAfterErr = false},
    {.name = "ScriptsOwnBeginCommitWithAFailureInside",
     .script = "INSERT INTO $T VALUES (1);\nBEGIN;\nINSERT INTO $T VALUES (2);\nINSERT INTO $T VALUES (2);\n"
               "INSERT INTO $T VALUES (3);\nCOMMIT;\nINSERT INTO $T VALUES (4)"},
    {.name = "ScriptsOwnBeginRollbackWithAFailureInside",
     .script = "BEGIN;\nINSERT INTO $T VALUES (1);\nINSERT INTO no_such_table VALUES (1);\nINSERT INTO $T VALUES (2);\n"
               "ROLLBACK;\nINSERT INTO $T VALUES (3)"},
    {.name = "ScriptsOwnBlocksUnderAutocommit",
     .script = "BEGIN;\nINSERT INTO $T VALUES (1);\nCOMMIT;\nBEGIN;\nINSERT INTO $T VALUES (1);\nCOMMIT;\n"
               "BEGIN;\nINSERT INTO $T VALUES (2);\nROLLBACK;\nINSERT INTO $T VALUES (3)",
     .autoCommit = true},
    {.name = "TransactionControlSentAsText",
     .script = "START TRANSACTION;\nINSERT INTO $T VALUES (1);\nCOMMIT WORK;\nBEGIN;\nINSERT INTO $T VALUES (2);\n"
               "SAVEPOINT s;\nINSERT INTO $T VALUES (2);\nROLLBACK TO SAVEPOINT s;\nINSERT INTO $T VALUES (3);\nEND;\n"
               "commit;\nrollback"},
    {.name = "ToolsTransactionOpenBeforeTheRun",
     .script = "INSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (2);\nCOMMIT;\n"
               "INSERT INTO $T VALUES (3)",
     .toolTransactionFirst = true},
    {.name = "ToolsTransactionOpenBeforeTheRunUnderAutocommit",
     .script = "INSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (2);\nINSERT INTO $T VALUES (2)",
     .autoCommit = true, .toolTransactionFirst = true},
    {.name = "SetTerm",
     .script = "INSERT INTO $T VALUES (1);\nSET TERM ^ ;\nINSERT INTO $T VALUES (2)^\nINSERT INTO $T VALUES (2)^\n"
               "SET TERM ; ^\nINSERT INTO $T VALUES (3)"},
    {.name = "EmptyStatementsAndATrailingComment",
     .script = "INSERT INTO $T VALUES (1);;\nINSERT INTO $T VALUES (2);  ;\nINSERT INTO $T VALUES (3);\n-- end"},
    {.name = "SeveralCommandsInOneStatement",
     .script = "INSERT INTO $T VALUES (1); INSERT INTO $T VALUES (2)\nGO\nINSERT INTO $T VALUES (2); INSERT INTO $T VALUES (3)\n"
               "GO\nINSERT INTO $T VALUES (4)\nGO\nINSERT INTO $T VALUES (4)",
     .terminator = "GO", .spacesRequired = true},
    {.name = "WhatTheExtendedProtocolAnswersOtherwise",
     .script = "INSERT INTO $T VALUES (1);\nSELECT $1;\nINSERT INTO $T VALUES (2);\nPREPARE p AS SELECT 1;\nEXECUTE p;\n"
               "INSERT INTO $T VALUES (3)"},
    {.name = "TemporaryTablesAndQueries",
     .script = "CREATE TEMP TABLE tmp_rows (n INTEGER);\nINSERT INTO tmp_rows VALUES (5), (6);\n"
               "INSERT INTO $T SELECT n FROM tmp_rows;\nSELECT n FROM $T ORDER BY n;\nDROP TABLE tmp_rows;\n"
               "DROP TABLE tmp_rows"},
    {.name = "SessionKilledWithContinueAfterError",
     .script = "INSERT INTO $T VALUES (1);\nSELECT pg_terminate_backend(pg_backend_pid());\nINSERT INTO $T VALUES (2);\n"
               "INSERT INTO $T VALUES (3)"},
    {.name = "SessionKilledUnderAutocommit",
     .script = "INSERT INTO $T VALUES (1);\nSELECT pg_terminate_backend(pg_backend_pid());\nINSERT INTO $T VALUES (2)",
     .autoCommit = true},
    {.name = "SessionKilledStopsTheRun",
     .script = "INSERT INTO $T VALUES (1);\nSELECT pg_terminate_backend(pg_backend_pid());\nINSERT INTO $T VALUES (2)",
     .contAfterErr = false},
    {.name = "DollarQuotedFunctionBodies",
     .script = "CREATE FUNCTION pg_temp.twice(n INTEGER) RETURNS INTEGER AS $$ SELECT n * 2; $$ LANGUAGE sql;\n"
               "INSERT INTO $T SELECT pg_temp.twice(2);\nDO $body$ BEGIN INSERT INTO $T VALUES (5); END $body$;\n"
               "INSERT INTO $T SELECT pg_temp.twice(3)"},
    {.name = "CopyGoesAlone",
     .script = "INSERT INTO $T VALUES (1);\nCOPY $T FROM STDIN;\nINSERT INTO $T VALUES (2)"},
    {.name = "NothingToSend", .script = "COMMIT;\n-- only a comment", .sendsAhead = false},
};
// clang-format on

// What a run leaves behind that the user can see.
struct Outcome {
    // Kept as one list rather than three, so a box that opens before the wrong log line makes two
    // outcomes differ.
    std::vector<std::string> events; // the host's: log lines, boxes, reports, in their order
    std::vector<std::string> calls; // the tool's transaction calls
    std::vector<int> rows;
    std::vector<std::string> history;
    // Whether the session was still in a transaction when the run returned.
    bool openAfter = false;
};

// The history is shown as a count, while operator== compares its texts: two outcomes may print
// alike and still differ there.
void PrintTo(const Outcome& o, std::ostream* out)
{
    *out << testing::PrintToString(o.events) << " calls " << testing::PrintToString(o.calls) << " rows "
         << testing::PrintToString(o.rows) << " history " << o.history.size() << " open " << o.openAfter;
}

// Takes in all five fields. The vectors compare element by element, so the order of events and
// calls matters as much as their content.
bool operator==(const Outcome& a, const Outcome& b)
{
    return a.events == b.events && a.calls == b.calls && a.rows == b.rows && a.history == b.history
        && a.openAfter == b.openAfter;
}

// Pipelined and OldLibpq run with the same settings; they differ in the client library that the
// session is opened with.
enum class Mode { OneAtATime, Pipelined, OldLibpq };

// Runs one case in up to three modes within a single test. The server fixture is opened once in
// SetUp, and each run then starts on a session of its own with an emptied table, so the outcomes
// can be compared directly.
class PipelinedScript : public testing::TestWithParam<PipeCase> {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so run() can count on an open
        // server.
        if (const std::string missing = server.open(); !missing.empty())
            GTEST_FAIL() << missing;
    }

    // The case on a new session and an empty table.
    Outcome run(Mode mode, std::size_t* sentAhead = nullptr)
    {
        const PipeCase& c = GetParam();
        // A new session for each mode, because scripts leave things behind in theirs: a prepared
        // statement p, a function in pg_temp, or no live session at all after
        // pg_terminate_backend. On the old session the second PREPARE p would fail and the
        // outcomes would differ for no fault of the pipeline.
        server.reconnect(mode == Mode::OldLibpq ? QUARVEL_LIBPQ_WITHOUT_PIPELINE : "");
        // The rows the previous mode committed have to go, or the same inserts would meet them and
        // fail on their keys.
        server.execute(server.sql("DELETE FROM $T"));
        settings::TConfig config;
        config.Servers[kKind].Terminator = c.terminator;
        config.Servers[kKind].UseTerminator = true;
        config.Servers[kKind].SpacesRequired = c.spacesRequired;
        config.ContAfterErr = c.contAfterErr;
        config.AutoCommit = c.autoCommit;
        // Writes the statements into the log beside their results, so the compared events also
        // show which statement each result belongs to.
        config.Sql2Log = true;
        // Stays on for the old libpq too: the run must find out by itself that the session cannot
        // pipeline, and fall back to one statement at a time.
        config.Pipeline = mode != Mode::OneAtATime;
        exec::TScriptPars splitter;
        exec::TSqlHistory history;
        runtest::RecordingHost host;
        exec::SqlRunner runner(splitter, history, host);
        // Comes before the script on the same target, so the run finds a transaction that it did
        // not open itself.
        if (c.toolTransactionFirst)
            runner.transactionItem(exec::TransactionItem::StartTransaction, *server.target);

        runner.executeCommand(server.sql(c.script), *server.target, config, kKind);

        Outcome outcome;
        outcome.events = host.events;
        outcome.calls = server.target->calls;
        // Read before the rollback below, which would clear it.
        outcome.openAfter = server.connection->inTransaction();
        // Ends a transaction the run left open before the rows are read. Its work then shows in
        // openAfter and not in rows.
        if (outcome.openAfter)
            server.connection->rollback();
        outcome.rows = server.committedRows();
        for (int i = 0; i < history.Count(); ++i)
            outcome.history.push_back(history[i]);
        // Callers that don't need the number leave the pointer null, as the reference run does.
        if (sentAhead)
            *sentAhead = server.target->sentAhead();
        return outcome;
    }

    // Shared by the runs of one test; each of them reconnects it.
    runtest::ServerFixture server { kPostgres };
};

// The run without the pipeline is the reference, and nothing about its content is checked here:
// the case passes when the other two modes match it. An expected outcome therefore never has to be
// written down in the table of cases.
TEST_P(PipelinedScript, HasTheOutcomeOfTheRunOneAtATime)
{
    const Outcome alone = run(Mode::OneAtATime);
    std::size_t sent = 0;
    EXPECT_EQ(run(Mode::Pipelined, &sent), alone);
    // Equal outcomes alone would also come from a pipeline that never sent anything, so the case
    // says whether something must have gone ahead. "NothingToSend", with a COMMIT and a comment,
    // expects none.
    EXPECT_EQ(sent > 0, GetParam().sendsAhead) << sent << " calls sent ahead";
    // Overwrites sent, so the check after it is about the old library's run and not the pipelined
    // one.
    EXPECT_EQ(run(Mode::OldLibpq, &sent), alone);
    EXPECT_EQ(sent, 0u) << "a libpq before 14 sends nothing ahead";
}

INSTANTIATE_TEST_SUITE_P(Scripts, PipelinedScript, testing::ValuesIn(kCases),
    [](const testing::TestParamInfo<PipeCase>& info) { return std::string(info.param.name); });

// When each call is sent ahead ("send") and when the run makes it ("make"), for scripts of
// inserts 1, 2, 3 around transaction statements.
struct SendCase {
    const char* name;
    // The same placeholder may appear more than once in a script.
    const char* script; // "$1" .. "$3" stand for INSERT INTO the table VALUES (n)
    bool autoCommit;
    bool contAfterErr;
    // The expected events in order, each "send " or "make " and then the statement. Both prefixes
    // are five characters long, which the test relies on when it puts the inserts in.
    std::vector<std::string> pipeline;
};

void PrintTo(const SendCase& c, std::ostream* out)
{
    *out << c.name;
}

// clang-format off
const SendCase kSendCases[] = {
    {"EverythingAheadOutsideBlocks", "$1;$2;$3", false, true,
     {"send $1", "send $2", "send $3", "make $1", "make $2", "make $3"}},
    {"AutocommitsBlocksAheadToo", "$1;$2", true, true,
     {"send BEGIN", "send $1", "send COMMIT", "send BEGIN", "send $2", "send COMMIT",
      "make BEGIN", "make $1", "make COMMIT", "make BEGIN", "make $2", "make COMMIT"}},
    {"WithoutContinueAfterErrorEachWaitsForTheOneBefore", "$1;$2", true, false,
     {"send BEGIN", "send $1", "send COMMIT", "make BEGIN", "make $1", "make COMMIT",
      "send BEGIN", "send $2", "send COMMIT", "make BEGIN", "make $2", "make COMMIT"}},
    {"InsideTheScriptsBlockOneAtATimeUntilTheToolsCommit", "$1;BEGIN;$2;$3;COMMIT;$1", false, true,
     {"send $1", "send BEGIN", "make $1", "make BEGIN", "send $2", "make $2", "send $3", "make $3",
      "send COMMIT", "send $1", "make COMMIT", "make $1"}},
    {"AToolCommitWithNothingOpenSendsNothing", "$1;COMMIT;$2", false, true,
     {"send $1", "send $2", "make $1", "make $2"}},
    {"AStatementThatGoesAloneWaitsForTheOnesBefore", "$1;$2;COPY x FROM STDIN;$3", false, true,
     {"send $1", "send $2", "make $1", "make $2", "make COPY x FROM STDIN", "send $3", "make $3"}},
};
// clang-format on

class SendingAhead : public testing::TestWithParam<SendCase> { };

// Compares the whole list of events, so it fixes the order of sends against makes and not just
// their number. In "$1;BEGIN;$2;$3;COMMIT;$1" the first two go out together, $2 and $3 are each
// sent and made before the next one, and COMMIT goes out together with the insert after it.
TEST_P(SendingAhead, FollowsTheRule)
{
    runtest::ServerFixture server(kPostgres);
    if (const std::string missing = server.open(); !missing.empty())
        GTEST_FAIL() << missing;
    std::string script = GetParam().script;
    // Gives the same text for the script and for the expected events, with the test's table name
    // in it.
    auto insert = [&](int n) { return server.sql("INSERT INTO $T VALUES (" + std::to_string(n) + ")"); };
    // Searches again after each replacement, since a script can hold a placeholder twice. The loop
    // ends because the insert put in its place contains no "$" and digit of its own.
    for (int n = 1; n <= 3; ++n)
        for (std::size_t at; (at = script.find("$" + std::to_string(n))) != std::string::npos;)
            script.replace(at, 2, insert(n));
    settings::TConfig config;
    config.Servers[kKind].Terminator = ";";
    config.Servers[kKind].UseTerminator = true;
    config.AutoCommit = GetParam().autoCommit;
    config.ContAfterErr = GetParam().contAfterErr;
    config.Pipeline = true;
    exec::TScriptPars splitter;
    exec::TSqlHistory history;
    runtest::RecordingHost host;
    exec::SqlRunner runner(splitter, history, host);

    runner.executeCommand(script, *server.target, config, kKind);

    std::vector<std::string> expected = GetParam().pipeline;
    // Only an entry whose whole text after the prefix is a placeholder changes: "send $2" becomes
    // "send " and the second insert, while "send BEGIN" stays. The length test comes first because
    // substr(5) throws on a string shorter than that.
    for (std::string& e : expected)
        for (int n = 1; n <= 3; ++n)
            if (e.size() > 5 && e.substr(5) == "$" + std::to_string(n))
                e = e.substr(0, 5) + insert(n);
    EXPECT_EQ(server.target->pipeline, expected);
}

INSTANTIATE_TEST_SUITE_P(Scripts, SendingAhead, testing::ValuesIn(kSendCases),
    [](const testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

// Behind statements that take the server a while, only a few wait for their answers: a Stop or
// a failing network then leaves little sent ahead.
TEST(PipelinedScriptWindow, ASlowStatementHoldsNoLongQueueBehindIt)
{
    runtest::ServerFixture server(kPostgres);
    if (const std::string missing = server.open(); !missing.empty())
        GTEST_FAIL() << missing;
    settings::TConfig config;
    config.Servers[kKind].Terminator = ";";
    config.Servers[kKind].UseTerminator = true;
    config.ContAfterErr = true;
    config.Pipeline = true;
    exec::TScriptPars splitter;
    exec::TSqlHistory history;
    runtest::RecordingHost host;
    exec::SqlRunner runner(splitter, history, host);
    // At 50 ms each, the statements take the server about two seconds in all, long enough for the
    // run to learn their pace and settle.
    constexpr int kStatements = 40;
    std::string script;
    for (int k = 0; k < kStatements; ++k)
        script += "SELECT pg_sleep(0.05), " + std::to_string(k) + ";\n";

    runner.executeCommand(script, *server.target, config, kKind);

    // A failed statement or an extra log line would make the counts below meaningless, so the test
    // stops here in that case.
    ASSERT_EQ(host.log, std::vector<std::string>(kStatements, "Ok"));
    // How many were sent and not yet answered when the run took each statement.
    std::vector<int> waiting;
    // Statements sent so far. The size of waiting serves as the number already taken, so the
    // difference counts the statement being taken as well. After three sends, the first make
    // records 3 - 0 = 3 and the next one, with no send between, 3 - 1 = 2.
    int sent = 0;
    for (const std::string& event : server.target->pipeline) {
        if (event.rfind("send ", 0) == 0)
            ++sent;
        else
            waiting.push_back(sent - static_cast<int>(waiting.size()));
    }
    // One entry per statement, which also shows that waiting is not empty before front() is
    // called.
    ASSERT_EQ(waiting.size(), static_cast<std::size_t>(kStatements));
    // No answer has come in yet at the first statement, so the queue has its fixed starting
    // length.
    EXPECT_EQ(waiting.front(), static_cast<int>(exec::ScriptPipeline::kFirstStatements)) << "before the pace is known";
    // Looks at statements 20 to 39, by when the answers before them have set the pace. The maximum
    // is not disturbed by the queue running dry at the end of the script.
    const int late = *std::max_element(waiting.begin() + kStatements / 2, waiting.end());
    // The count includes the statement being taken, so 2 means that at least one more was on its
    // way behind it.
    EXPECT_GE(late, 2);
    EXPECT_LE(late, 8) << "50 ms statements: 100 ms of work and the round trip twice";
}

// The help page's warning: a statement's error box may open when statements after it have
// already run on the server.
TEST(PipelinedScriptBox, MayOpenWhenLaterStatementsHaveRun)
{
    runtest::ServerFixture server(kPostgres);
    if (const std::string missing = server.open(); !missing.empty())
        GTEST_FAIL() << missing;
    settings::TConfig config;
    config.Servers[kKind].Terminator = ";";
    config.Servers[kKind].UseTerminator = true;
    config.ContAfterErr = true;
    config.Pipeline = true;
    exec::TScriptPars splitter;
    exec::TSqlHistory history;
    runtest::RecordingHost host;
    exec::SqlRunner runner(splitter, history, host);
    // Set inside the callback and checked after the run, so a box that never opened fails the test
    // too.
    bool laterRowSeen = false;
    // Runs in place of the user looking at the box and holds up the run until it returns. The
    // third insert can then reach the table only if it was sent before the box opened.
    host.onBox = [&](const std::string&) {
        // The server works through the statements at its own speed, so the row is polled for; the
        // limit of ten seconds ends the wait if it never comes.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!laterRowSeen && std::chrono::steady_clock::now() < until) {
            // Row 1 is from the first insert, the second insert of 1 fails on the key, and row 2
            // is from the statement after the failure.
            laterRowSeen = server.committedRows() == std::vector<int> { 1, 2 };
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };

    runner.executeCommand(
        server.sql("INSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (2)"),
        *server.target, config, kKind);

    EXPECT_TRUE(laterRowSeen) << "the row of the statement after the failed one, while its box is open";
    EXPECT_EQ(host.boxes.size(), 1u);
    // One line per statement: the failed one is logged between the two that succeed.
    EXPECT_EQ(host.log.size(), 3u);
    EXPECT_EQ(host.log[2], "Ok");
}

} // namespace
