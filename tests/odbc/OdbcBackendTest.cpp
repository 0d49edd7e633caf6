// The ODBC backend on the test servers' data sources (scripts/test-servers.d/odbc): what the
// shared contract suite does not reach, the ways values are fetched, every diagnostic record,
// the connection string's login and the kinds served by an installed driver.
#include "db/Connection.h"
#include "db/Dataset.h"
#include "odbc/ConnectionString.h"
#include "odbc/OdbcApi.h"
#include "odbc/OdbcHandles.h"
#include "odbc/OdbcInstaller.h"
#include "odbc/SuggestedAttributes.h"
#include "support/TestConnection.h"
#include "support/TestServers.h"

#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using ::testing::HasSubstr;

// Gives the tests a configured ODBC environment and static helpers that keep no state, so a test
// may hold several connections at once.
class OdbcBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty text means the configuration is in place. A fatal failure in SetUp keeps the
        // test body from running, so the reason is reported once instead of as a string of
        // connection errors.
        if (const std::string why = testsupport::useTestOdbcConfiguration(); !why.empty())
            GTEST_FAIL() << why << ", whose test servers register the ODBC data sources";
    }

    // A server that is not configured ends the test with an exception carrying the reason, because
    // a function returning a pointer cannot use a fatal assertion.
    static std::unique_ptr<db::Connection> connect(db::ServerType type, const std::string& prefix)
    {
        const testsupport::TestServer server = testsupport::testServer(prefix);
        if (!server.missing.empty())
            throw std::runtime_error(server.missing);
        return testsupport::connectTestServer(type, server);
    }

    // For statements without rows: the Dataset lives for this one call, and a failure leaves as an
    // exception.
    static void execute(db::Connection& conn, const std::string& sql)
    {
        db::Dataset ds(conn);
        ds.setSql(sql);
        ds.execSql();
    }

    // The process id keeps test runs apart that use the same server at the same time.
    static std::string table(const std::string& stem)
    {
        return "q_" + stem + "_" + std::to_string(::getpid());
    }
};

// Lengths on both sides of every buffer size the backend guesses, in rows that share a fetch,
// and of the pieces a long value is read in (16 KB first, then growing).
TEST_F(OdbcBackendTest, TextsOfEveryLengthComeWholeWhateverTheDeclaredSize)
{
    // textType is the column type the long values are stored in, since the three servers do not
    // share one name for it.
    struct Source {
        const char* name;
        db::ServerType type;
        const char* prefix;
        const char* textType;
    };
    // SQLite keeps any length in a VARCHAR(10); its driver still reports 10.
    const Source sources[] = { { "SQLite", db::ServerType::Odbc, "QUARVEL_ODBC_SQLITE", "VARCHAR(10)" },
        { "PostgreSQL", db::ServerType::Odbc, "QUARVEL_ODBC_PG", "TEXT" },
        { "MariaDB", db::ServerType::Odbc, "QUARVEL_ODBC_MYSQL", "LONGTEXT" } };
    // The position in this list is the row's id and also picks its fill letter. Lengths such as
    // 255, 256 and 257 lie just below, on and just above a boundary, and 0 checks the empty text.
    const std::vector<int> lengths = { 0, 1, 9, 10, 11, 31, 32, 33, 255, 256, 257, 1000, 4095, 4096, 4097,
        16383, 16384, 16385, 70000, 147455, 147456, 1000000, 3000001 };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        auto conn = connect(source.type, source.prefix);
        const std::string t = table("lengths");
        execute(*conn, "CREATE TABLE " + t + " (id INTEGER, v " + source.textType + ")");
        // Row i repeats the letter 'a' + i, so row 3 is ten times d and the last, row 22, is all
        // w. Bytes left over from another row then show up even where the length is right.
        for (std::size_t i = 0; i < lengths.size(); ++i)
            execute(*conn,
                "INSERT INTO " + t + " VALUES (" + std::to_string(i) + ", '"
                    + std::string(static_cast<std::size_t>(lengths[i]), char('a' + i)) + "')");
        db::Dataset ds(*conn);
        // The computed column stands after the long text, so it shows whether a column is still
        // read correctly once a long value before it was fetched. The order makes row numbers
        // equal ids.
        ds.setSql("SELECT id, v, id * 2 FROM " + t + " ORDER BY id");
        ds.open();
        ds.fetchAll();
        // Fatal, because the loop below indexes the rows by the same count.
        ASSERT_EQ(ds.rowCount(), lengths.size());
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            EXPECT_EQ(ds.cell(i, 0).text, std::to_string(i));
            EXPECT_EQ(ds.cell(i, 1).text.size(), static_cast<std::size_t>(lengths[i])) << "row " << i;
            // npos means that no character other than the row's own letter was found; it also
            // holds for the empty text of row 0.
            EXPECT_EQ(ds.cell(i, 1).text.find_first_not_of(char('a' + i)), std::string::npos) << "row " << i;
            EXPECT_EQ(ds.cell(i, 2).text, std::to_string(2 * i));
        }
        execute(*conn, "DROP TABLE " + t);
    }
}

// The SQLite driver and psqlODBC read a whole result before its first row unless told to step
// or to fetch through a cursor. A query that fails at its 5,001st row shows which: read whole,
// it fails at once; streamed, the first rows come and the failure only cuts off the rest.
TEST_F(OdbcBackendTest, ResultsStreamThroughTheTestDataSourcesAndTheSuggestedKeywords)
{
    // In SQLite abs() of the smallest 64-bit integer is an overflow error, raised when row 5,001
    // is computed. The number is written as a subtraction because its positive part alone would
    // not fit an integer.
    const char* const sqliteQuery
        = "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 10000) "
          "SELECT i, CASE WHEN i > 5000 THEN abs(-9223372036854775807 - 1) ELSE i END FROM s";
    // The divisor is zero for every g but depends on the row, so the server cannot work it out
    // while planning. A plain 1 / 0 could fail before the first row.
    const char* const postgresQuery
        = "SELECT g, CASE WHEN g > 5000 THEN 1 / (g - g) ELSE g END FROM generate_series(1, 10000) g";
    // A new data source or connection string for a driver, with the keywords the tool suggests.
    const auto suggested = [](const char* driver, const char* file) {
        std::string text;
        // Each suggestion begins with a semicolon, so the result can be appended to a string:
        // StepAPI with the value 1 becomes ";StepAPI=1".
        for (const odbc::SuggestedAttribute& attribute : odbc::suggestedAttributes({ driver, file })) {
            // A suggestion without a value is only a keyword on offer and adds nothing to the
            // string.
            if (!attribute.value.empty())
                text += ";" + attribute.key + "=" + attribute.value;
        }
        return text;
    };
    // Supplies the login for the connection string put together by hand in the last entry.
    const testsupport::TestServer pg = testsupport::testServer("QUARVEL_PG");
    ASSERT_TRUE(pg.missing.empty()) << pg.missing;
    const std::string sqliteFile = testsupport::testServerValue("QUARVEL_ODBC_SQLITE", "FILE");
    // Holds a whole TestServer instead of a prefix, because the last two entries are built here.
    // Their fields are the remote string, user, password and the reason for being missing, which
    // is empty.
    struct Source {
        std::string name;
        db::ServerType type;
        testsupport::TestServer server;
        const char* query;
    };
    // The first three entries check the configured sources; the last two check that the suggested
    // keywords alone are enough to make a driver stream.
    const std::vector<Source> sources = {
        { "SQLite data source", db::ServerType::Odbc, testsupport::testServer("QUARVEL_ODBC_SQLITE"),
            sqliteQuery },
        { "PostgreSQL data source", db::ServerType::Odbc, testsupport::testServer("QUARVEL_ODBC_PG"),
            postgresQuery },
        { "PostgreSQL connection string", db::ServerType::Ado, testsupport::testServer("QUARVEL_ODBC_STRING"),
            postgresQuery },
        { "SQLite with the suggested keywords", db::ServerType::Ado,
            { "DRIVER=SQLite3;Database=" + odbc::bracedValue(sqliteFile)
                    + suggested("SQLite3", "libsqlite3odbc.so"),
                "", "", "" },
            sqliteQuery },
        { "psqlODBC with the suggested keywords", db::ServerType::Ado,
            { "DRIVER={PostgreSQL Unicode};Servername=127.0.0.1;Port="
                    + testsupport::testServerValue("QUARVEL_PG", "PORT")
                    + ";Database=" + testsupport::testServerValue("QUARVEL_PG", "DATABASE")
                    + suggested("PostgreSQL Unicode", "psqlodbcw.so"),
                pg.user, pg.password, "" },
            postgresQuery },
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        EXPECT_TRUE(source.server.missing.empty()) << source.server.missing;
        auto conn = testsupport::connectTestServer(source.type, source.server);
        db::Dataset ds(*conn);
        ds.setSql(source.query);
        // A driver that reads the whole result meets row 5,001 already in open(). That is noted as
        // a failure, and the loop goes on to the other sources.
        try {
            ds.open();
        } catch (const db::Error& error) {
            ADD_FAILURE() << "the driver read the whole result before the first row: " << error.what();
            continue;
        }
        ASSERT_GE(ds.rowCount(), 1000u);
        // Index 999 is the thousandth row, whose value is still its own number.
        EXPECT_EQ(ds.cell(999, 1).text, "1000");
        // The failure does not leave fetchAll() as an exception: the dataset is marked incomplete
        // and keeps the message.
        ds.fetchAll();
        EXPECT_TRUE(ds.isIncomplete());
        EXPECT_FALSE(ds.fetchError().empty());
        // The rows fetched before the failure stay (in row arrays: the arrays that came whole).
        EXPECT_GE(ds.rowCount(), 4000u);
        // Row 5,001 is the first to fail, so there can be no more than 5,000. The lower bound
        // allows for a row array lost because it contains the failing row.
        EXPECT_LE(ds.rowCount(), 5000u);
        ds.close();
        // The connection goes on working after the failed rest.
        ds.setSql("SELECT 1");
        ds.open();
        EXPECT_EQ(ds.cell(0, 0).text, "1");
    }
}

TEST_F(OdbcBackendTest, AMessageLongerThanABoxKeepsEveryLineAndRecord)
{
    auto conn = connect(db::ServerType::Odbc, "QUARVEL_ODBC_PG");
    try {
        // The percent sign in the exception text is filled with 2,000 times x, far more than the
        // 999 characters ShowDiagnostics hands over per message.
        execute(*conn,
            "DO $$BEGIN RAISE EXCEPTION 'first %', repeat('x', 2000) "
            "USING DETAIL = 'the detail line', HINT = 'the hint line'; END$$");
        FAIL() << "no error";
    } catch (const db::Error& error) {
        const std::string message = error.what();
        EXPECT_THAT(message, HasSubstr("first " + std::string(2000, 'x')));
        // psqlODBC passes the detail on (the hint it drops).
        EXPECT_THAT(message, HasSubstr("DETAIL: the detail line"));
    }
    // The connection goes on working.
    db::Dataset ds(*conn);
    ds.setSql("SELECT 1");
    ds.open();
    EXPECT_EQ(ds.cell(0, 0).text, "1");
}

TEST_F(OdbcBackendTest, ShowDiagnosticsCutsEachMessageAt999Characters)
{
    const testsupport::TestServer server = testsupport::testServer("QUARVEL_ODBC_PG");
    ASSERT_TRUE(server.missing.empty()) << server.missing;
    odbc::OdbcApi api;
    // The installer's name is left empty, as only driver manager calls are needed here, and load()
    // must not warn about it.
    ASSERT_TRUE(api.load({ {}, "libodbc.so.2" }).empty());
    // The connection is declared after the environment, so it is destroyed first, as ODBC
    // requires.
    odbc::Environment env(api);
    odbc::DbcHandle dbc(env);
    dbc.connect(server.remote, server.user, server.password);
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_TRUE(odbc::succeeded(api.SQLAllocHandle(SQL_HANDLE_STMT, dbc.handle(), &stmt)));
    const std::string sql = "DO $$BEGIN RAISE EXCEPTION '%', repeat('y', 1500); END$$";
    // The call has to fail. Its records stay on the statement only until the next call that uses
    // it, so they are read straight away.
    ASSERT_FALSE(odbc::succeeded(api.SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQL_NTS)));
    std::vector<std::string> shown;
    odbc::ShowDiagnostics(
        api, SQL_HANDLE_STMT, stmt, [&](const std::string& text) { shown.push_back(text); });
    ASSERT_FALSE(shown.empty());
    // The message holds 1,500 times y and is cut to 999 characters, while the exception in the
    // test before keeps its full text.
    EXPECT_EQ(shown[0].size(), 999u);
    EXPECT_THAT(shown[0], HasSubstr("yyyy"));
    // The raw handle has no owner, so it is freed by hand while its connection still exists.
    api.SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

TEST_F(OdbcBackendTest, TheConnectionStringLoginIsBracedSoAPasswordCannotAddAttributes)
{
    auto admin = connect(db::ServerType::Ado, "QUARVEL_ODBC_STRING");
    const std::string role = "q_role_" + std::to_string(::getpid());
    // Without braces the semicolons would end the password after p and set Database to postgres.
    // The closing braces inside it also test that a brace in the value does not end the quoting
    // early.
    const std::string password = "p;Database=postgres;x={y}}";
    // Clears a role left behind by an earlier run that had the same process id.
    execute(*admin, "DROP ROLE IF EXISTS " + role);
    // The literal has to be the same text as password above. It contains no single quote, so it
    // can stand in the statement as it is.
    execute(*admin, "CREATE ROLE " + role + " LOGIN PASSWORD 'p;Database=postgres;x={y}}'");
    const testsupport::TestServer server = testsupport::testServer("QUARVEL_ODBC_STRING");
    // Set up by hand because it takes the server's string but logs in as the new role.
    db::Connection conn;
    conn.setServerType(db::ServerType::Ado);
    conn.setRemoteDatabase(server.remote);
    conn.setUserName(role);
    conn.setPassword(password);
    conn.open();
    db::Dataset ds(conn);
    // The server itself is asked who is logged in and where, so the answer shows how the string
    // was really understood.
    ds.setSql("SELECT current_user, current_database()");
    ds.open();
    EXPECT_EQ(ds.cell(0, 0).text, role);
    // The database of the string, not one smuggled in through the password.
    EXPECT_EQ(ds.cell(0, 1).text, testsupport::testServerValue("QUARVEL_PG", "DATABASE"));
    ds.close();
    conn.close();
    execute(*admin, "DROP ROLE " + role);
}

TEST_F(OdbcBackendTest, TheServerVersionTextNamesServerAndDriver)
{
    auto conn = connect(db::ServerType::Odbc, "QUARVEL_ODBC_MYSQL");
    EXPECT_THAT(conn->serverVersionText(), ::testing::StartsWith("MariaDB 10.11"));
    EXPECT_THAT(conn->serverVersionText(), HasSubstr("\nODBC driver libmaodbc.so 03.01"));
    EXPECT_EQ(conn->serverVersion(), (db::Version { 10, 11 }));
    // The driver's "03.01" is read as numbers, so the leading zeros are gone and the version is
    // 3.1.
    EXPECT_EQ(conn->clientVersion(), (db::Version { 3, 1 }));
}

// One server kind with an address that cannot be connected to, and the pieces its error message
// must contain.
struct KindCase {
    const char* name;
    db::ServerType type;
    std::string remote;
    std::vector<std::string> messageParts;
};

// GoogleTest finds this overload through the argument's type and prints the name; without it a
// failing case would show the bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

// Takes SetUp from the base, so the cases run with the same ODBC configuration as the other tests.
class ServedByAnInstalledDriver : public OdbcBackendTest, public ::testing::WithParamInterface<KindCase> { };

TEST_P(ServedByAnInstalledDriver, ConnectsUpToTheClientAndSaysWhatIsMissing)
{
    db::Connection conn;
    conn.setServerType(GetParam().type);
    conn.setRemoteDatabase(GetParam().remote);
    conn.setUserName("sa");
    conn.setPassword("secret");
    // Keeps a case from waiting long should the address not answer at once.
    conn.setConnectTimeout(3);
    try {
        conn.open();
        FAIL() << "connected";
    } catch (const db::Error& error) {
        // Every piece has to be there: for FreeTDS both the driver's tag and its reason, for the
        // others what has to be installed.
        for (const std::string& part : GetParam().messageParts)
            EXPECT_THAT(error.what(), HasSubstr(part));
        // The password must not reach the message, which may well be shown or logged.
        EXPECT_THAT(error.what(), ::testing::Not(HasSubstr("secret")));
    }
    // A failed open() must leave the object closed, not half connected.
    EXPECT_FALSE(conn.isConnected());
}

// Port 9 on loopback (discard) is closed here: the driver itself reports that it cannot connect.
INSTANTIATE_TEST_SUITE_P(OdbcBackend, ServedByAnInstalledDriver,
    ::testing::Values(KindCase { "SqlServerThroughFreeTds", db::ServerType::SqlServer, "127.0.0.1,9:master",
                          { "[FreeTDS]", "Unable to connect" } },
        KindCase { "SybaseThroughFreeTds", db::ServerType::Sybase, "127.0.0.1,9",
            { "[FreeTDS]", "Unable to connect" } },
        KindCase { "OracleWithoutItsDriver", db::ServerType::Oracle, "//127.0.0.1:9/XE",
            { "No Oracle ODBC driver", "Instant Client" } },
        KindCase { "Db2WithoutItsClient", db::ServerType::Db2, "SAMPLE",
            { "libdb2.so.1", "IBM Data Server Driver" } }),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

} // namespace
