// The connection layer's contract, run over every backend configuration.
#include "Contract.h"

#include "db/Session.h"
#include "support/TestServers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <unistd.h>

namespace contract {

namespace {
std::string hostPortQuarvel(int port)
{
    return "127.0.0.1:" + std::to_string(port) + ":quarvel";
}
// Firebird separates host and port with a slash and puts the database path after the colon. The
// path need not exist, since the name is used against a port that never answers.
std::string firebirdAtPort(int port)
{
    return "127.0.0.1/" + std::to_string(port) + ":/nowhere/quarvel.fdb";
}
} // namespace

// One line per backend configuration.
// clang-format off
const Backend kBackends[] = {
    {"PostgreSQL", db::ServerType::PostgreSql, "QUARVEL_PG", &kPostgres, "libpq5", hostPortQuarvel},
    {"MariaDB", db::ServerType::MySql, "QUARVEL_MYSQL", &kMySql, "libmariadb3", hostPortQuarvel},
    {"Firebird", db::ServerType::Firebird, "QUARVEL_FB", &kFirebird, "libfbclient2", firebirdAtPort},
    {"Interbase", db::ServerType::Interbase, "QUARVEL_FB", &kFirebird, "libfbclient2", firebirdAtPort},
    {"SqliteViaOdbc", db::ServerType::Odbc, "QUARVEL_ODBC_SQLITE", &kSqlite, "unixodbc", nullptr},
    {"PostgreSQLViaOdbc", db::ServerType::Odbc, "QUARVEL_ODBC_PG", &kPostgres, "unixodbc", nullptr},
    {"MariaDBViaOdbc", db::ServerType::Odbc, "QUARVEL_ODBC_MYSQL", &kMySql, "unixodbc", nullptr},
    {"ConnectionString", db::ServerType::Ado, "QUARVEL_ODBC_STRING", &kPostgres, "unixodbc",
     [](int port) {
         // This backend takes a whole ODBC connection string as its remote name, so the port goes
         // in as a keyword. User and password are set on the connection separately.
         return "DRIVER={PostgreSQL Unicode};Servername=127.0.0.1;Port=" + std::to_string(port) + ";Database=quarvel";
     }},
};
// clang-format on

namespace {

using Row = std::vector<std::optional<std::string>>;

// Column names come back in the engine's own case; Firebird, for one, folds unquoted names to
// upper case. Taking unsigned char matters because tolower is undefined for negative values, which
// a plain char above 127 can be.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Gives 512 digits, high half of the byte first: 171 gives 171 >> 4 = 10, "a", and 171 & 15 = 11,
// "b", so "ab". The order must match allBytes(), which is the value expected back.
std::string hexOfAllBytes()
{
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (int b = 0; b < 256; ++b) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// The first byte is zero, so the string must be handled by its length; treated as a C string it
// would look empty.
std::string allBytes()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

// Each test runs once per backend. SetUp finds the server, the test opens connections with
// connect() and names its tables with table(), and TearDown drops whatever names were handed out.
class ContractTest : public ::testing::TestWithParam<Backend> {
protected:
    const Backend& backend() const { return GetParam(); }
    const Dialect& dialect() const { return *GetParam().dialect; }

    void SetUp() override
    {
        // The ODBC data sources of the test servers live in a driver-manager configuration of
        // their own (scripts/test-servers.d/odbc).
        const std::string odbcFolder = testsupport::testServerValue("QUARVEL", "ODBCSYSINI");
        if (!odbcFolder.empty()) {
            // The variables are set before the test opens its first connection, as the driver
            // manager looks up its data sources through them. The 1 replaces values already in the
            // environment.
            setenv("ODBCSYSINI", odbcFolder.c_str(), 1);
            setenv("ODBCINI", testsupport::testServerValue("QUARVEL", "ODBCINI").c_str(), 1);
        }
        server_ = testsupport::testServer(backend().envPrefix);
        // A server that is not configured fails the test rather than skipping it. A fatal failure
        // in SetUp keeps the test body from running, but TearDown still runs.
        if (!server_.missing.empty())
            GTEST_FAIL() << server_.missing;
    }

    void TearDown() override
    {
        // Without tables there is nothing to drop, and without a server there is nothing to
        // connect to.
        if (tables_.empty() || !server_.missing.empty())
            return;
        try {
            // A fresh connection is needed because those of the test body are local to it and gone
            // by now, along with any transaction or half-read result that could hold a table. The
            // first DROP that fails ends the loop, and the tables after it stay.
            auto conn = connect();
            for (const std::string& t : tables_)
                execute(*conn, "DROP TABLE " + t);
        } catch (const std::exception&) {
            // Leftover tables carry this process's id; they do not disturb later runs.
        }
    }

    // A connection of the backend under test, opened with the test server's login.
    std::unique_ptr<db::Connection> connect()
    {
        // Both user name and password are set, so no login prompt is needed. The caller owns the
        // connection, and a failed open() reaches the test as an exception.
        auto conn = std::make_unique<db::Connection>();
        conn->setDatabaseName("contract");
        conn->setServerType(backend().type);
        conn->setRemoteDatabase(server_.remote);
        conn->setUserName(server_.user);
        conn->setPassword(server_.password);
        conn->open();
        return conn;
    }

    // A table name of this test and process, dropped after the test.
    std::string table(const std::string& stem)
    {
        // With stem "tx" in process 4242 this gives q_tx_4242. Firebird and Interbase read the
        // same server variables, so one run can use the same name there twice; the drop after the
        // first test clears the way for the second.
        std::string name = "q_" + stem + "_" + std::to_string(::getpid());
        // Noted before the table is created, so that a test failing halfway still has it dropped.
        tables_.push_back(name);
        return name;
    }

    // Reads the whole result into strings of its own, which stay valid after the dataset is gone.
    // A NULL becomes an empty optional and stays distinct from an empty text.
    static std::vector<Row> queryAll(db::Connection& conn, const std::string& sql)
    {
        db::Dataset ds(conn);
        ds.setSql(sql);
        ds.open();
        ds.fetchAll();
        std::vector<Row> rows;
        for (std::size_t r = 0; r < ds.rowCount(); ++r) {
            Row row;
            for (std::size_t c = 0; c < ds.fields().size(); ++c) {
                const db::Cell cell = ds.cell(r, c);
                row.push_back(
                    cell.isNull ? std::nullopt : std::optional<std::string>(std::string(cell.text)));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // The number is returned as text, to be compared with strings such as "2". A result of any
    // other shape gives "?", which fails the comparison with a readable value. What is counted is
    // what the given connection can see, and the transaction tests rely on this.
    std::string count(db::Connection& conn, const std::string& t)
    {
        auto rows = queryAll(conn, "SELECT COUNT(*) FROM " + t);
        return rows.size() == 1 && rows[0].size() == 1 && rows[0][0] ? *rows[0][0] : "?";
    }

    // Makes a table with an integer key id and a short text v. Call it before starting a
    // transaction when a second connection has to see the table.
    std::string createKeyed(db::Connection& conn, const std::string& stem)
    {
        const std::string t = table(stem);
        execute(conn,
            "CREATE TABLE " + t + " (id " + dialect().integerType + dialect().primaryKey + ", v "
                + dialect().textType + ")");
        return t;
    }

    testsupport::TestServer server_;
    std::vector<std::string> tables_;
};

TEST_P(ContractTest, ConnectsThroughTheLoginPromptAndReportsVersions)
{
    db::Connection conn;
    conn.setDatabaseName("4711");
    conn.setServerType(backend().type);
    conn.setRemoteDatabase(server_.remote);
    std::vector<std::string> asked;
    // Records the arguments of each call, so the test can check both how often the login was asked
    // for and which user name was offered.
    conn.setLoginPrompt([&](const std::string& name, const std::string& lastUser) {
        asked.push_back(name + "|" + lastUser);
        return std::optional<db::Credentials>(db::Credentials { server_.user, server_.password });
    });
    conn.open();
    ASSERT_TRUE(conn.isConnected());
    // The part after the bar is empty because nobody has logged in on this connection yet.
    EXPECT_EQ(asked, std::vector<std::string> { "4711|" });
    EXPECT_EQ(conn.userName(), server_.user);

    EXPECT_FALSE(conn.serverVersionText().empty());
    EXPECT_EQ(conn.serverVersion().major, dialect().serverMajor);
    // Major and minor are added so that a version with a zero in one of the two places still
    // counts as known.
    EXPECT_GT(conn.clientVersion().major + conn.clientVersion().minor, 0);
    EXPECT_FALSE(conn.inTransaction());

    conn.close();
    EXPECT_FALSE(conn.isConnected());
    // The next login offers the user name typed at the last one.
    conn.open();
    EXPECT_EQ(asked.back(), "4711|" + server_.user);
}

TEST_P(ContractTest, WrongPasswordFailsWithTheServersMessage)
{
    if (!dialect().wrongPasswordText)
        GTEST_SKIP() << dialect().name << " has no passwords";
    db::Connection conn;
    conn.setServerType(backend().type);
    conn.setRemoteDatabase(server_.remote);
    conn.setUserName(server_.user);
    // The suffix makes the password differ from the right one whatever that is, even when it is
    // empty.
    conn.setPassword(server_.password + "-wrong");
    try {
        conn.open();
        FAIL() << "connected with a wrong password";
    } catch (const db::Error& e) {
        // The text is searched for, not compared whole, because the server's answer also holds
        // parts that vary, such as the user name.
        EXPECT_NE(std::string(e.what()).find(dialect().wrongPasswordText), std::string::npos) << e.what();
    }
    EXPECT_FALSE(conn.isConnected());
}

TEST_P(ContractTest, QueryGivesFieldsClassesNullsAndWholeValues)
{
    auto conn = connect();
    const Dialect& d = dialect();
    const std::string t = table("values");
    execute(*conn,
        "CREATE TABLE " + t + " (id " + d.integerType + d.primaryKey + ", amount " + d.decimalType
            + ", label " + d.textType + ", body " + d.longTextType + ", data " + d.binaryType + ", born "
            + d.dateType + ", stamp " + d.timestampType + ")");
    // The piece has 10 characters including the line break, so 1000 of them make 10,000. The
    // breaks also check that line ends come back unchanged.
    const std::string tenK = [] {
        std::string s;
        for (int i = 0; i < 1000; ++i)
            s += "abcdefghi\n";
        return s;
    }();
    // The byte escapes spell é and ö in UTF-8. A \x escape takes in all hex digits that follow it;
    // here "l" and "r" end them, but a letter from a to f in that place would be swallowed.
    execute(*conn,
        "INSERT INTO " + t + " VALUES (1, 12345678901234.5678, 'h\xc3\xa9llo w\xc3\xb6rld', '" + tenK + "', "
            + d.binaryLiteral(hexOfAllBytes()) + ", '2024-02-29', '2024-02-29 13:45:06')");
    // Grown on the server to 160,000 characters, past any statement or packet limit.
    for (int i = 0; i < 4; ++i)
        execute(*conn, "UPDATE " + t + " SET body = " + d.concat("body", "body"));
    // The empty label next to the NULLs checks that the two are kept apart.
    execute(*conn, "INSERT INTO " + t + " VALUES (2, NULL, '', NULL, NULL, NULL, NULL)");

    db::Dataset ds(*conn);
    ds.setSql("SELECT id, amount, label, body, data, born, stamp FROM " + t + " ORDER BY id");
    ds.open();
    ds.fetchAll();
    const std::vector<std::pair<std::string, db::FieldClass>> expectedFields { { "id",
                                                                                   db::FieldClass::Integer },
        { "amount", d.decimalClass }, { "label", db::FieldClass::Text }, { "body", db::FieldClass::Text },
        { "data", db::FieldClass::Binary }, { "born", d.dateClass }, { "stamp", d.timestampClass } };
    // Fatal, because the loop below indexes the fields by the expected count.
    ASSERT_EQ(ds.fields().size(), expectedFields.size());
    for (std::size_t c = 0; c < expectedFields.size(); ++c) {
        EXPECT_EQ(lower(ds.fields()[c].name), expectedFields[c].first);
        EXPECT_EQ(ds.fields()[c].type, expectedFields[c].second) << "field " << expectedFields[c].first;
    }
    ASSERT_EQ(ds.rowCount(), 2u);

    // Four doublings on the server make 2^4 = 16 copies, 16 x 10,000 = 160,000 characters. A
    // change to the number of updates above has to be matched here.
    std::string longText;
    for (int i = 0; i < 16; ++i)
        longText += tenK;
    const std::vector<std::optional<std::string>> first { "1", d.decimalValue, "h\xc3\xa9llo w\xc3\xb6rld",
        longText, allBytes(), "2024-02-29", "2024-02-29 13:45:06" };
    for (std::size_t c = 0; c < first.size(); ++c) {
        const db::Cell cell = ds.cell(0, c);
        ASSERT_FALSE(cell.isNull) << "field " << c;
        // Compared as a plain condition so that a mismatch prints the size and the first 80 bytes
        // instead of two texts of 160,000 characters.
        EXPECT_TRUE(cell.text == *first[c]) << "field " << c << ": got " << cell.text.size()
                                            << " bytes: " << std::string(cell.text.substr(0, 80));
    }
    EXPECT_EQ(ds.cell(1, 0).text, "2");
    EXPECT_TRUE(ds.cell(1, 1).isNull);
    EXPECT_FALSE(ds.cell(1, 2).isNull) << "an empty text is not NULL";
    EXPECT_EQ(ds.cell(1, 2).text, "");
    // Columns 3 to 6 are body, data, born and stamp; the label in column 2 is the empty text
    // checked above.
    for (std::size_t c = 3; c < 7; ++c)
        EXPECT_TRUE(ds.cell(1, c).isNull) << "field " << c;
}

// A colon often marks a parameter in SQL layers. Both the single and the double colon must reach
// the server as ordinary characters of the literal.
TEST_P(ContractTest, StatementTextIsUsedAsGivenWithColons)
{
    auto conn = connect();
    auto rows = queryAll(*conn, std::string("SELECT ':name' AS c, 'a::b' AS d") + dialect().fromDual);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Row { ":name", "a::b" }));
}

TEST_P(ContractTest, DdlAndDmlChangeWhatQueriesSee)
{
    auto conn = connect();
    const std::string t = createKeyed(*conn, "dml");
    for (int i = 1; i <= 3; ++i)
        execute(
            *conn, "INSERT INTO " + t + " VALUES (" + std::to_string(i) + ", 'v" + std::to_string(i) + "')");
    execute(*conn, "UPDATE " + t + " SET v = 'two' WHERE id = 2");
    execute(*conn, "DELETE FROM " + t + " WHERE id = 3");
    EXPECT_EQ(queryAll(*conn, "SELECT id, v FROM " + t + " ORDER BY id"),
        (std::vector<Row> { { "1", "v1" }, { "2", "two" } }));

    // A statement without rows opened as a query runs and gives an empty result.
    db::Dataset ds(*conn);
    // Row 3 is already deleted and this removes row 1, so the count of 1 afterwards is row 2. It
    // shows that open() really ran the statement, and ran it once.
    ds.setSql("DELETE FROM " + t + " WHERE id = 1");
    ds.open();
    EXPECT_TRUE(ds.fields().empty());
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_EQ(count(*conn, t), "1");
}

TEST_P(ContractTest, TransactionsAsSeenFromASecondConnection)
{
    auto a = connect();
    auto b = connect();
    const std::string t = createKeyed(*a, "tx");

    a->startTransaction();
    EXPECT_TRUE(a->inTransaction());
    // The refused second start must leave the first transaction open, as the insert and the commit
    // that follow belong to it.
    EXPECT_THROW(a->startTransaction(), db::Error);
    execute(*a, "INSERT INTO " + t + " VALUES (1, 'one')");
    // The second connection must neither see the uncommitted row nor wait for it.
    EXPECT_EQ(count(*b, t), "0");
    a->commit();
    EXPECT_FALSE(a->inTransaction());
    EXPECT_EQ(count(*b, t), "1");

    a->startTransaction();
    execute(*a, "INSERT INTO " + t + " VALUES (2, 'two')");
    EXPECT_EQ(count(*a, t), "2");
    a->rollback();
    EXPECT_FALSE(a->inTransaction());
    EXPECT_EQ(count(*a, t), "1");
    EXPECT_EQ(count(*b, t), "1");

    // This backend type differs from the rest: ending a transaction that does not exist raises no
    // error, so the check for kNoTransaction is left out for it.
    if (backend().type == db::ServerType::Ado) {
        // Asked without a check first, the connection-string path answers as done.
        EXPECT_NO_THROW(a->commit());
        EXPECT_NO_THROW(a->rollback());
        return;
    }
    try {
        a->commit();
        FAIL() << "commit without a transaction";
    } catch (const db::Error& e) {
        EXPECT_STREQ(e.what(), db::Connection::kNoTransaction);
    }
}

TEST_P(ContractTest, AScriptsOwnTransactionIsReportedAndCommits)
{
    auto a = connect();
    auto b = connect();
    const std::string t = createKeyed(*a, "owntx");

    // Ended by the tool and by the script's own statement, committed and rolled back.
    struct Ending {
        const char* name;
        std::function<void()> end;
        bool kept;
    };
    // The lower-case "rollback" is deliberate variety: the end of a transaction must be noticed
    // whatever the case of the statement.
    const Ending endings[] = {
        { "the tool's commit", [&] { a->commit(); }, true },
        { "the tool's roll back", [&] { a->rollback(); }, false },
        { "COMMIT run as a statement", [&] { execute(*a, "COMMIT"); }, true },
        { "ROLLBACK run as a statement", [&] { execute(*a, "rollback"); }, false },
    };
    // Holds the number of rows that should be committed so far. It is raised before an insert and
    // lowered again when the ending discards it.
    int rows = 0;
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        // The transaction starts through plain SQL, not startTransaction(), so the connection has
        // to find out about it by itself.
        execute(*a, dialect().beginText);
        EXPECT_TRUE(a->inTransaction());
        // Keys run 101, 102, 102, 103: the key 102 is rolled back the first time, so it is free to
        // be used again. Adding 100 keeps them clear of key 1, inserted after the loop.
        execute(*a, "INSERT INTO " + t + " VALUES (" + std::to_string(++rows + 100) + ", 'one')");
        EXPECT_TRUE(a->inTransaction());
        // The new row is already counted in rows but not yet committed, hence one less for the
        // second connection.
        EXPECT_EQ(count(*b, t), std::to_string(rows - 1));
        ending.end();
        EXPECT_FALSE(a->inTransaction());
        if (!ending.kept)
            --rows;
        EXPECT_EQ(count(*b, t), std::to_string(rows));
    }
    // What follows runs in autocommit mode again.
    execute(*a, "INSERT INTO " + t + " VALUES (1, 'after')");
    EXPECT_FALSE(a->inTransaction());
    // Two of the four endings keep their row, so rows is 2 here and the autocommitted insert makes
    // 3.
    EXPECT_EQ(count(*b, t), std::to_string(rows + 1));
}

TEST_P(ContractTest, ServerErrorCarriesTheServersFullMessage)
{
    auto conn = connect();
    const std::string t = createKeyed(*conn, "err");
    execute(*conn, "INSERT INTO " + t + " VALUES (1, 'one')");
    try {
        // The key must be 1 again, because MariaDB's expected text names the duplicate value.
        execute(*conn, "INSERT INTO " + t + " VALUES (1, 'again')");
        FAIL() << "a duplicate key was accepted";
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find(dialect().duplicateKeyText), std::string::npos) << e.what();
    }
    // The connection goes on working after the failure.
    EXPECT_EQ(count(*conn, t), "1");
}

TEST_P(ContractTest, HalfFetchedResultClosesAndTheNextStatementRuns)
{
    auto conn = connect();
    db::Dataset ds(*conn);
    // Far more rows than the test reads, so closing happens while most of the result is still
    // outstanding.
    ds.setSql(dialect().series(300000));
    ds.open();
    // Rows arrive in blocks: opening does not wait for the whole result.
    EXPECT_EQ(ds.rowCount(), db::Dataset::kFirstBlock);
    EXPECT_FALSE(ds.allFetched());
    EXPECT_EQ(ds.fetchMore(500), 500u);
    // The series starts at 1 while rows are indexed from 0, so index 1499 holds 1500. The first
    // block and the 500 rows after it must together reach that far, which needs a first block of
    // at least 1000.
    EXPECT_EQ(ds.cell(1499, 0).text, "1500");
    ds.close();
    EXPECT_FALSE(ds.isActive());

    // Reuses the same dataset, so leftovers of the abandoned result would show up as wrong rows or
    // as a failing statement.
    ds.setSql(std::string("SELECT 42") + dialect().fromDual);
    ds.open();
    ASSERT_EQ(ds.rowCount(), 1u);
    EXPECT_EQ(ds.cell(0, 0).text, "42");
}

TEST_P(ContractTest, HalfFetchedResultInsideATransactionKeepsTheTransaction)
{
    auto a = connect();
    auto b = connect();
    const std::string t = createKeyed(*a, "halftx");
    a->startTransaction();
    execute(*a, "INSERT INTO " + t + " VALUES (1, 'before')");
    {
        // The inner scope destroys the dataset with rows still unread. Giving up that result must
        // not commit or roll back the transaction, which the insert after it and the final count
        // of 2 confirm.
        db::Dataset ds(*a);
        ds.setSql(dialect().series(300000));
        ds.open();
        EXPECT_FALSE(ds.allFetched());
    }
    execute(*a, "INSERT INTO " + t + " VALUES (2, 'after')");
    EXPECT_TRUE(a->inTransaction());
    a->commit();
    EXPECT_EQ(count(*b, t), "2");
}

// Stop comes from another thread while the statement works: the call fails with the server's
// message and the session goes on. A cancel with nothing running hits nothing, so one that comes
// before the server has begun is sent again until the call ends.
TEST_P(ContractTest, CancelFromAnotherThreadStopsTheRunningStatementOnly)
{
    auto conn = connect();
    db::Session& session = conn->session();
    const std::string small = std::string("SELECT 7") + dialect().fromDual;
    // Nothing is running yet, so this cancel must have no effect, and it must not linger and hit
    // the small query that follows.
    session.cancel();
    EXPECT_EQ(queryAll(*conn, small), std::vector<Row> { Row { "7" } });

    // While the call runs, its thread uses the session and this one does nothing with it but
    // cancel. The connection is used for queries again once stop() has joined the thread.
    StoppableCall call(session, [&] { queryFirstRows(session, dialect().longQuery); });
    // Had the query ended on its own, the text would be "(no failure)" and the match would fail.
    EXPECT_THAT(call.stop(), testing::HasSubstr(dialect().cancelledText));
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(queryAll(*conn, small), std::vector<Row> { Row { "7" } });
}

// The Stop of one connection ends that connection's statement, not another's of the same login
// running at the same time; each is stopped by its own.
TEST_P(ContractTest, ACancelEndsItsOwnConnectionsStatementOnly)
{
    auto first = connect();
    auto second = connect();
    db::Session& one = first->session();
    db::Session& other = second->session();
    // Both calls are declared after the connections, so they are destroyed first and their threads
    // are joined while the sessions still exist.
    StoppableCall firstCall(one, [&] { queryFirstRows(one, dialect().longQuery); });
    StoppableCall secondCall(other, [&] { queryFirstRows(other, dialect().longQuery); });
    EXPECT_THAT(firstCall.stop(), testing::HasSubstr(dialect().cancelledText));
    // Leaves time for a cancel that went to the wrong statement to take effect before the second
    // call is checked as still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(secondCall.ended());
    EXPECT_THAT(secondCall.stop(), testing::HasSubstr(dialect().cancelledText));
}

TEST_P(ContractTest, FetchingAllRowsGivesEveryRowInOrder)
{
    auto conn = connect();
    db::Dataset ds(*conn);
    ds.setSql(dialect().series(25000));
    ds.open();
    ds.fetchAll();
    EXPECT_TRUE(ds.allFetched());
    ASSERT_EQ(ds.rowCount(), 25000u);
    // Samples every 997th row, 26 in all from index 0 to 24925, which keeps the test quick and
    // still shows a shifted or missing block. The last row is not among them and is checked
    // separately.
    for (std::size_t r = 0; r < ds.rowCount(); r += 997)
        ASSERT_EQ(ds.cell(r, 0).text, std::to_string(r + 1));
    EXPECT_EQ(ds.cell(24999, 0).text, "25000");
}

TEST_P(ContractTest, RecordMovesSetBofAndEof)
{
    auto conn = connect();
    db::Dataset ds(*conn);
    ds.setSql(dialect().series(3));
    ds.open();
    // Puts the current value and both end flags into one string, so each check covers position and
    // flags together.
    auto at = [&] {
        return std::string(ds.currentCell(0).text) + (ds.bof() ? " bof" : "") + (ds.eof() ? " eof" : "");
    };
    EXPECT_EQ(at(), "1 bof");
    // A move beyond either end stays on the record there and keeps the flag set; there is no
    // position before the first or after the last record.
    ds.prior();
    EXPECT_EQ(at(), "1 bof");
    ds.next();
    EXPECT_EQ(at(), "2");
    ds.last();
    EXPECT_EQ(at(), "3 eof");
    ds.next();
    EXPECT_EQ(at(), "3 eof");
    ds.prior();
    EXPECT_EQ(at(), "2");
    // Running the query again must bring the cursor back to the second record, not to the first.
    ds.refresh();
    EXPECT_EQ(at(), "2");
    ds.first();
    EXPECT_EQ(at(), "1 bof");

    // The condition is never true, so the result has a column but no rows. Both flags are then set
    // at once, the current cell reads as NULL, and a move changes nothing.
    ds.setSql(std::string("SELECT 1 AS n") + dialect().fromDual + " WHERE 1 = 0");
    ds.open();
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_EQ(ds.fields().size(), 1u);
    EXPECT_TRUE(ds.bof() && ds.eof());
    EXPECT_TRUE(ds.currentCell(0).isNull);
    ds.next();
    EXPECT_TRUE(ds.bof() && ds.eof());
}

TEST_P(ContractTest, MissingClientLibraryNamesTheLibraryAndThePackage)
{
    db::Connection conn;
    conn.setServerType(backend().type);
    conn.setRemoteDatabase(server_.remote);
    // The name matches no installed library, so loading fails before a server is involved. The
    // message must give this name and the package to install, which lets a user act on it.
    conn.setClientLibrary("libquarvel-missing-client.so.7");
    try {
        conn.open();
        FAIL() << "connected without a client library";
    } catch (const db::Error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("libquarvel-missing-client.so.7"), std::string::npos) << message;
        EXPECT_NE(message.find(backend().clientPackage), std::string::npos) << message;
    }
}

TEST_P(ContractTest, ConnectToAPortThatNeverAnswersEndsWithinTheTimeout)
{
    // The data-source backends have no remote name with a port in it, so there is nothing to aim
    // at the silent port.
    if (!backend().remoteAtPort)
        GTEST_SKIP() << "this backend does not reach servers by port";
    testsupport::SilentPort silent;
    db::Connection conn;
    conn.setServerType(backend().type);
    conn.setRemoteDatabase(backend().remoteAtPort(silent.port()));
    conn.setUserName(server_.user);
    conn.setPassword(server_.password);
    // Two seconds keep the test short; the port never answers, so it is this limit that has to end
    // the attempt with an error.
    conn.setConnectTimeout(2);
    EXPECT_THROW(conn.open(), db::Error);
    EXPECT_FALSE(conn.isConnected());
}

// The backend's name becomes part of the test name, and GoogleTest accepts only letters, digits
// and underscores there, with no name used twice.
INSTANTIATE_TEST_SUITE_P(Backends, ContractTest, ::testing::ValuesIn(kBackends),
    [](const ::testing::TestParamInfo<Backend>& info) { return std::string(info.param.name); });

} // namespace
} // namespace contract
