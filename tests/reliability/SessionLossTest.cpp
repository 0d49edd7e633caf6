// The server ends the session in the middle of a script: the statement that met the end fails
// with the server's message in the log, the statements after it follow the "Continue after
// error" rule, and afterwards the connection can be closed and a new one opened.
#include "exec/RunFixture.h"
#include "exec/SqlRunner.h"
#include "exec/TScriptPars.h"
#include "exec/TSqlHistory.h"
#include "settings/TGlobal.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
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
};

void PrintTo(const Ending& ending, std::ostream* out)
{
    *out << ending.name;
}

const char* const kPgEnd = "SELECT pg_terminate_backend(pg_backend_pid())";
const char* const kPgEndText = "terminating connection due to administrator command";
const char* const kMariaDbEnd = "KILL CONNECTION_ID()";
const char* const kMariaDbEndText = "Connection was killed";

// clang-format off
const Ending kEndings[] = {
    {"PostgreSQL", {"PostgreSQL", db::ServerType::PostgreSql, "QUARVEL_PG"}, kPgEnd, kPgEndText},
    {"MariaDB", {"MariaDB", db::ServerType::MySql, "QUARVEL_MYSQL"}, kMariaDbEnd, kMariaDbEndText},
    {"PostgreSQLViaOdbc", {"PostgreSQLViaOdbc", db::ServerType::Odbc, "QUARVEL_ODBC_PG"}, kPgEnd, kPgEndText},
    {"MariaDBViaOdbc", {"MariaDBViaOdbc", db::ServerType::Odbc, "QUARVEL_ODBC_MYSQL"}, kMariaDbEnd,
     kMariaDbEndText},
    {"ConnectionString", {"ConnectionString", db::ServerType::Ado, "QUARVEL_ODBC_STRING", true}, kPgEnd, kPgEndText},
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

    void expectANewConnectWorks()
    {
        EXPECT_EQ(host_.waitDepth, 0) << "the cursor is restored";
        // The window's Disconnect: closing the dead connection works and leaves it closed.
        EXPECT_NO_THROW(server_.connection->close());
        EXPECT_FALSE(server_.connection->isConnected());
        // A new Connect works, and what was committed before the end is there.
        EXPECT_EQ(server_.committedRows(), std::vector<int> { 1 });
    }

    runtest::ServerFixture server_ { std::get<0>(GetParam()).engine };
    settings::TConfig config_;
    exec::TScriptPars splitter_;
    exec::TSqlHistory history_;
    runtest::RecordingHost host_;
    exec::SqlRunner runner_ { splitter_, history_, host_ };
};

TEST_P(SessionEnds, MidScriptTheLogHasTheMessageAndANewConnectWorks)
{
    const std::string script = server_.sql("INSERT INTO $T VALUES (1);\r\n" + std::string(ending().endSession)
        + ";\r\nINSERT INTO $T VALUES (2);\r\nINSERT INTO $T VALUES (3)");
    runner_.executeCommand(script, *server_.target, config_, kKind);

    const bool goOn = std::get<1>(GetParam());
    // Statement 1 ran; statement 2 met the end of the session, with the server's message.
    ASSERT_GE(host_.log.size(), 2u) << testing::PrintToString(host_.log);
    EXPECT_EQ(host_.log[0], "Ok");
    EXPECT_NE(host_.log[1].find(ending().endText), std::string::npos) << host_.log[1];
    if (goOn) {
        // Each statement after it fails on its own, with a message and a box, and the run ends
        // as a script run does: no report, the text in the history.
        ASSERT_EQ(host_.log.size(), 4u) << testing::PrintToString(host_.log);
        for (std::size_t i = 2; i < 4; ++i) {
            EXPECT_FALSE(host_.log[i].empty());
            EXPECT_NE(host_.log[i], "Ok");
        }
        EXPECT_EQ(host_.boxes, std::vector<std::string>(host_.log.begin() + 1, host_.log.end()));
        EXPECT_TRUE(host_.reports.empty()) << testing::PrintToString(host_.reports);
        EXPECT_EQ(history_.Count(), 1);
    } else {
        // The run ends at that statement, and the report shows its message a second time.
        EXPECT_EQ(host_.log.size(), 2u) << testing::PrintToString(host_.log);
        EXPECT_EQ(host_.boxes, std::vector<std::string> { host_.log[1] });
        EXPECT_EQ(host_.reports, std::vector<std::string> { host_.log[1] });
        EXPECT_EQ(history_.Count(), 0);
    }
    expectANewConnectWorks();
}

INSTANTIATE_TEST_SUITE_P(Engines, SessionEnds,
    testing::Combine(testing::ValuesIn(kEndings), testing::Bool(), testing::Bool()), [](const auto& info) {
        return std::string(std::get<0>(info.param).name)
            + (std::get<1>(info.param) ? "_ContinueAfterError" : "_StopAtTheError")
            + (std::get<2>(info.param) ? "_Autocommit" : "");
    });

} // namespace
