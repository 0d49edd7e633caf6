/*
 * Supplies the SQL spellings and expected server answers of four database engines, plus the
 * helpers that run statements and stop running ones. A test picks a dialect through its backend,
 * builds its SQL from the dialect's strings and functions, and compares results or error texts
 * with the expected values. Stopping involves two threads: a worker runs the blocking call on a
 * session while the test's thread keeps asking the same session to cancel. The worker leaves its
 * failure text behind, and the stopping side reads it after joining.
 */
#include "Contract.h"
#include "db/Session.h"
#include "support/TryAgainOnConflict.h"

#include <chrono>

namespace contract {

namespace {

// The digits go in unchecked, so the caller passes whole pairs: "00ff" becomes X'00ff', two bytes.
std::string standardHex(const std::string& hex)
{
    return "X'" + hex + "'";
}

// The operands are SQL expressions and are not quoted here: pipes("body", "body") gives body ||
// body, which doubles a column's text.
std::string pipes(const std::string& a, const std::string& b)
{
    return a + " || " + b;
}

// The first row is 1 and a row is added while n is below the limit, so 3 gives 1, 2, 3. A limit of
// 0 would still give one row.
std::string recursiveSeries(int rows)
{
    return "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < " + std::to_string(rows)
        + ") SELECT n FROM s";
}

} // namespace

void execute(db::Connection& conn, const std::string& sql)
{
    db::Dataset ds(conn);
    ds.setSql(sql);
    testsupport::execSqlTryingAgainOnConflict(ds);
}

// The thread starts inside the initialiser list and writes failure_ and ended_ at its end. That
// works because thread_ is the last member declared, so the others are already constructed. The
// session is held by reference and must outlive this object.
StoppableCall::StoppableCall(db::Session& session, std::function<void()> work)
    : session_(session)
    , thread_([this, work = std::move(work)] {
        try {
            // An exception of a type other than db::Error would leave the thread function and
            // terminate the whole test program.
            work();
        } catch (const db::Error& e) {
            failure_ = e.what();
        }
        // Set last, after the failure text is stored, so a call seen as ended has its result in
        // place.
        ended_ = true;
    })
{
}

StoppableCall::~StoppableCall()
{
    // After an explicit stop() the thread is joined and nothing is left to do. Otherwise, for
    // example when a failed assertion leaves the test early, the work is stopped here, because
    // destroying a joinable std::thread terminates the program.
    if (thread_.joinable())
        stop();
}

std::string StoppableCall::stop()
{
    // One cancel may come before the server has begun the statement and hit nothing, hence the
    // repetition: 600 rounds of 50 ms make 30 seconds. The loop ends early once the worker reports
    // its end.
    for (int i = 0; i < 600 && !ended_; ++i) {
        session_.cancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The join makes the plain string failure_ readable from this thread. It also means that
    // stop() can be called once per object, as joining a second time throws.
    thread_.join();
    return failure_;
}

void queryFirstRows(db::Session& session, const std::string& sql)
{
    std::unique_ptr<db::Cursor> cursor = session.query(sql);
    // The store needs the number of columns, which is known once the query has given its cursor.
    db::RowStore rows(cursor->fields().size());
    cursor->fetch(rows, 2);
}

const Dialect kPostgres {
    .name = "PostgreSQL",
    .serverMajor = 15,
    .fromDual = "",
    .integerType = "INTEGER",
    .decimalType = "NUMERIC(18,4)",
    .textType = "VARCHAR(200)",
    .longTextType = "TEXT",
    .binaryType = "BYTEA",
    .dateType = "DATE",
    .timestampType = "TIMESTAMP",
    .primaryKey = " PRIMARY KEY",
    .binaryLiteral = [](const std::string& hex) { return "decode('" + hex + "', 'hex')"; },
    .series
    = [](int rows) { return "SELECT n FROM generate_series(1, " + std::to_string(rows) + ") AS s(n)"; },
    .concat = pipes,
    .beginText = "BEGIN",
    .wrongPasswordText = "password authentication failed",
    .duplicateKeyText = "duplicate key value violates unique constraint",
    .longQuery = "SELECT pg_sleep(300)",
    .cancelledText = "canceling statement due to user request",
    .decimalValue = "12345678901234.5678",
    .decimalClass = db::FieldClass::Decimal,
    .dateClass = db::FieldClass::Date,
    .timestampClass = db::FieldClass::DateTime,
};

// The duplicate-key text includes the key value, so a test that matches it has to collide on key
// 1. In the long query MD5 gives 32 hex digits, which can never equal the 7-letter word, so the
// count has to work through the whole sequence.
const Dialect kMySql {
    .name = "MariaDB",
    .serverMajor = 10,
    .fromDual = "",
    .integerType = "INTEGER",
    .decimalType = "DECIMAL(18,4)",
    .textType = "VARCHAR(200)",
    .longTextType = "LONGTEXT",
    .binaryType = "LONGBLOB",
    .dateType = "DATE",
    .timestampType = "DATETIME",
    .primaryKey = " PRIMARY KEY",
    .binaryLiteral = standardHex,
    // A recursive query stops after 1000 rounds here; the sequence engine counts as far as asked.
    .series = [](int rows) { return "SELECT seq AS n FROM seq_1_to_" + std::to_string(rows); },
    .concat = [](const std::string& a, const std::string& b) { return "CONCAT(" + a + ", " + b + ")"; },
    .beginText = "START TRANSACTION",
    .wrongPasswordText = "Access denied for user",
    .duplicateKeyText = "Duplicate entry '1'",
    // SLEEP ends early without a failure when stopped; work that is stopped fails.
    .longQuery = "SELECT COUNT(*) FROM seq_1_to_10000000000 WHERE MD5(seq) = 'quarvel'",
    .cancelledText = "Query execution was interrupted",
    .decimalValue = "12345678901234.5678",
    .decimalClass = db::FieldClass::Decimal,
    .dateClass = db::FieldClass::Date,
    .timestampClass = db::FieldClass::DateTime,
};

const Dialect kFirebird {
    .name = "Firebird",
    .serverMajor = 3,
    .fromDual = " FROM RDB$DATABASE",
    .integerType = "INTEGER",
    .decimalType = "DECIMAL(18,4)",
    .textType = "VARCHAR(200)",
    .longTextType = "BLOB SUB_TYPE TEXT",
    .binaryType = "BLOB SUB_TYPE BINARY",
    .dateType = "DATE",
    .timestampType = "TIMESTAMP",
    .primaryKey = " NOT NULL PRIMARY KEY",
    .binaryLiteral = standardHex,
    // A recursive query stops at a depth of 1024 here; a selectable block counts as far as asked.
    .series =
        [](int rows) {
            // SUSPEND hands out the current n as a row before it is increased, so 3 gives 1, 2, 3
            // and 0 gives no row.
            return "EXECUTE BLOCK RETURNS (n INTEGER) AS BEGIN n = 1; WHILE (n <= " + std::to_string(rows)
                + ") DO BEGIN SUSPEND; n = n + 1; END END";
        },
    .concat = pipes,
    .beginText = "SET TRANSACTION",
    .wrongPasswordText = "Your user name and password are not defined",
    .duplicateKeyText = "violation of PRIMARY or UNIQUE KEY constraint",
    .longQuery = "EXECUTE BLOCK RETURNS (n BIGINT) AS BEGIN n = 0; WHILE (n < 5000000000) DO n = n + 1; "
                 "SUSPEND; END",
    .cancelledText = "operation was cancelled",
    .decimalValue = "12345678901234.5678",
    .decimalClass = db::FieldClass::Decimal,
    .dateClass = db::FieldClass::Date,
    .timestampClass = db::FieldClass::DateTime,
};

// The null password text marks an engine without logins, and the wrong-password test skips on it.
// The decimal class is Text because the column is declared TEXT.
const Dialect kSqlite {
    .name = "SQLite",
    .serverMajor = 3,
    .fromDual = "",
    .integerType = "INTEGER",
    // SQLite keeps decimals as text when declared so; NUMERIC would round them to a double.
    .decimalType = "TEXT",
    .textType = "VARCHAR(200)",
    .longTextType = "TEXT",
    .binaryType = "BLOB",
    .dateType = "DATE",
    .timestampType = "TIMESTAMP",
    .primaryKey = " PRIMARY KEY",
    .binaryLiteral = standardHex,
    .series = recursiveSeries,
    .concat = pipes,
    .beginText = "BEGIN",
    .wrongPasswordText = nullptr,
    .duplicateKeyText = "UNIQUE constraint failed",
    .longQuery = "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 5000000000) "
                 "SELECT COUNT(*) FROM s",
    .cancelledText = "interrupted",
    // SQLite reads a numeric literal as a double before the TEXT column keeps it: 15 digits.
    .decimalValue = "12345678901234.6",
    .decimalClass = db::FieldClass::Text,
    .dateClass = db::FieldClass::Date,
    .timestampClass = db::FieldClass::DateTime,
};

} // namespace contract
