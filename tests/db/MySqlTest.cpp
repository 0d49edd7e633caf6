// What only the MySQL backend shows: its remote-name forms, the connector's own version, BIT
// values, several statements in one text and the server's transaction flag.
#include "ServerTest.h"

#include "Contract.h"
#include "db/Dataset.h"

#include <gtest/gtest.h>

namespace {

using contract::execute;

class MySql : public ServerTest {
protected:
    MySql()
        : ServerTest("QUARVEL_MYSQL", db::ServerType::MySql)
    {
    }
};

TEST_F(MySql, EveryRemoteNameFormReachesTheDatabase)
{
    const std::string port = serverValue("PORT");
    const std::string socket = serverValue("SOCKET");
    // Each remote name comes with the database that should be current after connecting. The bare
    // socket path names none, so DATABASE() is null there, which row() gives as "NULL".
    const std::pair<std::string, std::string> forms[] = {
        { "127.0.0.1:" + port + ":quarvel", "quarvel" },
        { socket + ":quarvel", "quarvel" },
        { socket, "NULL" },
    };
    for (const auto& [remote, database] : forms) {
        SCOPED_TRACE(remote);
        auto conn = connect(remote);
        EXPECT_EQ(row(*conn, "SELECT DATABASE()"), std::vector<std::string> { database });
    }
}

TEST_F(MySql, VersionTextNamesTheServer)
{
    auto conn = connect(server_.remote);
    // These checks hold only for a MariaDB server of major version 10.
    EXPECT_NE(conn->serverVersionText().find("MariaDB"), std::string::npos) << conn->serverVersionText();
    EXPECT_EQ(conn->serverVersion().major, 10);
}

TEST_F(MySql, BitValuesShowAsNumbersAndTextAsUtf8)
{
    auto conn = connect(server_.remote);
    // A temporary table belongs to its session, so it needs no unique name and no cleanup.
    execute(*conn, "CREATE TEMPORARY TABLE bits (small BIT(3), wide BIT(64), t VARCHAR(10))");
    // b'101' is 4 + 1 = 5. The 64 one bits are 2^64 - 1, which a signed 64-bit conversion would
    // show as -1. The escaped bytes are two letters of two UTF-8 bytes each.
    execute(*conn,
        "INSERT INTO bits VALUES (b'101', "
        "b'1111111111111111111111111111111111111111111111111111111111111111', "
        "'gr\xc3\xbc\xc3\x9f')");
    EXPECT_EQ(row(*conn, "SELECT small, wide, t FROM bits"),
        (std::vector<std::string> { "5", "18446744073709551615", "gr\xc3\xbc\xc3\x9f" }));
}

TEST_F(MySql, SeveralStatementsInOneTextRunAndTheFirstResultShows)
{
    auto conn = connect(server_.remote);
    execute(*conn, "CREATE TEMPORARY TABLE m (n INT); INSERT INTO m VALUES (7); INSERT INTO m VALUES (8)");
    // The table holds 7 and 8 at this point, so the count after inserting 9 is 3. The INSERT gives
    // no rows and is passed over, and the 99 comes too late to be the first result.
    EXPECT_EQ(row(*conn, "INSERT INTO m VALUES (9); SELECT COUNT(*) FROM m; SELECT 99"),
        std::vector<std::string> { "3" });
    // The first INSERT stays although the second fails, which makes 3 + 1 = 4 rows below. That
    // count also shows that the connection still works after the error.
    EXPECT_THROW(
        execute(*conn, "INSERT INTO m VALUES (10); INSERT INTO no_such_table VALUES (1)"), db::Error);
    EXPECT_EQ(row(*conn, "SELECT COUNT(*) FROM m"), std::vector<std::string> { "4" });
}

TEST_F(MySql, AutocommitSwitchedOffByTheScriptCountsAsAnOpenTransaction)
{
    auto conn = connect(server_.remote);
    // The engine is named because the transaction state depends on a table that takes part in
    // transactions.
    execute(*conn, "CREATE TEMPORARY TABLE a (n INT) ENGINE=InnoDB");
    execute(*conn, "SET autocommit = 0");
    execute(*conn, "INSERT INTO a VALUES (1)");
    // No transaction was started by a call or by a statement, so this state comes from the INSERT
    // under autocommit = 0. After the commit it is false again, although autocommit is still off.
    EXPECT_TRUE(conn->inTransaction());
    conn->commit();
    EXPECT_FALSE(conn->inTransaction());
}

} // namespace
