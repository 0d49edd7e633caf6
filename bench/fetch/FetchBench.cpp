// bench_fetch: a result of 1,000,000 rows by 8 columns (integers, numerics, text, timestamps),
// read through the connection layer beside the server's own command-line client reading the same
// query to /dev/null, in the same run: the time to the first 1,000 rows, the time to all rows
// and the peak memory. Each side runs in a process of its own, three times; the best run counts.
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
};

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
                conn.setServerType(t.type);
                conn.setRemoteDatabase(t.remote);
                conn.setUserName(t.user);
                conn.setPassword(t.password);
                conn.open();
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

// The reference client, its output to /dev/null; timed from start to exit.
Run runReference(const Target& t)
{
    const bench::ChildRun child = bench::runChild(t.reference, t.referenceEnv);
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
    std::vector<Run> ours, reference;
    for (int i = 0; i < kRuns; ++i) {
        reference.push_back(runReference(t));
        ours.push_back(runOurs(t));
    }
    const Run o = best(ours), ref = best(reference);
    if (o.rows != kRows || ref.rows != kRows) {
        std::printf("%s: not measured (%s)\n", t.name.c_str(),
            o.rows != kRows ? (*ours.front().error ? ours.front().error : "our side read too few rows")
                            : (t.referenceName + " failed").c_str());
        return;
    }
    report.figure(t.name + "-first-1000-rows", o.first, "s");
    report.figure(t.name + "-all-rows", o.all, "s");
    report.figure(t.name + "-" + t.referenceName + "-all-rows", ref.all, "s");
    report.atMost(t.name + "-first-1000-rows-share-of-" + t.referenceName, o.first / ref.all, "", 0.05);
    report.atMost(t.name + "-all-rows-ratio-to-" + t.referenceName, o.all / ref.all, "", 1.2);
    report.figure(t.name + "-peak-memory", o.peakMiB, "MiB");
    report.figure(t.name + "-" + t.referenceName + "-peak-memory", ref.peakMiB, "MiB");
    report.atMost(t.name + "-peak-memory-ratio-to-" + t.referenceName, o.peakMiB / ref.peakMiB, "", 1.0);
}

using bench::env;

const char* const kPostgresQuery = bench::kPostgresMillionRows;

const char* kMySqlQuery
    = "SELECT seq AS id, seq * 2654435761 AS big, CAST(seq * 1.25 AS DECIMAL(12,2)) AS price, "
      "CAST(seq / 7 AS DECIMAL(14,4)) AS ratio, CONCAT('name ', seq) AS name, MD5(seq) AS hash, "
      "TIMESTAMP '2024-01-01 00:00:00' + INTERVAL seq SECOND AS stamp, "
      "DATE '2024-01-01' + INTERVAL (seq % 1000) DAY AS day FROM seq_1_to_1000000";

const char* kSqliteQuery = "SELECT id, big, price, ratio, name, hash, stamp, day FROM t";

// A SQLite file with the same rows, made by the sqlite3 shell. It is read through the SQLite3
// ODBC driver with StepAPI=1: without it the driver reads the whole result before the first row.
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
          "' days') FROM s;";
    const std::string command = "sqlite3 '" + file + "' \"" + sql + "\"";
    return std::system(command.c_str()) == 0 ? file : "";
}

} // namespace

int main()
{
    bench::Report report;
    std::vector<Target> targets;

    if (!env("QUARVEL_PG_REMOTE").empty()) {
        const std::string port = env("QUARVEL_PG_PORT");
        targets.push_back({ "postgresql", db::ServerType::PostgreSql, env("QUARVEL_PG_REMOTE"),
            env("QUARVEL_PG_USER"), env("QUARVEL_PG_PASSWORD"), kPostgresQuery,
            { "psql", "-X", "-A", "-t", "-h", env("QUARVEL_PG_HOST"), "-p", port, "-U",
                env("QUARVEL_PG_USER"), "-d", env("QUARVEL_PG_DATABASE"), "-c", kPostgresQuery },
            { "PGPASSWORD=" + env("QUARVEL_PG_PASSWORD") }, "psql" });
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
    } else {
        std::printf("mariadb: not measured (QUARVEL_MYSQL_REMOTE is not set; run through scripts/bench)\n");
    }
    const std::string sqliteFile = makeSqliteFile();
    if (!sqliteFile.empty()) {
        targets.push_back(
            { "sqlite-odbc", db::ServerType::Ado, "DRIVER=SQLite3;StepAPI=1;Database=" + sqliteFile, "", "",
                kSqliteQuery, { "sqlite3", sqliteFile, kSqliteQuery }, {}, "sqlite3" });
    }

    for (const Target& t : targets)
        measure(report, t);
    if (!sqliteFile.empty()) {
        std::remove(sqliteFile.c_str());
        rmdir(sqliteFile.substr(0, sqliteFile.rfind('/')).c_str());
    }
    return report.finish();
}
