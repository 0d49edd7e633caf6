// bench_script: a script of 100,000 single-row INSERT statements (about 5 MB) run through the
// real main window (offscreen) with "Report SQL into results" off and "Continue after error" on,
// beside the server's own command-line client running the same file in the same run: psql -X -q
// -f, and the mariadb client reading the file. With Autocommit off each statement commits on its
// own in the server; with Autocommit on the tool wraps each one in a transaction, and the client
// gets a file in which every statement stands between BEGIN and COMMIT. On PostgreSQL the window
// runs the script one statement at a time and pipelined, and then 20,000 INSERTs pipelined
// through a relay that adds 0.5 ms each way, beside psql through the same relay. The best of
// three runs counts; the table is made anew before each, and every run must leave all rows in it.
//
// Memory: a script of 1,000,000 INSERTs (about 61 MB) on PostgreSQL, in a process of its own.
// What the run takes beyond what the process held once the editor had the text is set beside
// what the run keeps: the history's text and the log, whose lines stay whole. A run holds one
// copy of the text (the splitter's, handed on to the history), so its peak is little more.
#include "BenchReport.h"
#include "BenchSql.h"
#include "BenchWindow.h"
#include "ChildProcess.h"
#include "DelayRelay.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "exec/TSqlHistory.h"
#include "settings/TGlobal.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kStatements = 100000;
constexpr int kRelayStatements = 20000;
constexpr std::chrono::microseconds kRelayDelay { 500 };
constexpr int kRuns = 3;
constexpr int kMemoryStatements = 1000000;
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
    /// The server kind sends script statements ahead (the pipeline).
    bool pipelines;
};

// QUARVEL_BENCH_ENGINE=postgresql measures one engine only.
std::string onlyEngine()
{
    return bench::env("QUARVEL_BENCH_ENGINE");
}

std::string script(int statements, bool wrapped)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(statements) * (wrapped ? 80 : 60));
    char line[128];
    for (int i = 1; i <= statements; ++i) {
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
    return bench::openConnection(e.type, e.remote, e.user, e.password);
}

using bench::execute;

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

// The script files and texts of one size.
struct Scripts {
    int statements;
    std::string plainText, plainFile, wrappedFile;
};

// One way the window runs the script: its options, the figure's name and its goal as a share
// of the client's time.
struct Variant {
    const char* suffix; // after "<engine>-autocommit-<on|off>-quarvel"
    bool pipeline;
    double goal;
};

// The client and each variant of the window in turn, kRuns times; the best time of each counts,
// and every run must leave all rows in the table (and, in the window, one log line a statement).
void compare(bench::Report& report, const Engine& e, bench::BenchWindow& bench, db::Connection& aux,
    const Scripts& scripts, const std::string& prefix, bool autoCommit, const std::vector<Variant>& variants,
    const std::string& clientPort)
{
    Tf_sql& window = bench.window();
    auto& config = settings::GlobalSettings().Config;
    config.AutoCommit = autoCommit;
    Engine client = e;
    client.port = clientPort;
    const std::string& clientFile = autoCommit ? scripts.wrappedFile : scripts.plainFile;
    Side theirs;
    std::vector<Side> ours(variants.size());
    for (int run = 0; run < kRuns; ++run) {
        freshTable(aux);
        const bench::ChildRun c = bench::runChild(client.clientArgs(client, clientFile), client.clientEnv,
            client.clientReadsStdin ? clientFile : std::string());
        if (!c.ok || rowsIn(aux) != scripts.statements)
            theirs.failure = e.clientName + " did not insert every row";
        else
            theirs.seconds = std::min(theirs.seconds, c.seconds);

        for (std::size_t v = 0; v < variants.size(); ++v) {
            config.Pipeline = variants[v].pipeline;
            freshTable(aux);
            window.Clearresult1->trigger();
            bench.dialogs.errors.clear();
            bench::Stopwatch clock;
            window.sb_execute->click();
            const double seconds = clock.seconds();
            if (!bench.dialogs.errors.empty())
                ours[v].failure = bench.dialogs.errors.front();
            else if (rowsIn(aux) != scripts.statements || window.ResultLines().size() != scripts.statements)
                ours[v].failure = "not every row or log line is there";
            else
                ours[v].seconds = std::min(ours[v].seconds, seconds);
        }
    }
    const std::string mode = prefix + (autoCommit ? "-autocommit-on" : "-autocommit-off");
    if (!theirs.failure.empty()) {
        std::printf("%s: not measured (%s)\n", mode.c_str(), theirs.failure.c_str());
        return;
    }
    report.figure(mode + "-" + e.clientName, theirs.seconds, "s");
    for (std::size_t v = 0; v < variants.size(); ++v) {
        const std::string name = mode + "-quarvel" + variants[v].suffix;
        if (!ours[v].failure.empty()) {
            std::printf("%s: not measured (%s)\n", name.c_str(), ours[v].failure.c_str());
            continue;
        }
        report.figure(name, ours[v].seconds, "s");
        report.figure(name + "-statements-per-second", scripts.statements / ours[v].seconds, "1/s");
        report.atMost(
            name + "-ratio-to-" + e.clientName, ours[v].seconds / theirs.seconds, "", variants[v].goal);
    }
}

void measure(bench::Report& report, const Engine& e, const Scripts& loopback, const Scripts& relayed)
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
    window.SetEditorText(loopback.plainText);
    auto& config = settings::GlobalSettings().Config;
    settings::TConfigServer& server = config.Servers.at(static_cast<std::size_t>(e.kind));
    server.Terminator.assign(1, ';'); // assigning the literal trips a false -Wrestrict of GCC 12
    server.UseTerminator = true;
    config.Sql2Log = false;
    config.ContAfterErr = true;

    for (const bool autoCommit : { false, true }) {
        std::vector<Variant> variants { { "", false, 1.0 } };
        if (e.pipelines)
            variants.push_back({ "-pipelined", true, autoCommit ? 0.45 : 0.75 });
        compare(report, e, bench, *aux, loopback, e.name, autoCommit, variants, e.port);
    }
    if (!e.pipelines)
        return;

    // The same through a relay that adds half a millisecond each way, for the window and the
    // client alike.
    window.sb_disconnect->click();
    bench::DelayRelay relay(e.host, std::stoi(e.port), kRelayDelay);
    const std::string remote = e.host + ":" + std::to_string(relay.port()) + ":" + e.database;
    if (const std::string failure = bench.connect(e.kind, remote, e.user, e.password); !failure.empty()) {
        std::printf(
            "%s-relay: not measured (the window did not connect: %s)\n", e.name.c_str(), failure.c_str());
        return;
    }
    window.SetEditorText(relayed.plainText);
    compare(report, e, bench, *aux, relayed, e.name + "-relay-1ms", false, { { "-pipelined", true, 0.1 } },
        std::to_string(relay.port()));
}

// What a script run of the window took, measured in its child process.
struct MemoryRun {
    double textBytes = 0;
    double beforeBytes = 0; // resident once the editor holds the text, before the run
    double runBytes = 0; // the run's peak beyond that
    double keptBytes = 0; // what the run left behind: the history's text and the log
    double peakBytes = 0; // the process's peak
    char error[256] = {};
};

MemoryRun windowScriptMemory(const Engine& e, int argc, char* argv[])
{
    MemoryRun r;
    QApplication app(argc, argv);
    bench::BenchWindow bench;
    if (const std::string failure = bench.connect(e.kind, e.remote, e.user, e.password); !failure.empty()) {
        std::snprintf(r.error, sizeof r.error, "the window did not connect: %s", failure.c_str());
        return r;
    }
    Tf_sql& window = bench.window();
    {
        const std::string text = script(kMemoryStatements, false);
        r.textBytes = static_cast<double>(text.size());
        window.SetEditorText(text);
    }
    auto& config = settings::GlobalSettings().Config;
    settings::TConfigServer& server = config.Servers.at(static_cast<std::size_t>(e.kind));
    server.Terminator.assign(1, ';');
    server.UseTerminator = true;
    config.Sql2Log = false;
    config.ContAfterErr = false;
    config.AutoCommit = false;
    std::unique_ptr<db::Connection> aux = connect(e);
    freshTable(*aux);
    window.Clearresult1->trigger();
    QCoreApplication::processEvents();

    malloc_trim(0);
    r.beforeBytes = static_cast<double>(bench::currentMemoryBytes());
    bench::resetPeakMemory();
    window.sb_execute->click();
    const double peak = static_cast<double>(bench::peakMemoryBytes());
    r.runBytes = peak - r.beforeBytes;
    r.peakBytes = peak;
    malloc_trim(0);
    r.keptBytes = static_cast<double>(bench::currentMemoryBytes()) - r.beforeBytes;

    if (!bench.dialogs.errors.empty()) {
        std::snprintf(r.error, sizeof r.error, "%s", bench.dialogs.errors.front().c_str());
    } else {
        const QStringList lines = window.ResultLines();
        if (rowsIn(*aux) != kMemoryStatements || lines.size() != kMemoryStatements
            || lines.count(QStringLiteral("Ok")) != kMemoryStatements || window.History->Count() != 1)
            std::snprintf(r.error, sizeof r.error, "not every row, log line or the history entry is there");
    }
    return r;
}

void measureMemory(bench::Report& report, const Engine& e, const std::string& file, int argc, char* argv[])
{
    bench::ChildRun child;
    const MemoryRun ours
        = bench::runForked<MemoryRun>([&] { return windowScriptMemory(e, argc, argv); }, child);
    if (!child.ok || *ours.error) {
        std::printf("%s-memory: not measured (%s)\n", e.name.c_str(),
            *ours.error ? ours.error : "the window's process ended early");
        return;
    }
    freshTable(*connect(e));
    const bench::ChildRun client
        = bench::runChild(e.clientArgs(e, file), e.clientEnv, e.clientReadsStdin ? file : std::string());

    constexpr double kMB = 1024 * 1024;
    const std::string name = e.name + "-million-statements-";
    report.figure(name + "text", ours.textBytes / kMB, "MB");
    report.figure(name + "resident-before-the-run", ours.beforeBytes / kMB, "MB");
    report.figure(name + "run-peak-beyond-that", ours.runBytes / kMB, "MB");
    report.figure(name + "kept-after-the-run", ours.keptBytes / kMB, "MB");
    report.figure(name + "process-peak", ours.peakBytes / kMB, "MB");
    report.figure(name + "process-peak-vs-text", ours.peakBytes / ours.textBytes, "x");
    if (client.ok)
        report.figure(name + e.clientName + "-peak", client.peakMiB, "MB");
    // What a run must keep is the history's text and the log, whose lines stay whole; on the
    // way it may hold little more: the lines gathered before they go into the log and the
    // statement being run, no further copy of the text.
    report.atMost(name + "run-peak-vs-what-it-keeps", ours.runBytes / ours.keptBytes, "x", 1.25);
}

std::string writeFile(const QTemporaryDir& dir, const char* name, const std::string& text)
{
    const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The engines whose test servers scripts/bench started.
std::vector<Engine> enginesOfTheTestServers()
{
    std::vector<Engine> engines;
    if (!bench::env("QUARVEL_PG_REMOTE").empty()) {
        engines.push_back({ "postgresql", 8, db::ServerType::PostgreSql, bench::env("QUARVEL_PG_REMOTE"),
            bench::env("QUARVEL_PG_USER"), bench::env("QUARVEL_PG_PASSWORD"), "psql",
            [](const Engine& e, const std::string& file) {
                return std::vector<std::string> { "psql", "-X", "-q", "-h", e.host, "-p", e.port, "-U",
                    e.user, "-d", e.database, "-f", file };
            },
            { bench::envEntry("PGPASSWORD", bench::env("QUARVEL_PG_PASSWORD")) }, false,
            bench::env("QUARVEL_PG_HOST"), bench::env("QUARVEL_PG_PORT"), bench::env("QUARVEL_PG_DATABASE"),
            true });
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
            bench::env("QUARVEL_MYSQL_DATABASE"), false });
    } else {
        std::printf("mariadb: not measured (QUARVEL_MYSQL_REMOTE is not set; run through scripts/bench)\n");
    }
    return engines;
}

} // namespace

int main(int argc, char* argv[])
{
    bench::quietQtMessages();
    const std::vector<Engine> engines = enginesOfTheTestServers();
    bench::Report report;
    // The memory figures come from processes of their own, forked before this one starts Qt.
    if (!engines.empty() && engines.front().kind == 8
        && (onlyEngine().empty() || onlyEngine() == engines.front().name)) {
        const std::filesystem::path file = std::filesystem::temp_directory_path()
            / ("quarvel-memory-" + std::to_string(::getpid()) + ".sql");
        std::ofstream(file, std::ios::binary) << script(kMemoryStatements, false);
        measureMemory(report, engines.front(), file.string(), argc, argv);
        std::filesystem::remove(file);
    }
    // "scripts/bench script memory": the memory figures only.
    if (argc > 1 && std::string(argv[1]) == "memory")
        return report.finish();

    QApplication app(argc, argv);
    QTemporaryDir dir;
    auto scripts = [&](int statements, const char* name) {
        Scripts s { statements, script(statements, false), {}, {} };
        s.plainFile = writeFile(dir, (std::string(name) + ".sql").c_str(), s.plainText);
        s.wrappedFile
            = writeFile(dir, (std::string(name) + "-wrapped.sql").c_str(), script(statements, true));
        return s;
    };
    const Scripts loopback = scripts(kStatements, "inserts");
    const Scripts relayed = scripts(kRelayStatements, "relayed-inserts");
    std::printf("script: %d statements, %.1f MB; through the relay %d\n", kStatements,
        static_cast<double>(loopback.plainText.size()) / 1e6, kRelayStatements);

    for (const Engine& e : engines)
        if (onlyEngine().empty() || onlyEngine() == e.name)
            measure(report, e, loopback, relayed);
    return report.finish();
}
