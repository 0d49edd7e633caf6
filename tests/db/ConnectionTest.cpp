// What the connection decides before any backend is involved.
#include "db/Connection.h"
#include "db/Dataset.h"

#include <gtest/gtest.h>

namespace {

struct EarlyFailure {
    const char* name;
    db::ServerType type;
    std::string remote;
    // When set, the login prompt answers with no credentials, which stands for a user closing the
    // login dialog.
    bool cancelLogin;
    std::string message;
    // Shows how far open() came: 0 means it failed before asking for a login, 1 means it asked
    // once and did not ask again.
    int promptsExpected;
};

void PrintTo(const EarlyFailure& c, std::ostream* out)
{
    *out << c.name;
}

class ConnectionEarlyFailure : public ::testing::TestWithParam<EarlyFailure> { };

TEST_P(ConnectionEarlyFailure, FailsWithTheExactMessage)
{
    const EarlyFailure& c = GetParam();
    db::Connection conn;
    conn.setDatabaseName("815234");
    conn.setServerType(c.type);
    conn.setRemoteDatabase(c.remote);
    int prompts = 0;
    // No user name or password is set on the connection, so a non-empty remote name leads open()
    // to this prompt. The counter lives outside the lambda so that it can be checked after the
    // failure.
    conn.setLoginPrompt([&](const std::string&, const std::string&) -> std::optional<db::Credentials> {
        ++prompts;
        if (c.cancelLogin)
            return std::nullopt;
        return db::Credentials { "u", "p" };
    });
    try {
        conn.open();
        // FAIL returns from the test at once, so the state checks after the try block run only
        // when open() threw a db::Error.
        FAIL() << "opened";
    } catch (const db::Error& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(prompts, c.promptsExpected);
    EXPECT_FALSE(conn.isConnected());
    EXPECT_FALSE(conn.inTransaction());
}

// The empty remote names expect 0 prompts, which fixes the order: the name is checked before the
// user is asked for anything. The cancelled logins carry a remote name to get past that check, and
// their message quotes the database name, not the remote one.
const EarlyFailure kEarlyFailures[] = {
    { "EmptyOdbcDataSource", db::ServerType::Odbc, "", false, "Name of remote database missing", 0 },
    { "EmptyPostgresServer", db::ServerType::PostgreSql, "", false, "Name of remote database missing", 0 },
    { "EmptyFirebirdPath", db::ServerType::Firebird, "", false, "Name of remote database missing", 0 },
    { "CancelledLoginPostgres", db::ServerType::PostgreSql, "127.0.0.1:1:x", true,
        "Cannot connect to database '815234'", 1 },
    { "CancelledLoginMySql", db::ServerType::MySql, "127.0.0.1:db", true,
        "Cannot connect to database '815234'", 1 },
};

INSTANTIATE_TEST_SUITE_P(Connection, ConnectionEarlyFailure, ::testing::ValuesIn(kEarlyFailures),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Connection, CommandsWhileClosedFailWithoutTouchingAServer)
{
    db::Connection conn;
    db::Dataset ds(conn);
    ds.setSql("SELECT 1");
    EXPECT_THROW(ds.open(), db::Error);
    EXPECT_FALSE(ds.isActive());
    EXPECT_THROW(conn.startTransaction(), db::Error);
    EXPECT_THROW(conn.commit(), db::Error);
    EXPECT_THROW(conn.serverVersionText(), db::Error);
    conn.close(); // harmless while closed
}

// The dataset is built from a reference to a connection that is then destroyed. Its open() must
// notice this and report the ordinary "not connected" text instead of reaching through the dead
// reference.
TEST(Connection, ADatasetOutlivingItsConnectionFailsCleanly)
{
    auto conn = std::make_unique<db::Connection>();
    db::Dataset ds(*conn);
    conn.reset();
    ds.setSql("SELECT 1");
    try {
        ds.open();
        FAIL() << "opened without a connection";
    } catch (const db::Error& e) {
        EXPECT_STREQ(e.what(), db::Connection::kNotConnected);
    }
}

} // namespace
