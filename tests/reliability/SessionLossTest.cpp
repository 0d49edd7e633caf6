// The server ends the session: in the middle of a script (the script's own statement ends it),
// or while the connection waits between runs (another session ends it). The run that meets the
// end stops at once, whatever "Continue after error" says: the server's message in the log, the
// host told once that the session is gone, one error report, no script error box, no roll back
// and nothing logged "Ok" after it. Every later call fails at once without asking the server,
// and afterwards the dead connection closes without a failure and a new one works.
#include "db/DataSource.h"
#include "exec/RunFixture.h"
#include "exec/SqlRunner.h"
#include "exec/TScriptPars.h"
#include "exec/TSqlHistory.h"
#include "settings/TGlobal.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr settings::ConnectionKind kKind = 8;

struct Ending {
    const char* name;
    runtest::Engine engine;
    /// A statement after which the server has ended this very session.
    const char* endSession;
    /// Part of the server's message to the statement that ends the session.
    const char* endText;
    /// The session's id, asked on the session itself.
    const char* sessionId;
    /// Ends the session of the id that follows, from another session.
    const char* endOther;
    const char* endOtherSuffix;
    /// How many sessions of that id are left, asked from another session.
    const char* sessionsLeft;
};

void PrintTo(const Ending& ending, std::ostream* out)
{
    *out << ending.name;
}

const char* const kPgEnd = "SELECT pg_terminate_backend(pg_backend_pid())";
const char* const kPgEndText = "terminating connection due to administrator command";
const char* const kPgId = "SELECT pg_backend_pid()";
// The second argument waits until the session has ended.
const char* const kPgEndOther = "SELECT pg_terminate_backend(";
const char* const kPgEndOtherSuffix = ", 5000)";
const char* const kPgLeft = "SELECT count(*) FROM pg_stat_activity WHERE pid = ";
const char* const kMariaDbEnd = "KILL CONNECTION_ID()";
const char* const kMariaDbEndText = "Connection was killed";
const char* const kMariaDbId = "SELECT CONNECTION_ID()";
const char* const kMariaDbEndOther = "KILL ";
const char* const kMariaDbLeft = "SELECT count(*) FROM information_schema.processlist WHERE id = ";

// clang-format off
const Ending kEndings[] = {
    {"PostgreSQL", {"PostgreSQL", db::ServerType::PostgreSql, "QUARVEL_PG"}, kPgEnd, kPgEndText, kPgId,
     kPgEndOther, kPgEndOtherSuffix, kPgLeft},
    {"MariaDB", {"MariaDB", db::ServerType::MySql, "QUARVEL_MYSQL"}, kMariaDbEnd, kMariaDbEndText, kMariaDbId,
     kMariaDbEndOther, "", kMariaDbLeft},
    {"PostgreSQLViaOdbc", {"PostgreSQLViaOdbc", db::ServerType::Odbc, "QUARVEL_ODBC_PG"}, kPgEnd, kPgEndText,
     kPgId, kPgEndOther, kPgEndOtherSuffix, kPgLeft},
    {"MariaDBViaOdbc", {"MariaDBViaOdbc", db::ServerType::Odbc, "QUARVEL_ODBC_MYSQL"}, kMariaDbEnd,
     kMariaDbEndText, kMariaDbId, kMariaDbEndOther, "", kMariaDbLeft},
    {"ConnectionString", {"ConnectionString", db::ServerType::Ado, "QUARVEL_ODBC_STRING", true}, kPgEnd,
     kPgEndText, kPgId, kPgEndOther, kPgEndOtherSuffix, kPgLeft},
    {"MariaDBConnectionString", {"MariaDBConnectionString", db::ServerType::Ado, "QUARVEL_ODBC_MYSQL", true, true},
     kMariaDbEnd, kMariaDbEndText, kMariaDbId, kMariaDbEndOther, "", kMariaDbLeft},
};
// clang-format on

class SessionEnds : public testing::TestWithParam<std::tuple<Ending, bool, bool>> {
protected:
    void SetUp() override
    {
        if (const std::string missing = server_.open(); !missing.empty())
            GTEST_FAIL() << missing;
        config_.Servers[kKind].Terminator = ";";
        config_.Servers[kKind].UseTerminator = true;
        config_.ContAfterErr = std::get<1>(GetParam());
        config_.AutoCommit = std::get<2>(GetParam());
    }

    const Ending& ending() const { return std::get<0>(GetParam()); }

    /// Another session ends the test's session and waits until the server has let it go.
    void endFromOutside()
    {
        const std::string id = firstValue(*server_.connection, ending().sessionId);
        auto admin = server_.connect();
        db::Dataset end(*admin);
        end.setSql(ending().endOther + id + ending().endOtherSuffix);
        end.execSql();
        for (int attempt = 0; attempt < 250 && firstValue(*admin, ending().sessionsLeft + id) != "0";
             ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    static std::string firstValue(db::Connection& connection, const std::string& sql)
    {
        db::Dataset ds(connection);
        ds.setSql(sql);
        ds.open();
        return std::string(ds.currentCell(0).text);
    }

    /// The run met the end of the session at the log's last line: the host heard of it once,
    /// after that line, and the report repeats it; no box, the history unchanged.
    void expectTheRunEndedAtTheLoss(std::size_t lines)
    {
        ASSERT_EQ(host_.log.size(), lines) << testing::PrintToString(host_.log);
        const std::string message = host_.log.back();
        EXPECT_FALSE(message.empty());
        EXPECT_NE(message, exec::SqlRunner::kOk);
        EXPECT_EQ(host_.lost, 1);
        const auto lost = std::find(host_.events.begin(), host_.events.end(), "lost");
        ASSERT_NE(lost, host_.events.end());
        EXPECT_EQ(*(lost - 1), "log " + message) << "the host hears of it right after the message";
        EXPECT_TRUE(host_.boxes.empty()) << testing::PrintToString(host_.boxes);
        EXPECT_EQ(host_.reports, std::vector<std::string> { message });
        EXPECT_EQ(history_.Count(), historyBefore_);
        EXPECT_EQ(host_.waitDepth, 0) << "the cursor is restored";
        EXPECT_TRUE(server_.connection->sessionLost());
        EXPECT_FALSE(server_.connection->inTransaction());
    }

    /// The window's Disconnect closes the dead connection without a failure, and a new Connect
    /// finds what was committed before the end.
    void expectANewConnectWorks(const std::vector<int>& committed)
    {
        EXPECT_NO_THROW(server_.connection->close());
        EXPECT_FALSE(server_.connection->isConnected());
        EXPECT_FALSE(server_.connection->sessionLost());
        EXPECT_EQ(server_.committedRows(), committed);
    }

    runtest::ServerFixture server_ { std::get<0>(GetParam()).engine };
    settings::TConfig config_;
    exec::TScriptPars splitter_;
    exec::TSqlHistory history_;
    runtest::RecordingHost host_;
    exec::SqlRunner runner_ { splitter_, history_, host_ };
    int historyBefore_ = 0;
};

TEST_P(SessionEnds, MidScriptTheRunStopsAtOnceWithOneReport)
{
    const std::string script = server_.sql("INSERT INTO $T VALUES (1);\r\n" + std::string(ending().endSession)
        + ";\r\nINSERT INTO $T VALUES (2);\r\nINSERT INTO $T VALUES (3);\r\nCOMMIT");
    runner_.executeCommand(script, *server_.target, config_, kKind);

    expectTheRunEndedAtTheLoss(2);
    EXPECT_EQ(host_.log[0], "Ok");
    EXPECT_NE(host_.log[1].find(ending().endText), std::string::npos) << host_.log[1];
    const std::vector<std::string> calls = config_.AutoCommit
        ? std::vector<std::string> { "start", "commit", "start" }
        : std::vector<std::string> {};
    EXPECT_EQ(server_.target->calls, calls) << "no roll back on a session that is gone";
    expectANewConnectWorks({ 1 });
}

TEST_P(SessionEnds, TheScriptsOwnTransactionCutOffLogsNoOkForItsCommit)
{
    const std::string script = server_.sql("BEGIN;\r\nINSERT INTO $T VALUES (1);\r\n"
        + std::string(ending().endSession) + ";\r\nINSERT INTO $T VALUES (2);\r\nCOMMIT");
    runner_.executeCommand(script, *server_.target, config_, kKind);

    if (config_.AutoCommit) {
        // Autocommit committed the first insert on its own.
        expectTheRunEndedAtTheLoss(3);
        expectANewConnectWorks({ 1 });
    } else {
        expectTheRunEndedAtTheLoss(3);
        expectANewConnectWorks({});
    }
}

TEST_P(SessionEnds, BetweenRunsTheNextRunStopsAtItsFirstStatementAndLaterCallsFailAtOnce)
{
    runner_.executeCommand(server_.sql("INSERT INTO $T VALUES (1)"), *server_.target, config_, kKind);
    ASSERT_EQ(host_.log, std::vector<std::string> { "Ok" });
    host_.clear();
    historyBefore_ = history_.Count();
    endFromOutside();

    runner_.executeCommand(server_.sql("INSERT INTO $T VALUES (2);\r\nINSERT INTO $T VALUES (3)"),
        *server_.target, config_, kKind);
    expectTheRunEndedAtTheLoss(1);

    // A query, a single command and a transaction item on the dead session: the same, at once.
    db::DataSource source;
    using Attempt = std::function<void()>;
    config_.Servers[kKind].UseTerminator = false;
    const Attempt attempts[] = {
        [&] { runner_.executeQuery(server_.sql("SELECT n FROM $T"), *server_.target, source, config_); },
        [&] {
            runner_.executeCommand(server_.sql("INSERT INTO $T VALUES (4)"), *server_.target, config_, kKind);
        },
        [&] { runner_.transactionItem(exec::TransactionItem::StartTransaction, *server_.target); },
    };
    for (const Attempt& attempt : attempts) {
        host_.clear();
        attempt();
        EXPECT_EQ(host_.log, std::vector<std::string> { db::Connection::kSessionLost });
        EXPECT_EQ(host_.reports, std::vector<std::string> { db::Connection::kSessionLost });
        EXPECT_EQ(host_.lost, 1);
        EXPECT_TRUE(host_.boxes.empty());
    }
    EXPECT_EQ(history_.Count(), historyBefore_);
    expectANewConnectWorks({ 1 });
}

INSTANTIATE_TEST_SUITE_P(Engines, SessionEnds,
    testing::Combine(testing::ValuesIn(kEndings), testing::Bool(), testing::Bool()), [](const auto& info) {
        return std::string(std::get<0>(info.param).name)
            + (std::get<1>(info.param) ? "_ContinueAfterError" : "_StopAtTheError")
            + (std::get<2>(info.param) ? "_Autocommit" : "");
    });

class SessionEndsWhileFetching : public testing::TestWithParam<Ending> { };

// A query's rows are half read when another session ends this one: the result is cut off where
// it stood, and the connection knows its session is gone.
TEST_P(SessionEndsWhileFetching, TheResultIsCutOffAndTheConnectionKnows)
{
    runtest::ServerFixture server(GetParam().engine);
    if (const std::string missing = server.open(); !missing.empty())
        GTEST_FAIL() << missing;
    const bool postgres = std::string(GetParam().sessionId) == kPgId;
    db::Dataset& ds = *server.dataset;
    ds.setSql(postgres ? "SELECT n, repeat('x', 100) FROM generate_series(1, 3000000) AS s(n)"
                       : "SELECT seq, REPEAT('x', 100) FROM seq_1_to_3000000");
    const std::string id = [&] {
        db::Dataset ask(*server.connection);
        ask.setSql(GetParam().sessionId);
        ask.open();
        return std::string(ask.currentCell(0).text);
    }();
    ds.open();
    ASSERT_FALSE(ds.allFetched());
    auto admin = server.connect();
    db::Dataset end(*admin);
    end.setSql(GetParam().endOther + id + GetParam().endOtherSuffix);
    end.execSql();

    ds.fetchAll();
    EXPECT_TRUE(ds.isIncomplete());
    EXPECT_FALSE(ds.fetchError().empty());
    EXPECT_LT(ds.rowCount(), 3000000u);
    EXPECT_TRUE(server.connection->sessionLost());
    EXPECT_FALSE(server.connection->inTransaction());
    EXPECT_NO_THROW(server.connection->close());
}

// The native clients stream a result, and so does psqlODBC as the test data source and
// connection string set it up (through a cursor); the MariaDB ODBC driver reads it whole
// before the first row, so no session of its can end in the middle of one.
INSTANTIATE_TEST_SUITE_P(Engines, SessionEndsWhileFetching,
    testing::Values(kEndings[0], kEndings[1], kEndings[2], kEndings[4]),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
