// What only the Firebird backend shows: its remote-name forms (embedded included), the Stop's
// second attachment and the login that may not use it, the
// transaction every statement runs in, and its values turned into text.
#include "ServerTest.h"

#include "Contract.h"
#include "db/Dataset.h"
#include "db/Session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <unistd.h>

namespace {

using contract::execute;

class Firebird : public ServerTest {
protected:
    Firebird()
        : ServerTest("QUARVEL_FB", db::ServerType::Firebird)
    {
    }

    std::string table(const std::string& stem) { return "fb_" + stem + "_" + std::to_string(::getpid()); }
};

TEST_F(Firebird, EveryRemoteNameFormReachesTheDatabase)
{
    const std::string port = serverValue("PORT");
    const std::string path = serverValue("DATABASE");
    const std::string forms[] = {
        "127.0.0.1/" + port + ":" + path, "inet://127.0.0.1:" + port + "/" + path,
        "127.0.0.1/" + port + ":quarvel", // an alias of the server's
    };
    for (const std::string& remote : forms) {
        SCOPED_TRACE(remote);
        auto conn = connect(remote);
        EXPECT_EQ(
            row(*conn, "SELECT MON$DATABASE_NAME FROM MON$DATABASE"), std::vector<std::string> { path });
    }
}

TEST_F(Firebird, ALocalPathOpensTheDatabaseEmbedded)
{
    const std::string path = serverValue("EMBEDDED");
    ASSERT_FALSE(path.empty()) << "QUARVEL_FB_EMBEDDED is not set";
    auto conn = connect(path);
    EXPECT_EQ(
        row(*conn,
            "SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"),
        std::vector<std::string> { "NULL" });
    EXPECT_EQ(conn->serverVersion().major, 3);
}

TEST_F(Firebird, VersionsComeFromTheServerAndTheInterfaceApi)
{
    auto conn = connect(server_.remote);
    const std::string text = conn->serverVersionText();
    EXPECT_NE(text.find("Firebird 3.0"), std::string::npos) << text;
    EXPECT_NE(text.find('\n'), std::string::npos)
        << "the server, its remote layer and the client, one line each";
    EXPECT_EQ(conn->serverVersion(), (db::Version { 3, 0 }));
    EXPECT_EQ(conn->clientVersion(), (db::Version { 3, 0 }));
}

TEST_F(Firebird, ValuesBecomeExactIsoText)
{
    auto conn = connect(server_.remote);
    EXPECT_EQ(
        row(*conn,
            "SELECT CAST(-0.05 AS NUMERIC(9,2)), CAST(-123456789012.345678 AS DECIMAL(18,6)), "
            "CAST(32767 AS SMALLINT), CAST(0.1 AS DOUBLE PRECISION), CAST(1.5 AS FLOAT), TRUE, "
            "CAST('13:45:06.5' AS TIME), CAST('0987-06-05 00:00:00.0001' AS TIMESTAMP), "
            "CAST('ab' AS CHAR(5)), CAST('\xc3\xa9' AS CHAR(2)), CAST(NULL AS INTEGER) FROM RDB$DATABASE"),
        (std::vector<std::string> { "-0.05", "-123456789012.345678", "32767", "0.1", "1.5", "TRUE",
            "13:45:06.5", "0987-06-05 00:00:00.0001", "ab   ", "\xc3\xa9 ", "NULL" }));
}

TEST_F(Firebird, ACommandWithoutATransactionCommitsAtOnceAndAFailedOneLeavesNothing)
{
    auto a = connect(server_.remote);
    auto b = connect(server_.remote);
    const std::string t = table("auto");
    execute(*a, "CREATE TABLE " + t + " (id INTEGER NOT NULL PRIMARY KEY)");
    execute(*a, "INSERT INTO " + t + " VALUES (1)");
    EXPECT_FALSE(a->inTransaction());
    EXPECT_EQ(row(*b, "SELECT COUNT(*) FROM " + t), std::vector<std::string> { "1" });
    EXPECT_THROW(
        execute(*a, "INSERT INTO " + t + " SELECT 2 FROM RDB$DATABASE UNION ALL SELECT 1 FROM RDB$DATABASE"),
        db::Error);
    EXPECT_EQ(row(*b, "SELECT COUNT(*) FROM " + t), std::vector<std::string> { "1" });
    b.reset(); // a table another connection has used cannot be dropped while it stays
    execute(*a, "DROP TABLE " + t);
}

TEST_F(Firebird, AQueryKeepsItsTransactionWhileItsBlobsAreRead)
{
    auto conn = connect(server_.remote);
    const std::string t = table("blobs");
    execute(*conn, "CREATE TABLE " + t + " (id INTEGER, body BLOB SUB_TYPE TEXT)");
    execute(*conn,
        "EXECUTE BLOCK AS DECLARE n INTEGER = 0; BEGIN WHILE (n < 2500) DO BEGIN INSERT INTO " + t
            + " VALUES (:n, 'text ' || :n); n = n + 1; END END");
    db::Dataset ds(*conn);
    ds.setSql("SELECT id, body FROM " + t + " ORDER BY id");
    ds.open();
    EXPECT_FALSE(ds.allFetched());
    ds.fetchAll();
    ASSERT_EQ(ds.rowCount(), 2500u);
    EXPECT_EQ(ds.cell(2499, 1).text, "text 2499");
    ds.close();

    // A query run as a command is opened and closed without asking for a single row.
    execute(*conn, "SELECT id FROM " + t);
    execute(*conn, "DROP TABLE " + t);
}

TEST_F(Firebird, AScriptsRollbackUndoesItsOwnTransaction)
{
    auto conn = connect(server_.remote);
    const std::string t = table("own");
    execute(*conn, "CREATE TABLE " + t + " (id INTEGER)");
    execute(*conn, "SET TRANSACTION");
    execute(*conn, "INSERT INTO " + t + " VALUES (1)");
    EXPECT_TRUE(conn->inTransaction());
    execute(*conn, "ROLLBACK");
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(row(*conn, "SELECT COUNT(*) FROM " + t), std::vector<std::string> { "0" });
    execute(*conn, "DROP TABLE " + t);
}

// The Stop goes through a second attachment of the same login, which deletes the statement
// from MON$STATEMENTS. A login that may not do that (not SYSDBA, the owner or RDB$ADMIN) keeps
// one attachment, and its Stop ends the statement with the cancel on the attachment itself.
TEST_F(Firebird, TheStopsSecondAttachmentIsKeptOnlyForALoginThatMayUseIt)
{
    auto admin = connect(server_.remote);
    const std::string attachmentsOf = "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = "
        + std::to_string(::getpid()) + " AND MON$USER = ";
    EXPECT_EQ(value(*admin, attachmentsOf + "'" + server_.user + "'"), "2");

    // A throwaway login of the test server's, with a password of this run's.
    const std::string user = "QUARVEL_PLAIN_" + std::to_string(::getpid());
    const std::string password = "p" + std::to_string(std::random_device {}());
    execute(*admin, "CREATE USER " + user + " PASSWORD '" + password + "'");
    struct DropUser {
        db::Connection& admin;
        const std::string& user;
        ~DropUser() { execute(admin, "DROP USER " + user); }
    } dropUser { *admin, user };

    auto plain = connect(server_.remote, user, password);
    EXPECT_EQ(value(*admin, attachmentsOf + "'" + user + "'"), "1");

    db::Session& session = plain->session();
    contract::StoppableCall call(session, [&] {
        session.execute(
            "EXECUTE BLOCK AS DECLARE n BIGINT = 0; BEGIN WHILE (n < 5000000000) DO n = n + 1; END");
    });
    EXPECT_THAT(call.stop(), testing::HasSubstr(contract::kFirebird.cancelledText));
}

} // namespace
