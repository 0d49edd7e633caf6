// bench_runfile: a file of 1,000,000 single-row INSERT statements (over 100 MB) run with "Run SQL
// file..." through the real main window (offscreen) on PostgreSQL, with the settings a user has
// at first (Autocommit off, "Pipeline scripts" on) and "Continue after error" on, beside psql -X -q
// -f on the same file in the same run. Each side runs in a process of its own, on a table made
// anew, and must leave every row in it.
//
// Figures: the wall time of each (the window's from the menu item until the run has ended); the
// window's peak resident memory beyond what it held once connected; and how long after the
// menu item the first statement reached the server, as the server's own clock says: the
// first INSERT writes clock_timestamp(), the others NULL. The count before the run (reading the
// whole file once) is measured on its own as well.
#include "BenchReport.h"
#include "BenchSql.h"
#include "BenchWindow.h"
#include "ChildProcess.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "exec/ScriptFile.h"
#include "settings/TGlobal.h"

#include <QAction>
#include <QApplication>
#include <QToolButton>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kStatements = 1000000;
constexpr int kKind = 8;
const char* const kDropTable = "DROP TABLE IF EXISTS bench_runfile";
const char* const kCreateTable = "CREATE TABLE bench_runfile (id INTEGER PRIMARY KEY, name VARCHAR(40), "
                                 "note VARCHAR(80), amount NUMERIC(12,2), at TIMESTAMPTZ)";

// Seconds since the epoch on the wall clock, which the server's clock_timestamp() shares.
double wallClock()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Written a line at a time: the file is never held in memory, so no process forked later
// carries it.
std::size_t writeScript(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    char line[256];
    for (int i = 1; i <= kStatements; ++i) {
        std::snprintf(line, sizeof line,
            "INSERT INTO bench_runfile VALUES (%d, 'item %d', 'a note of some length for row %d', %d.%02d, "
            "%s);\n",
            i, i, i, i % 10000, i % 100, i == 1 ? "clock_timestamp()" : "NULL");
        out << line;
    }
    out.flush();
    return static_cast<std::size_t>(out.tellp());
}

std::unique_ptr<db::Connection> connect()
{
    return bench::openConnection(db::ServerType::PostgreSql, bench::env("QUARVEL_PG_REMOTE"),
        bench::env("QUARVEL_PG_USER"), bench::env("QUARVEL_PG_PASSWORD"));
}

using bench::execute;

std::string value(db::Connection& conn, const std::string& sql)
{
    db::Dataset ds(conn);
    ds.setSql(sql);
    ds.open();
    return std::string(ds.cell(0, 0).text);
}

void freshTable()
{
    auto conn = connect();
    execute(*conn, kDropTable);
    execute(*conn, kCreateTable);
}

// What the table holds after a run: its rows, and when the first statement ran (epoch seconds).
struct Outcome {
    long rows = 0;
    double firstAt = 0;
};

Outcome outcome()
{
    auto conn = connect();
    Outcome o;
    o.rows = std::stol(value(*conn, "SELECT COUNT(*) FROM bench_runfile"));
    o.firstAt = std::stod(value(*conn, "SELECT extract(epoch FROM at) FROM bench_runfile WHERE id = 1"));
    return o;
}

struct WindowRun {
    double seconds = 0;
    double started = 0; // wall clock at the menu item
    double residentAfterConnect = 0;
    double peakBeyond = 0;
    char summary[128] = {};
    char error[512] = {};
};

WindowRun windowRun(const std::string& path, int argc, char* argv[])
{
    WindowRun r;
    QApplication app(argc, argv);
    bench::BenchWindow bench;
    if (const std::string failure = bench.connect(kKind, bench::env("QUARVEL_PG_REMOTE"),
            bench::env("QUARVEL_PG_USER"), bench::env("QUARVEL_PG_PASSWORD"));
        !failure.empty()) {
        std::snprintf(r.error, sizeof r.error, "the window did not connect: %s", failure.c_str());
        return r;
    }
    Tf_sql& window = bench.window();
    auto& config = settings::GlobalSettings().Config;
    settings::TConfigServer& server = config.Servers.at(kKind);
    server.Terminator.assign(1, ';'); // assigning the literal trips a false -Wrestrict of GCC 12
    server.UseTerminator = true;
    config.Sql2Log = false;
    config.ContAfterErr = true;
    config.AutoCommit = false;
    bench.dialogs.openPath = QString::fromStdString(path);
    window.Clearresult1->trigger();
    QCoreApplication::processEvents();

    malloc_trim(0);
    r.residentAfterConnect = static_cast<double>(bench::currentMemoryBytes());
    bench::resetPeakMemory();
    r.started = wallClock();
    const bench::Stopwatch clock;
    window.m_runfile->trigger();
    r.seconds = clock.seconds();
    r.peakBeyond = static_cast<double>(bench::peakMemoryBytes()) - r.residentAfterConnect;

    const QStringList log = window.ResultLines();
    if (!bench.dialogs.errors.empty())
        std::snprintf(r.error, sizeof r.error, "%s", bench.dialogs.errors.front().c_str());
    else if (log.size() != 2)
        std::snprintf(r.error, sizeof r.error, "the log holds %d lines", static_cast<int>(log.size()));
    else
        std::snprintf(r.summary, sizeof r.summary, "%s", qPrintable(log.back()));
    return r;
}

} // namespace

int main(int argc, char* argv[])
{
    bench::quietQtMessages();
    bench::Report report;
    if (bench::env("QUARVEL_PG_REMOTE").empty()) {
        std::printf("runfile: not measured (QUARVEL_PG_REMOTE is not set; run through scripts/bench)\n");
        return report.finish();
    }
    const std::filesystem::path path
        = std::filesystem::temp_directory_path() / ("quarvel-runfile-" + std::to_string(::getpid()) + ".sql");
    const std::size_t size = writeScript(path.string());
    constexpr double kMB = 1e6;
    constexpr double kMiB = 1024 * 1024;
    report.figure("runfile-file-size", static_cast<double>(size) / kMB, "MB");
    report.figure("runfile-statements", kStatements, "statements");

    // The reading before the run, alone: count and check.
    {
        bench::Stopwatch clock;
        exec::ScriptFile file(path.string(), exec::openScriptFile(path.string()), ";", false, false);
        file.check();
        const double seconds = clock.seconds();
        report.figure("runfile-check", seconds, "s");
        report.figure("runfile-check-speed", static_cast<double>(size) / kMB / seconds, "MB/s");
    }

    freshTable();
    const std::vector<std::string> psql = { "psql", "-X", "-q", "-h", bench::env("QUARVEL_PG_HOST"), "-p",
        bench::env("QUARVEL_PG_PORT"), "-U", bench::env("QUARVEL_PG_USER"), "-d",
        bench::env("QUARVEL_PG_DATABASE"), "-f", path.string() };
    const bench::ChildRun theirs
        = bench::runChild(psql, { bench::envEntry("PGPASSWORD", bench::env("QUARVEL_PG_PASSWORD")) });
    const Outcome psqlOutcome = outcome();

    freshTable();
    bench::ChildRun child;
    const WindowRun ours
        = bench::runForked<WindowRun>([&] { return windowRun(path.string(), argc, argv); }, child);
    const Outcome ourOutcome = child.ok && !*ours.error ? outcome() : Outcome {};
    std::filesystem::remove(path);

    if (!theirs.ok || psqlOutcome.rows != kStatements) {
        std::printf("runfile: not measured (psql did not insert every row)\n");
        return report.finish();
    }
    report.figure("runfile-psql", theirs.seconds, "s");
    report.figure("runfile-psql-peak", theirs.peakMiB, "MB");
    if (!child.ok || *ours.error || ourOutcome.rows != kStatements) {
        std::printf("runfile-quarvel: not measured (%s)\n",
            *ours.error    ? ours.error
                : child.ok ? "not every row is there"
                           : "the window's process ended early");
        return report.finish();
    }
    std::printf("runfile-quarvel-log: %s\n", ours.summary);
    report.figure("runfile-quarvel", ours.seconds, "s");
    report.figure("runfile-quarvel-statements-per-second", kStatements / ours.seconds, "1/s");
    report.atMost("runfile-quarvel-ratio-to-psql", ours.seconds / theirs.seconds, "", 1.0);
    report.figure("runfile-quarvel-resident-after-connect", ours.residentAfterConnect / kMiB, "MB");
    report.atMost("runfile-quarvel-peak-beyond-that", ours.peakBeyond / kMiB, "MB", 64);
    report.atMost("runfile-quarvel-first-statement-after", ourOutcome.firstAt - ours.started, "s", 0.2);
    return report.finish();
}
