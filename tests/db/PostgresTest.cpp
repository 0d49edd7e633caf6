// What only the PostgreSQL backend shows: its remote-name forms, the server's message lines,
// the failed transaction block, ISO dates whatever the server's style.
#include "ServerTest.h"

#include "Contract.h"
#include "db/Dataset.h"

#include <gtest/gtest.h>

namespace {

using contract::execute;

class Postgres : public ServerTest {
protected:
    Postgres()
        : ServerTest("QUARVEL_PG", db::ServerType::PostgreSql)
    {
    }

    void SetUp() override
    {
        ServerTest::SetUp();
        // Kept because more than one test builds a remote name with it.
        port_ = serverValue("PORT");
    }

    std::string port_;
};

TEST_F(Postgres, EveryRemoteNameFormReachesTheDatabase)
{
    // The last form starts with the directory of the Unix socket in place of a host. The port is
    // needed there too, since PostgreSQL makes it part of the socket file's name.
    const std::string forms[] = {
        "127.0.0.1:" + port_ + ":quarvel",
        "host=127.0.0.1 port=" + port_ + " dbname=quarvel",
        "postgresql://127.0.0.1:" + port_ + "/quarvel",
        serverValue("SOCKET_DIR") + ":" + port_ + ":quarvel",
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

    // The results of these two are not checked, but if either failed, the third statement would
    // not give the duplicate key that is looked for below.
    failure(*conn, "CREATE TEMP TABLE k (id int PRIMARY KEY)");
    failure(*conn, "INSERT INTO k VALUES (1)");
    const std::string detail = failure(*conn, "INSERT INTO k VALUES (1)");
    EXPECT_NE(detail.find("\nDETAIL:  Key (id)=(1) already exists."), std::string::npos) << detail;
    // libpq ends its messages with a newline, which must be gone from the error's text.
    EXPECT_NE(detail.back(), '\n');
}

TEST_F(Postgres, CommitOfAFailedTransactionBlockIsAFailure)
{
    auto conn = connect(server_.remote);
    conn->startTransaction();
    failure(*conn, "SELECT no_such_column FROM pg_class");
    EXPECT_TRUE(conn->inTransaction()) << "a failed block is still open until it ends";
    // The server itself reports no error here: it answers the COMMIT with a rollback. The backend
    // has to turn that into an exception, and the block is over all the same.
    EXPECT_THROW(conn->commit(), db::Error);
    EXPECT_FALSE(conn->inTransaction());
}

TEST_F(Postgres, DatesAreIsoWhateverTheServersStyle)
{
    // The session starts with the style SQL, DMY, in which the first date would read 29/02/2024.
    auto conn = connect("host=127.0.0.1 port=" + port_ + " dbname=quarvel options='-c datestyle=SQL,DMY'");
    EXPECT_EQ(value(*conn, "SELECT DATE '2024-02-29'"), "2024-02-29");
    EXPECT_EQ(value(*conn, "SELECT TIMESTAMP '2024-02-29 13:45:06.5'"), "2024-02-29 13:45:06.5");
    // Input keeps the day-month order that the server was set to.
    EXPECT_EQ(value(*conn, "SELECT '01/02/2024'::date"), "2024-02-01");
}

TEST_F(Postgres, ByteaInTheOlderEscapeFormIsDecodedToo)
{
    auto conn = connect(server_.remote);
    // In this form the server sends the five bytes as \000\001\\\177\377, so both the octal
    // escapes and the doubled backslash have to be undone.
    failure(*conn, "SET bytea_output = 'escape'");
    db::Dataset ds(*conn);
    ds.setSql("SELECT decode('00015c7fff', 'hex')");
    ds.open();
    ASSERT_EQ(ds.rowCount(), 1u);
    // The length is given because the value starts with a zero byte, at which a plain literal
    // would end.
    EXPECT_EQ(ds.cell(0, 0).text, std::string_view("\x00\x01\\\x7f\xff", 5));
}

TEST_F(Postgres, SeveralStatementsAsOneQueryShowTheFirstResultWithRows)
{
    auto conn = connect(server_.remote);
    db::Dataset ds(*conn);
    // CREATE and INSERT give no rows, so the 7 is the first result with rows, and the 99 after it
    // is not shown.
    ds.setSql("CREATE TEMP TABLE m (n int); INSERT INTO m VALUES (7); SELECT n FROM m; SELECT 99");
    ds.open();
    ASSERT_EQ(ds.rowCount(), 1u);
    EXPECT_EQ(ds.cell(0, 0).text, "7");
    ds.setSql("SELECT 1; SELECT * FROM no_such_table");
    // The first statement succeeds, so the error of the second may come up only while the rows are
    // read; the block therefore covers both open() and fetchAll().
    EXPECT_THROW(
        {
            ds.open();
            ds.fetchAll();
        },
        db::Error);
    // The failed text must leave nothing behind that the next query could take for its own result.
    EXPECT_EQ(value(*conn, "SELECT 5"), "5");
}

} // namespace
