// bench_script: a script of 100,000 single-row INSERT statements (about 5 MB) run through the
// real main window (offscreen) with "Report SQL into results" off, beside the server's own
// command-line client running the same file in the same run: psql -X -q -f, and the mariadb
// client reading the file. With Autocommit off each statement commits on its own in the server;
// with Autocommit on the tool wraps each one in a transaction, and the client gets a file in
// which every statement stands between BEGIN and COMMIT. The best of three runs counts; the
// table is made anew before each, and every run must leave all rows in it.
#include "BenchReport.h"
#include "BenchWindow.h"
#include "ChildProcess.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "settings/TGlobal.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kStatements = 100000;
constexpr int kRuns = 3;
// The table the script fills, and what the benchmark asks of it.
const char* const kInsert = "INSERT INTO bench_rows VALUES (%d, 'item %d', %d.%02d);\n";
const char* const kDropTable = "DROP TABLE IF EXISTS bench_rows";
const char* const kCreateTable
    = "CREATE TABLE bench_rows (id INTEGER PRIMARY KEY, name VARCHAR(40), amount NUMERIC(12,2))";
const char* const kCountRows = "SELECT COUNT(*) FROM bench_rows";

struct Engine {
    std::string name;
    int kind;
    db::ServerType type;
    std::string remote, user, password;
    std::string clientName;
    /// The client's command line for a script file, its environment, and whether it reads the
    /// file from its standard input.
    std::vector<std::string> (*clientArgs)(const Engine&, const std::string& file);
    std::vector<std::string> clientEnv;
    bool clientReadsStdin;
    std::string host, port, database;
};

std::string script(bool wrapped)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(kStatements) * (wrapped ? 80 : 60));
    char line[128];
    for (int i = 1; i <= kStatements; ++i) {
        std::snprintf(line, sizeof line, kInsert, i, i, i % 10000, i % 100);
        if (wrapped)
            text += "BEGIN;\n";
        text += line;
        if (wrapped)
            text += "COMMIT;\n";
    }
    return text;
}

std::unique_ptr<db::Connection> connect(const Engine& e)
{
    auto conn = std::make_unique<db::Connection>();
    conn->setServerType(e.type);
    conn->setRemoteDatabase(e.remote);
    conn->setUserName(e.user);
    conn->setPassword(e.password);
    conn->open();
    return conn;
}

void execute(db::Connection& conn, const std::string& sql)
{
    db::Dataset ds(conn);
    ds.setSql(sql);
    ds.execSql();
}

long rowsIn(db::Connection& conn)
{
    db::Dataset ds(conn);
    ds.setSql(kCountRows);
    ds.open();
    return std::stol(std::string(ds.cell(0, 0).text));
}

void freshTable(db::Connection& conn)
{
    execute(conn, kDropTable);
    execute(conn, kCreateTable);
}

struct Side {
    double seconds = 1e9;
    std::string failure;
};

void measure(bench::Report& report, const Engine& e, const std::string& plainFile,
    const std::string& wrappedFile, const std::string& plainText)
{
    std::unique_ptr<db::Connection> aux;
    try {
        aux = connect(e);
    } catch (const std::exception& ex) {
        std::printf("%s: not measured (%s)\n", e.name.c_str(), ex.what());
        return;
    }
    bench::BenchWindow bench;
    if (const std::string failure = bench.connect(e.kind, e.remote, e.user, e.password); !failure.empty()) {
        std::printf("%s: not measured (the window did not connect: %s)\n", e.name.c_str(), failure.c_str());
        return;
    }
    Tf_sql& window = bench.window();
    window.SetEditorText(plainText);
    auto& config = settings::GlobalSettings().Config;
    settings::TConfigServer& server = config.Servers.at(static_cast<std::size_t>(e.kind));
    server.Terminator.assign(1, ';'); // assigning the literal trips a false -Wrestrict of GCC 12
    server.UseTerminator = true;
    config.Sql2Log = false;
    config.ContAfterErr = false;

    for (const bool autoCommit : { false, true }) {
        config.AutoCommit = autoCommit;
        const std::string& clientFile = autoCommit ? wrappedFile : plainFile;
        Side ours, client;
        for (int run = 0; run < kRuns; ++run) {
            freshTable(*aux);
            const bench::ChildRun c = bench::runChild(
                e.clientArgs(e, clientFile), e.clientEnv, e.clientReadsStdin ? clientFile : std::string());
            if (!c.ok || rowsIn(*aux) != kStatements)
                client.failure = e.clientName + " did not insert every row";
            else
                client.seconds = std::min(client.seconds, c.seconds);

            freshTable(*aux);
            window.Clearresult1->trigger();
            bench.dialogs.errors.clear();
            bench::Stopwatch clock;
            window.sb_execute->click();
            const double seconds = clock.seconds();
            if (!bench.dialogs.errors.empty())
                ours.failure = bench.dialogs.errors.front();
            else if (rowsIn(*aux) != kStatements || window.ResultLines().size() != kStatements)
                ours.failure = "not every row or log line is there";
            else
                ours.seconds = std::min(ours.seconds, seconds);
        }
        std::string mode = e.name;
        mode += autoCommit ? "-autocommit-on" : "-autocommit-off";
        if (!ours.failure.empty() || !client.failure.empty()) {
            std::printf("%s: not measured (%s)\n", mode.c_str(),
                (!ours.failure.empty() ? ours.failure : client.failure).c_str());
            continue;
        }
        report.figure(mode + "-quarvel", ours.seconds, "s");
        report.figure(mode + "-" + e.clientName, client.seconds, "s");
        report.figure(mode + "-quarvel-statements-per-second", kStatements / ours.seconds, "1/s");
        report.atMost(mode + "-ratio-to-" + e.clientName, ours.seconds / client.seconds, "", 1.0);
    }
}

std::string writeFile(const QTemporaryDir& dir, const char* name, const std::string& text)
{
    const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

} // namespace

int main(int argc, char* argv[])
{
    bench::quietQtMessages();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string plain = script(false);
    const std::string plainFile = writeFile(dir, "inserts.sql", plain);
    const std::string wrappedFile = writeFile(dir, "inserts-wrapped.sql", script(true));
    std::printf("script: %d statements, %.1f MB\n", kStatements, static_cast<double>(plain.size()) / 1e6);

    std::vector<Engine> engines;
    if (!bench::env("QUARVEL_PG_REMOTE").empty()) {
        engines.push_back({ "postgresql", 8, db::ServerType::PostgreSql, bench::env("QUARVEL_PG_REMOTE"),
            bench::env("QUARVEL_PG_USER"), bench::env("QUARVEL_PG_PASSWORD"), "psql",
            [](const Engine& e, const std::string& file) {
                return std::vector<std::string> { "psql", "-X", "-q", "-h", e.host, "-p", e.port, "-U",
                    e.user, "-d", e.database, "-f", file };
            },
            { bench::envEntry("PGPASSWORD", bench::env("QUARVEL_PG_PASSWORD")) }, false,
            bench::env("QUARVEL_PG_HOST"), bench::env("QUARVEL_PG_PORT"),
            bench::env("QUARVEL_PG_DATABASE") });
    } else {
        std::printf("postgresql: not measured (QUARVEL_PG_REMOTE is not set; run through scripts/bench)\n");
    }
    if (!bench::env("QUARVEL_MYSQL_REMOTE").empty()) {
        engines.push_back({ "mariadb", 6, db::ServerType::MySql, bench::env("QUARVEL_MYSQL_REMOTE"),
            bench::env("QUARVEL_MYSQL_USER"), bench::env("QUARVEL_MYSQL_PASSWORD"), "client",
            [](const Engine& e, const std::string&) {
                return std::vector<std::string> { "mariadb", "--no-defaults", "-h", e.host, "-P", e.port,
                    "-u", e.user, "-D", e.database };
            },
            { bench::envEntry("MYSQL_PWD", bench::env("QUARVEL_MYSQL_PASSWORD")) }, true,
            bench::env("QUARVEL_MYSQL_HOST"), bench::env("QUARVEL_MYSQL_PORT"),
            bench::env("QUARVEL_MYSQL_DATABASE") });
    } else {
        std::printf("mariadb: not measured (QUARVEL_MYSQL_REMOTE is not set; run through scripts/bench)\n");
    }

    bench::Report report;
    for (const Engine& e : engines)
        measure(report, e, plainFile, wrappedFile, plain);
    return report.finish();
}
