// Calls sent ahead in libpq's pipeline mode on the real server: their answers, taken in the
// order sent, are what the same calls give when each is made alone; the transaction state
// follows the answers taken; a lost session and an older libpq leave the calls to go alone.
#include "ServerTest.h"

#include "Contract.h"
#include "db/Dataset.h"
#include "db/Session.h"
#include "support/TableText.h"

#include <gtest/gtest.h>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using db::AheadCall;
using db::AheadKind;

// One call to be made alone or sent ahead. The same step serves for both, because an answer is
// taken by repeating the call that was sent.
struct Step {
    AheadCall call;
    std::string sql; // for Execute; "$T" is the test's table
};

// "Ok", or the message the call failed with.
std::string make(db::Connection& conn, const Step& step)
{
    try {
        switch (step.call) {
        case AheadCall::StartTransaction:
            conn.startTransaction();
            break;
        case AheadCall::Commit:
            conn.commit();
            break;
        case AheadCall::Rollback:
            conn.rollback();
            break;
        case AheadCall::Execute: {
            db::Dataset ds(conn);
            ds.setSql(step.sql);
            ds.execSql();
            break;
        }
        }
    } catch (const db::Error& e) {
        // Only db::Error counts as an outcome. A std::logic_error for a call out of order passes
        // through, and CallsOutOfTheOrderSentAreRefused relies on that.
        return e.what();
    }
    return "Ok";
}

// Each test has a table of its own and a second connection, aux_, beside the one under test.
class PostgresPipeline : public ServerTest {
protected:
    PostgresPipeline()
        : ServerTest("QUARVEL_PG", db::ServerType::PostgreSql)
    {
    }

    void SetUp() override
    {
        ServerTest::SetUp();
        static int tables = 0;
        // The process number keeps parallel runs apart and the counter keeps the tests of one
        // process apart, as in pipe_4711_1 and pipe_4711_2.
        table_ = "pipe_" + std::to_string(::getpid()) + "_" + std::to_string(++tables);
        aux_ = connect(server_.remote);
        // An earlier process with the same number may have left its table behind.
        contract::execute(*aux_, "DROP TABLE IF EXISTS " + table_);
        contract::execute(*aux_, "CREATE TABLE " + table_ + " (n INTEGER PRIMARY KEY)");
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp failed, so the connection may not exist yet.
        if (aux_)
            contract::execute(*aux_, "DROP TABLE IF EXISTS " + table_);
    }

    std::string sql(std::string text) const
    {
        return testsupport::withTable(std::move(text), table_);
    }

    // Puts the test's table into the text of every step; the calls without a text keep their empty
    // one.
    std::vector<Step> steps(std::vector<Step> list) const
    {
        for (Step& s : list)
            s.sql = sql(s.sql);
        return list;
    }

    // Each step alone, and their outcomes.
    std::vector<std::string> alone(db::Connection& conn, const std::vector<Step>& list)
    {
        std::vector<std::string> outcomes;
        for (const Step& s : list)
            outcomes.push_back(make(conn, s));
        return outcomes;
    }

    // Every step sent ahead first, then each made; the outcomes and, before each, whether a
    // transaction was open.
    std::vector<std::string> ahead(db::Connection& conn, const std::vector<Step>& list,
        std::vector<bool>* openBefore = nullptr)
    {
        // Everything is sent before the first answer is taken. sendAhead returns false when the
        // connection cannot send ahead, which would leave the step to go alone and make the
        // comparison worthless.
        for (const Step& s : list)
            EXPECT_TRUE(conn.sendAhead(s.call, s.sql));
        EXPECT_EQ(conn.aheadCount(), list.size());
        std::vector<std::string> outcomes;
        for (const Step& s : list) {
            // Read before the call is made, so it shows the state after the answers taken so far
            // and not after all that was sent.
            if (openBefore)
                openBefore->push_back(conn.inTransaction());
            outcomes.push_back(make(conn, s));
        }
        return outcomes;
    }

    // Reads through aux_, so it sees only what the tested connection has committed, and it works
    // even after that connection is lost. The numbers are sorted: 3 and 1 give "1,3" whatever the
    // order of insertion.
    std::string rows()
    {
        db::Dataset ds(*aux_);
        ds.setSql(sql("SELECT string_agg(n::text, ',' ORDER BY n) FROM $T"));
        ds.open();
        // string_agg over no rows is null, which stands for the empty table here.
        return ds.cell(0, 0).isNull ? "" : std::string(ds.cell(0, 0).text);
    }

    void emptyTable() { contract::execute(*aux_, sql("DELETE FROM $T")); }

    std::string table_;
    std::unique_ptr<db::Connection> aux_;
};

TEST_F(PostgresPipeline, AnswersAreTheServersOwnAsWhenEachStatementGoesAlone)
{
    // A good insert, a duplicate key, a syntax error, an unknown operator and another good insert.
    // The failures in the middle must not disturb the last step.
    const std::vector<Step> list = steps({
        { AheadCall::Execute, "INSERT INTO $T VALUES (1)" },
        { AheadCall::Execute, "INSERT INTO $T VALUES (1)" },
        { AheadCall::Execute, "INSERT INTO $T VALUESS (2)" },
        { AheadCall::Execute, "SELECT 1 + 'a'::text" },
        { AheadCall::Execute, "INSERT INTO $T VALUES (3)" },
    });
    auto conn = connect(server_.remote);
    const std::vector<std::string> one = alone(*conn, list);
    const std::string rowsAlone = rows();
    // Both runs have to start from an empty table, or the first insert of the second run would
    // fail as a duplicate.
    emptyTable();

    const std::vector<std::string> piped = ahead(*conn, list);

    // Whole messages are compared, so the detail and position lines must be the same in both
    // protocols too.
    EXPECT_EQ(piped, one);
    EXPECT_EQ(rows(), rowsAlone);
    // Outside a block each statement commits by itself, so the three failures undo neither 1 nor
    // 3.
    EXPECT_EQ(rowsAlone, "1,3");
    EXPECT_NE(one[1].find("\nDETAIL:  Key (n)=(1) already exists."), std::string::npos) << one[1];
    EXPECT_NE(one[2].find("\nLINE 1: INSERT INTO pipe_"), std::string::npos) << one[2];
    EXPECT_EQ(conn->aheadCount(), 0u);
}

TEST_F(PostgresPipeline, TheTransactionStateFollowsTheAnswersTaken)
{
    // Autocommit's pattern: a failed statement leaves its block failed until the COMMIT sent
    // after it ends the block, so the next statement runs outside it as when sent alone.
    const std::vector<Step> list = steps({
        { AheadCall::StartTransaction, "" },
        { AheadCall::Execute, "INSERT INTO $T VALUES (1)" },
        { AheadCall::Commit, "" },
        { AheadCall::StartTransaction, "" },
        { AheadCall::Execute, "INSERT INTO $T VALUES (1)" },
        { AheadCall::Rollback, "" }, // takes the COMMIT sent for the block that failed
        { AheadCall::Execute, "BEGIN" },
        { AheadCall::Execute, "INSERT INTO $T VALUES (2)" },
        { AheadCall::Commit, "" },
        { AheadCall::Execute, "INSERT INTO $T VALUES (3)" },
    });
    // What is sent differs from what is made at index 5: a COMMIT goes out before the failure of
    // the insert is known, and the caller, having seen the failure, asks for a rollback. That call
    // has to accept the answer of the COMMIT.
    std::vector<Step> sent = list;
    sent[5].call = AheadCall::Commit;
    auto conn = connect(server_.remote);
    for (const Step& s : sent)
        ASSERT_TRUE(conn->sendAhead(s.call, s.sql));
    std::vector<bool> openBefore;
    std::vector<std::string> outcomes;
    for (const Step& s : list) {
        openBefore.push_back(conn->inTransaction());
        outcomes.push_back(make(*conn, s));
    }

    // Index 5 is still true because the failed block stays open until the answer of its COMMIT is
    // taken, and index 6 is false after that. The BEGIN sent as a statement opens a block just as
    // startTransaction does, so 7 and 8 are true.
    EXPECT_EQ(openBefore,
        (std::vector<bool> { false, true, true, false, true, true, false, true, true, false }));
    // The rest of the message names the constraint, which changes with the table's name, so only
    // its start is checked and a fixed word replaces it.
    EXPECT_EQ(outcomes[4].find("ERROR:  duplicate key value violates unique constraint"), 0u) << outcomes[4];
    outcomes[4] = "duplicate";
    EXPECT_EQ(outcomes, (std::vector<std::string> { "Ok", "Ok", "Ok", "Ok", "duplicate", "Ok", "Ok", "Ok", "Ok", "Ok" }));
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(rows(), "1,2,3");
}

TEST_F(PostgresPipeline, ACommitOfAFailedBlockSentAheadIsAFailureAsAlone)
{
    auto conn = connect(server_.remote);
    const std::vector<Step> list = steps({
        { AheadCall::Execute, "BEGIN" },
        { AheadCall::Execute, "INSERT INTO $T VALUES (1)" },
        { AheadCall::Execute, "INSERT INTO $T VALUES (1)" },
        { AheadCall::Commit, "" },
        { AheadCall::Execute, "INSERT INTO $T VALUES (2)" },
    });
    const std::vector<std::string> one = alone(*conn, list);
    emptyTable();
    std::vector<bool> openBefore;
    EXPECT_EQ(ahead(*conn, list, &openBefore), one);
    // PostgreSQL answers the COMMIT of a failed block with a rollback and no error, so this
    // message comes from the backend.
    EXPECT_EQ(one[3], "The transaction had failed; it was rolled back instead of committed");
    EXPECT_EQ(openBefore, (std::vector<bool> { false, true, true, true, false }));
    // The 1 went with its block; the 2 was inserted after the block had ended and committed by
    // itself.
    EXPECT_EQ(rows(), "2");
}

TEST_F(PostgresPipeline, ALostSessionEndsThePipelineAndTheRestFailsAsAlone)
{
    // The second step ends its own session, so the last two steps have no server left to run on.
    const std::vector<Step> list = steps({
        { AheadCall::Execute, "INSERT INTO $T VALUES (1)" },
        { AheadCall::Execute, "SELECT pg_terminate_backend(pg_backend_pid())" },
        { AheadCall::Execute, "INSERT INTO $T VALUES (2)" },
        { AheadCall::StartTransaction, "" },
    });
    // The temporary connection lives until the end of this statement. Its session is lost in the
    // run, so the second run needs a connection of its own.
    const std::vector<std::string> one = alone(*connect(server_.remote), list);
    emptyTable();

    auto conn = connect(server_.remote);
    EXPECT_EQ(ahead(*conn, list), one);
    EXPECT_NE(one[1].find("terminating connection due to administrator command"), std::string::npos) << one[1];
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(conn->aheadCount(), 0u);
    // A lost session makes sendAhead return false and not throw, so the caller can go on to make
    // the call alone and get its error.
    EXPECT_FALSE(conn->sendAhead(AheadCall::Execute, sql("INSERT INTO $T VALUES (4)")));
    // Only the insert before the end of the session was committed. aux_ has its own session and
    // can still read the table.
    EXPECT_EQ(rows(), "1");
}

TEST_F(PostgresPipeline, AStopCancelsWhatWasSentAheadToo)
{
    auto conn = connect(server_.remote);
    // Asked before anything is sent ahead, because a query drops the answers still waiting.
    const std::string pid = value(*conn, "SELECT pg_backend_pid()");
    const Step sleep { AheadCall::Execute, "SELECT pg_sleep(30)" };
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(conn->sendAhead(sleep.call, sleep.sql));
    // The Stop, once the server runs the first statement.
    std::thread stop([&] {
        auto watcher = connect(server_.remote);
        const std::string running = "SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid
            + " AND state = 'active' AND query = 'SELECT pg_sleep(30)'";
        // A cancel that reaches an idle session has no effect, so this waits until the server
        // reports the sleep as running. It gives up after 1000 pauses of 10 ms, about ten seconds,
        // and cancels anyway.
        for (int tries = 0; tries < 1000 && value(*watcher, running) != "1"; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Called from this thread while the main one waits in make() for the first answer.
        conn->session().cancel();
    });
    std::vector<std::string> outcomes;
    for (int i = 0; i < 3; ++i)
        outcomes.push_back(make(*conn, sleep));
    stop.join();
    // One cancel ends all three. If it ended only the running statement, the next would sleep its
    // 30 seconds and return "Ok".
    EXPECT_EQ(outcomes, std::vector<std::string>(3, "ERROR:  canceling statement due to user request"));
    EXPECT_EQ(value(*conn, "SELECT 1"), "1") << "the session goes on";
}

TEST_F(PostgresPipeline, CallsOutOfTheOrderSentAreRefused)
{
    auto conn = connect(server_.remote);
    ASSERT_TRUE(conn->sendAhead(AheadCall::Execute, sql("INSERT INTO $T VALUES (1)")));
    // The call is the same as the one sent, but its text differs, and that is enough to refuse it.
    EXPECT_THROW(make(*conn, { AheadCall::Execute, sql("INSERT INTO $T VALUES (2)") }), std::logic_error);
    EXPECT_THROW(conn->startTransaction(), std::logic_error);
    // A text of kind None throws here, unlike a connection that cannot send ahead, which returns
    // false. Callers have to ask aheadKind() first.
    EXPECT_THROW(conn->sendAhead(AheadCall::Execute, "COPY t FROM STDIN"), std::logic_error);
    // The refused calls took nothing, so the one answer is still waiting. Dropping it discards the
    // answer but not the work of the statement, as the row below shows.
    conn->dropAhead(1);
    EXPECT_EQ(conn->aheadCount(), 0u);
    EXPECT_EQ(rows(), "1") << "a dropped answer's statement ran";
}

TEST_F(PostgresPipeline, AnOpenResultEndsFirstAndAQueryDropsWhatWasNotAskedFor)
{
    auto conn = connect(server_.remote);
    db::Dataset grid(*conn);
    // Large enough that open() leaves rows unread, so the result is still in progress when the
    // inserts are sent.
    grid.setSql("SELECT generate_series(1, 100000)");
    grid.open();
    ASSERT_FALSE(grid.allFetched());

    ASSERT_TRUE(conn->sendAhead(AheadCall::Execute, sql("INSERT INTO $T VALUES (1)")));
    ASSERT_TRUE(conn->sendAhead(AheadCall::Execute, sql("INSERT INTO $T VALUES (2)")));
    // The query was not sent ahead and the answers of the two inserts were never asked for. They
    // are dropped and not refused, and both inserts have run before the count.
    EXPECT_EQ(value(*conn, sql("SELECT count(*) FROM $T")), "2");
    EXPECT_EQ(conn->aheadCount(), 0u);
    // The grid is closed only after other statements have used the connection, and the session
    // must still answer afterwards.
    grid.close();
    EXPECT_EQ(value(*conn, "SELECT 7"), "7");
}

TEST_F(PostgresPipeline, OnlyTextsThatRunAlikeInBothProtocolsAreSentAhead)
{
    auto conn = connect(server_.remote);
    EXPECT_TRUE(conn->canSendAhead());
    EXPECT_EQ(conn->aheadKind("INSERT INTO t VALUES (1)"), AheadKind::Ordinary);
    EXPECT_EQ(conn->aheadKind("BEGIN"), AheadKind::Begins);
    EXPECT_EQ(conn->aheadKind("SELECT $1"), AheadKind::None);
    // What the extended protocol answers differently from the simple one.
    for (const char* text : { "SELECT $1", "SELECT 1; SELECT 2" }) {
        SCOPED_TRACE(text);
        ASSERT_EQ(conn->aheadKind(text), AheadKind::None);
    }
    // A connection that was never opened answers no, None and false, and does not throw.
    db::Connection closed;
    EXPECT_FALSE(closed.canSendAhead());
    EXPECT_EQ(closed.aheadKind("INSERT INTO t VALUES (1)"), AheadKind::None);
    EXPECT_FALSE(closed.sendAhead(AheadCall::Execute, "INSERT INTO t VALUES (1)"));
}

TEST_F(PostgresPipeline, ALibpqOlderThan14SendsNothingAhead)
{
    // Built by hand because the client library has to be chosen before open().
    auto conn = std::make_unique<db::Connection>();
    conn->setServerType(db::ServerType::PostgreSql);
    conn->setRemoteDatabase(server_.remote);
    conn->setUserName(server_.user);
    conn->setPassword(server_.password);
    conn->setClientLibrary(QUARVEL_LIBPQ_WITHOUT_PIPELINE);
    conn->open();
    EXPECT_EQ(conn->clientVersion().major, 13);
    EXPECT_FALSE(conn->canSendAhead());
    // The same kind of text is Ordinary with a newer library, so None comes from the library here
    // and not from the text. The call still works when made alone.
    EXPECT_EQ(conn->aheadKind(sql("INSERT INTO $T VALUES (1)")), AheadKind::None);
    EXPECT_FALSE(conn->sendAhead(AheadCall::Execute, sql("INSERT INTO $T VALUES (1)")));
    EXPECT_EQ(make(*conn, { AheadCall::Execute, sql("INSERT INTO $T VALUES (1)") }), "Ok");
    EXPECT_EQ(rows(), "1");
}

} // namespace
