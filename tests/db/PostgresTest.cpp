// What only the PostgreSQL backend shows: its remote-name forms, the server's message lines,
// the failed transaction block, ISO dates whatever the server's style.
#include "db/Connection.h"
#include "db/Dataset.h"

#include "support/TestServers.h"

#include <gtest/gtest.h>

namespace {

class Postgres : public ::testing::Test {
protected:
    void SetUp() override
    {
        server_ = testsupport::testServer("QUARVEL_PG");
        if (!server_.missing.empty())
            GTEST_FAIL() << server_.missing;
        port_ = testsupport::testServerValue("QUARVEL_PG", "PORT");
    }

    std::unique_ptr<db::Connection> connect(const std::string& remote)
    {
        auto conn = std::make_unique<db::Connection>();
        conn->setServerType(db::ServerType::PostgreSql);
        conn->setRemoteDatabase(remote);
        conn->setUserName(server_.user);
        conn->setPassword(server_.password);
        conn->open();
        return conn;
    }

    static std::string value(db::Connection& conn, const std::string& sql)
    {
        db::Dataset ds(conn);
        ds.setSql(sql);
        ds.open();
        return ds.isEmpty() ? "(no row)" : std::string(ds.cell(0, 0).text);
    }

    static std::string failure(db::Connection& conn, const std::string& sql)
    {
        db::Dataset ds(conn);
        ds.setSql(sql);
        try {
            ds.execSql();
        } catch (const db::Error& e) {
            return e.what();
        }
        return "(no failure)";
    }

    testsupport::TestServer server_;
    std::string port_;
};

TEST_F(Postgres, EveryRemoteNameFormReachesTheDatabase)
{
    const std::string forms[] = {
        "127.0.0.1:" + port_ + ":quarvel",
        "host=127.0.0.1 port=" + port_ + " dbname=quarvel",
        "postgresql://127.0.0.1:" + port_ + "/quarvel",
        testsupport::testServerValue("QUARVEL_PG", "SOCKET_DIR") + ":" + port_ + ":quarvel",
    };
    for (const std::string& remote : forms) {
        SCOPED_TRACE(remote);
        auto conn = connect(remote);
        EXPECT_EQ(value(*conn, "SELECT current_database()"), "quarvel");
    }
}

TEST_F(Postgres, ServerMessagesKeepTheirDetailHintAndPositionLines)
{
    auto conn = connect(server_.remote);
    const std::string hint = failure(*conn, "SELECT 1 + 'a'::text");
    EXPECT_NE(hint.find("ERROR:  operator does not exist: integer + text"), std::string::npos) << hint;
    EXPECT_NE(hint.find("\nLINE 1: SELECT 1 + 'a'::text"), std::string::npos) << hint;
    EXPECT_NE(hint.find("\nHINT:  No operator matches the given name and argument types."), std::string::npos)
        << hint;

    failure(*conn, "CREATE TEMP TABLE k (id int PRIMARY KEY)");
    failure(*conn, "INSERT INTO k VALUES (1)");
    const std::string detail = failure(*conn, "INSERT INTO k VALUES (1)");
    EXPECT_NE(detail.find("\nDETAIL:  Key (id)=(1) already exists."), std::string::npos) << detail;
    EXPECT_NE(detail.back(), '\n');
}

TEST_F(Postgres, CommitOfAFailedTransactionBlockIsAFailure)
{
    auto conn = connect(server_.remote);
    conn->startTransaction();
    failure(*conn, "SELECT no_such_column FROM pg_class");
    EXPECT_TRUE(conn->inTransaction()) << "a failed block is still open until it ends";
    EXPECT_THROW(conn->commit(), db::Error);
    EXPECT_FALSE(conn->inTransaction());
}

TEST_F(Postgres, DatesAreIsoWhateverTheServersStyle)
{
    auto conn = connect("host=127.0.0.1 port=" + port_ + " dbname=quarvel options='-c datestyle=SQL,DMY'");
    EXPECT_EQ(value(*conn, "SELECT DATE '2024-02-29'"), "2024-02-29");
    EXPECT_EQ(value(*conn, "SELECT TIMESTAMP '2024-02-29 13:45:06.5'"), "2024-02-29 13:45:06.5");
    // Input keeps the day-month order that the server was set to.
    EXPECT_EQ(value(*conn, "SELECT '01/02/2024'::date"), "2024-02-01");
}

TEST_F(Postgres, ByteaInTheOlderEscapeFormIsDecodedToo)
{
    auto conn = connect(server_.remote);
    failure(*conn, "SET bytea_output = 'escape'");
    db::Dataset ds(*conn);
    ds.setSql("SELECT decode('00015c7fff', 'hex')");
    ds.open();
    ASSERT_EQ(ds.rowCount(), 1u);
    EXPECT_EQ(ds.cell(0, 0).text, std::string_view("\x00\x01\\\x7f\xff", 5));
}

TEST_F(Postgres, SeveralStatementsAsOneQueryShowTheFirstResultWithRows)
{
    auto conn = connect(server_.remote);
    db::Dataset ds(*conn);
    ds.setSql("CREATE TEMP TABLE m (n int); INSERT INTO m VALUES (7); SELECT n FROM m; SELECT 99");
    ds.open();
    ASSERT_EQ(ds.rowCount(), 1u);
    EXPECT_EQ(ds.cell(0, 0).text, "7");
    ds.setSql("SELECT 1; SELECT * FROM no_such_table");
    EXPECT_THROW(
        {
            ds.open();
            ds.fetchAll();
        },
        db::Error);
    EXPECT_EQ(value(*conn, "SELECT 5"), "5");
}

} // namespace
