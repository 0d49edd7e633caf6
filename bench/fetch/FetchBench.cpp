// bench_fetch: a result of 1,000,000 rows by 8 columns (integers, numerics, text, timestamps),
// read through the connection layer beside the server's own command-line client reading the same
// query to /dev/null, in the same run: the time to the first 1,000 rows, the time to all rows
// and the peak memory. Each side runs in a process of its own, three times; the best run counts.
// The clients keep the whole result before they print it (psql without FETCH_COUNT, the mariadb
// client's stored result, sqlite3 in its column mode), as the layer keeps every row for the
// grid; sqlite3's own streaming output, which keeps nothing, is shown beside without a goal.
// PostgreSQL through psqlODBC (fetching through a cursor) is shown without goals.
// Then one value of 50 MB, read natively from PostgreSQL and MariaDB and through the SQLite
// ODBC driver, which takes it in pieces.
#include "BenchReport.h"
#include "ChildProcess.h"
#include "MillionRows.h"

#include "db/Connection.h"
#include "db/Dataset.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRows = 1000000;
constexpr int kRuns = 3;

struct Run {
    double first = 0; // seconds to the first 1,000 rows (ours only)
    double all = 0; // seconds to every row
    double peakMiB = 0;
    long rows = 0;
    char error[512] = {}; // why our side could not run
};

struct Target {
    std::string name;
    db::ServerType type;
    std::string remote, user, password;
    std::string query;
    std::vector<std::string> reference; // the client's command line
    std::vector<std::string> referenceEnv;
    std::string referenceName;
    bool goals = true; // false: the figures only
    std::vector<std::string> streaming = {}; // a client that keeps nothing, shown beside (may be empty)
    std::string streamingName = {};
};

void connect(db::Connection& conn, db::ServerType type, const std::string& remote, const std::string& user,
    const std::string& password)
{
    conn.setServerType(type);
    conn.setRemoteDatabase(remote);
    conn.setUserName(user);
    conn.setPassword(password);
    conn.open();
}

// Our side, in a child: connect, open, fetch everything.
Run runOurs(const Target& t)
{
    bench::ChildRun child;
    Run r = bench::runForked<Run>(
        [&] {
            Run mine;
            try {
                bench::Stopwatch clock;
                db::Connection conn;
                connect(conn, t.type, t.remote, t.user, t.password);
                db::Dataset ds(conn);
                ds.setSql(t.query);
                ds.open();
                mine.first = ds.rowCount() >= 1000 ? clock.seconds() : -1;
                ds.fetchAll();
                mine.all = clock.seconds();
                mine.rows = static_cast<long>(ds.rowCount());
            } catch (const std::exception& e) {
                std::snprintf(mine.error, sizeof mine.error, "%s", e.what());
                mine.rows = -1;
            }
            return mine;
        },
        child);
    if (!child.ok)
        r.rows = -1;
    r.peakMiB = child.peakMiB;
    return r;
}

// A reference client, its output to /dev/null; timed from start to exit.
Run runReference(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    const bench::ChildRun child = bench::runChild(argv, env);
    Run r;
    r.all = child.seconds;
    r.peakMiB = child.peakMiB;
    r.rows = child.ok ? kRows : -1;
    return r;
}

Run best(std::vector<Run> runs)
{
    Run b = runs.front();
    for (const Run& r : runs) {
        b.first = std::min(b.first, r.first);
        b.all = std::min(b.all, r.all);
        b.peakMiB = std::min(b.peakMiB, r.peakMiB);
        b.rows = std::min(b.rows, r.rows);
    }
    return b;
}

void measure(bench::Report& report, const Target& t)
{
    std::vector<Run> ours, reference, streaming;
    for (int i = 0; i < kRuns; ++i) {
        reference.push_back(runReference(t.reference, t.referenceEnv));
        if (!t.streaming.empty())
            streaming.push_back(runReference(t.streaming, t.referenceEnv));
        ours.push_back(runOurs(t));
    }
    const Run o = best(ours), ref = best(reference);
    if (o.rows != kRows || ref.rows != kRows) {
        std::printf("%s: not measured (%s)\n", t.name.c_str(),
            o.rows != kRows ? (*ours.front().error ? ours.front().error : "our side read too few rows")
                            : (t.referenceName + " failed").c_str());
        return;
    }
    // A ratio with its goal, or without one.
    const auto ratio = [&](const std::string& name, double value, double goal) {
        if (t.goals)
            report.atMost(name, value, "", goal);
        else
            report.figure(name, value, "");
    };
    report.figure(t.name + "-first-1000-rows", o.first, "s");
    report.figure(t.name + "-all-rows", o.all, "s");
    report.figure(t.name + "-" + t.referenceName + "-all-rows", ref.all, "s");
    ratio(t.name + "-first-1000-rows-share-of-" + t.referenceName, o.first / ref.all, 0.05);
    ratio(t.name + "-all-rows-ratio-to-" + t.referenceName, o.all / ref.all, 1.2);
    report.figure(t.name + "-peak-memory", o.peakMiB, "MiB");
    report.figure(t.name + "-" + t.referenceName + "-peak-memory", ref.peakMiB, "MiB");
    ratio(t.name + "-peak-memory-ratio-to-" + t.referenceName, o.peakMiB / ref.peakMiB, 1.0);
    if (streaming.empty())
        return;
    const Run st = best(streaming);
    if (st.rows != kRows) {
        std::printf("%s: %s not measured (it failed)\n", t.name.c_str(), t.streamingName.c_str());
        return;
    }
    report.figure(t.name + "-" + t.streamingName + "-all-rows", st.all, "s");
    report.figure(t.name + "-all-rows-ratio-to-" + t.streamingName, o.all / st.all, "");
    report.figure(t.name + "-" + t.streamingName + "-peak-memory", st.peakMiB, "MiB");
}

using bench::env;

const char* const kPostgresQuery = bench::kPostgresMillionRows;

const char* kMySqlQuery
    = "SELECT seq AS id, seq * 2654435761 AS big, CAST(seq * 1.25 AS DECIMAL(12,2)) AS price, "
      "CAST(seq / 7 AS DECIMAL(14,4)) AS ratio, CONCAT('name ', seq) AS name, MD5(seq) AS hash, "
      "TIMESTAMP '2024-01-01 00:00:00' + INTERVAL seq SECOND AS stamp, "
      "DATE '2024-01-01' + INTERVAL (seq % 1000) DAY AS day FROM seq_1_to_1000000";

const char* kSqliteQuery = "SELECT id, big, price, ratio, name, hash, stamp, day FROM t";

// The long value: a sentence of 50 bytes a million times.
constexpr std::size_t kLongValueBytes = 50000000;
#define QUARVEL_SENTENCE "Quarvel reads a long value in pieces that grow... "
static_assert(sizeof QUARVEL_SENTENCE - 1 == kLongValueBytes / 1000000);
const char* const kPostgresLongValue = "SELECT repeat('" QUARVEL_SENTENCE "', 1000000)";
const char* const kMySqlLongValue = "SELECT REPEAT('" QUARVEL_SENTENCE "', 1000000)";
const char* const kSqliteLongValue = "SELECT v FROM long_value";

// A SQLite file with the same rows and the long value, made by the sqlite3 shell. It is read
// through the SQLite3 ODBC driver with StepAPI=1: without it the driver reads the whole result
// before the first row.
std::string makeSqliteFile()
{
    char folder[] = "/tmp/quarvel-fetch-XXXXXX";
    if (!mkdtemp(folder))
        return "";
    const std::string file = std::string(folder) + "/fetch.sqlite";
    const std::string sql
        = "CREATE TABLE t (id INTEGER, big INTEGER, price TEXT, ratio TEXT, name TEXT, hash TEXT, stamp "
          "TEXT, day TEXT);"
          "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 1000000) "
          "INSERT INTO t SELECT i, i * 2654435761, printf('%.2f', i * 1.25), printf('%.4f', i / 7.0), 'name "
          "' || i, "
          "hex(randomblob(16)), datetime('2024-01-01', '+' || i || ' seconds'), date('2024-01-01', '+' || (i "
          "% 1000) || "
          "' days') FROM s;"
          "CREATE TABLE long_value (v TEXT);"
          "INSERT INTO long_value SELECT replace(printf('%.*c', 1000000, 'x'), 'x', '" QUARVEL_SENTENCE "');";
    const std::string command = "sqlite3 '" + file + "' \"" + sql + "\"";
    return std::system(command.c_str()) == 0 ? file : "";
}
#undef QUARVEL_SENTENCE

struct LongValue {
    std::string name;
    db::ServerType type;
    std::string remote, user, password;
    std::string query;
};

struct LongValueRun {
    double seconds = 0;
    char error[512] = {};
};

// Connects, then times the query that brings the value until the value is in the dataset.
LongValueRun readLongValue(const LongValue& v)
{
    bench::ChildRun child;
    return bench::runForked<LongValueRun>(
        [&] {
            LongValueRun mine;
            try {
                db::Connection conn;
                connect(conn, v.type, v.remote, v.user, v.password);
                bench::Stopwatch clock;
                db::Dataset ds(conn);
                ds.setSql(v.query);
                ds.open();
                const std::size_t size = ds.rowCount() == 1 ? ds.cell(0, 0).text.size() : 0;
                mine.seconds = clock.seconds();
                if (size != kLongValueBytes)
                    std::snprintf(mine.error, sizeof mine.error, "the value came with %zu bytes", size);
            } catch (const std::exception& e) {
                std::snprintf(mine.error, sizeof mine.error, "%s", e.what());
            }
            return mine;
        },
        child);
}

// The value through each backend (best of three); through ODBC at most twice the faster
// native backend's time.
void measureLongValues(bench::Report& report, const std::vector<LongValue>& values)
{
    double fastestNative = 0;
    double odbc = 0;
    for (const LongValue& v : values) {
        double bestSeconds = 0;
        std::string error;
        for (int i = 0; i < kRuns; ++i) {
            const LongValueRun run = readLongValue(v);
            if (*run.error)
                error = run.error;
            else if (bestSeconds == 0 || run.seconds < bestSeconds)
                bestSeconds = run.seconds;
        }
        if (!error.empty()) {
            std::printf("%s: not measured (%s)\n", v.name.c_str(), error.c_str());
            continue;
        }
        report.figure(v.name, bestSeconds, "s");
        if (v.type == db::ServerType::Ado)
            odbc = bestSeconds;
        else if (fastestNative == 0 || bestSeconds < fastestNative)
            fastestNative = bestSeconds;
    }
    if (odbc > 0 && fastestNative > 0)
        report.atMost(
            "long-value-50MB-sqlite-odbc-ratio-to-the-faster-native", odbc / fastestNative, "", 2.0);
}

} // namespace

int main()
{
    bench::Report report;
    std::vector<Target> targets;
    std::vector<LongValue> longValues;

    if (!env("QUARVEL_PG_REMOTE").empty()) {
        const std::string port = env("QUARVEL_PG_PORT");
        const std::vector<std::string> psql = { "psql", "-X", "-A", "-t", "-h", env("QUARVEL_PG_HOST"), "-p",
            port, "-U", env("QUARVEL_PG_USER"), "-d", env("QUARVEL_PG_DATABASE"), "-c", kPostgresQuery };
        targets.push_back({ "postgresql", db::ServerType::PostgreSql, env("QUARVEL_PG_REMOTE"),
            env("QUARVEL_PG_USER"), env("QUARVEL_PG_PASSWORD"), kPostgresQuery, psql,
            { "PGPASSWORD=" + env("QUARVEL_PG_PASSWORD") }, "psql" });
        // psqlODBC fetching through a cursor, as the data sources the tool suggests do.
        targets.push_back({ "postgresql-odbc", db::ServerType::Ado,
            "DRIVER={PostgreSQL Unicode};Servername=" + env("QUARVEL_PG_HOST") + ";Port=" + port
                + ";Database=" + env("QUARVEL_PG_DATABASE") + ";UseDeclareFetch=1;Fetch=1000",
            env("QUARVEL_PG_USER"), env("QUARVEL_PG_PASSWORD"), kPostgresQuery, psql,
            { "PGPASSWORD=" + env("QUARVEL_PG_PASSWORD") }, "psql", false });
        longValues.push_back(
            { "long-value-50MB-postgresql", db::ServerType::PostgreSql, env("QUARVEL_PG_REMOTE"),
                env("QUARVEL_PG_USER"), env("QUARVEL_PG_PASSWORD"), kPostgresLongValue });
    } else {
        std::printf("postgresql: not measured (QUARVEL_PG_REMOTE is not set; run through scripts/bench)\n");
    }
    if (!env("QUARVEL_MYSQL_REMOTE").empty()) {
        targets.push_back({ "mariadb", db::ServerType::MySql, env("QUARVEL_MYSQL_REMOTE"),
            env("QUARVEL_MYSQL_USER"), env("QUARVEL_MYSQL_PASSWORD"), kMySqlQuery,
            { "mariadb", "--no-defaults", "-h", env("QUARVEL_MYSQL_HOST"), "-P", env("QUARVEL_MYSQL_PORT"),
                "-u", env("QUARVEL_MYSQL_USER"), "-D", env("QUARVEL_MYSQL_DATABASE"), "-N", "-B", "-e",
                kMySqlQuery },
            { "MYSQL_PWD=" + env("QUARVEL_MYSQL_PASSWORD") }, "client" });
        longValues.push_back({ "long-value-50MB-mariadb", db::ServerType::MySql, env("QUARVEL_MYSQL_REMOTE"),
            env("QUARVEL_MYSQL_USER"), env("QUARVEL_MYSQL_PASSWORD"), kMySqlLongValue });
    } else {
        std::printf("mariadb: not measured (QUARVEL_MYSQL_REMOTE is not set; run through scripts/bench)\n");
    }
    const std::string sqliteFile = makeSqliteFile();
    if (!sqliteFile.empty()) {
        const std::string remote = "DRIVER=SQLite3;StepAPI=1;Database=" + sqliteFile;
        targets.push_back({ "sqlite-odbc", db::ServerType::Ado, remote, "", "", kSqliteQuery,
            { "sqlite3", "-column", sqliteFile, kSqliteQuery }, {}, "sqlite3-column", true,
            { "sqlite3", sqliteFile, kSqliteQuery }, "sqlite3-streaming" });
        longValues.push_back(
            { "long-value-50MB-sqlite-odbc", db::ServerType::Ado, remote, "", "", kSqliteLongValue });
    }

    for (const Target& t : targets)
        measure(report, t);
    measureLongValues(report, longValues);
    if (!sqliteFile.empty()) {
        std::remove(sqliteFile.c_str());
        rmdir(sqliteFile.substr(0, sqliteFile.rfind('/')).c_str());
    }
    return report.finish();
}
