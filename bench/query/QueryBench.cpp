// bench_query: a query of 1,000,000 rows by 8 columns run through the real main window
// (offscreen) as a user does, beside psql reading the same query to /dev/null in the same run:
// the time from "Execute sql query" until the grid has painted its first rows, the time from
// the navigator's "last record" until the grid has painted the last row as current, and the
// peak memory of the whole program. Then the same query saved as CSV with the grid's "Save
// result as CSV..." (from "Execute sql query" until the file is written) beside psql's
// `\copy (query) to file csv`, and the peak memory of that run beside the grid run's. Each side
// runs in a process of its own, three times; the best run counts.
#include "BenchReport.h"
#include "BenchWindow.h"
#include "ChildProcess.h"
#include "FirstPaint.h"
#include "MillionRows.h"

#include "views/DBGrid.h"
#include "views/RecordNavigator.h"

#include <QAction>
#include <QApplication>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr long kRows = 1000000;
constexpr int kRuns = 3;

struct Run {
    double first = 0; // seconds from the query command to the grid's first rows painted
    double last = 0; // seconds from the last-record button to the last row painted
    double whole = 0; // psql: start to exit
    double peakMiB = 0;
    long rows = 0;
    char error[512] = {};
};

// The program's window connected to the PostgreSQL server with the query in the editor; false
// (and why in r) when it did not connect.
bool readyWindow(bench::BenchWindow& bench, Run& r)
{
    const std::string failure = bench.connect(
        8, bench::env("QUARVEL_PG_REMOTE"), bench::env("QUARVEL_PG_USER"), bench::env("QUARVEL_PG_PASSWORD"));
    if (!failure.empty()) {
        std::snprintf(r.error, sizeof r.error, "the window did not connect: %s", failure.c_str());
        return false;
    }
    bench.window().SetEditorText(bench::kPostgresMillionRows);
    return true;
}

// Our side, in a child: the program's window, connected, as a user runs the query.
Run ourRun(int argc, char* argv[])
{
    Run r;
    QApplication app(argc, argv);
    bench::BenchWindow bench;
    Tf_sql& window = bench.window();
    if (!readyWindow(bench, r))
        return r;
    bench::PaintWatch watch(*window.DBGrid1->viewport());
    QCoreApplication::processEvents();

    // The query paints the grid when it lets the window repaint at its end, or soon after.
    int before = watch.paints;
    bench::Stopwatch clock;
    window.sb_open->click();
    watch.waitBeyond(before);
    r.first = clock.seconds();

    before = watch.paints;
    clock.restart();
    window.DBNavigator1->button(views::RecordNavigator::nbLast)->click();
    watch.waitBeyond(before);
    r.last = clock.seconds();

    r.rows = window.DBGrid1->model()->rowCount();
    const int row = window.DBGrid1->currentIndex().row();
    if (r.rows != kRows || window.SDQuery1->recNo() != kRows - 1 || row != kRows - 1)
        std::snprintf(r.error, sizeof r.error, "the grid ended at row %d of %ld (%s)", row, r.rows,
            bench.dialogs.errors.empty() ? "no error" : bench.dialogs.errors.back().c_str());
    return r;
}

// Our CSV side, in a child: the query, then "Save result as CSV..." into `path`.
Run ourCsvRun(int argc, char* argv[], const std::string& path)
{
    Run r;
    QApplication app(argc, argv);
    bench::BenchWindow bench;
    Tf_sql& window = bench.window();
    if (!readyWindow(bench, r))
        return r;
    bench.dialogs.savePath = QString::fromStdString(path);
    QCoreApplication::processEvents();

    bench::Stopwatch clock;
    window.sb_open->click();
    window.DBGrid1->saveCsvAction()->trigger();
    r.whole = clock.seconds();
    const QString saved = QStringLiteral("Saved %1 rows to %2").arg(kRows).arg(QString::fromStdString(path));
    r.rows = window.ResultLines().value(window.ResultLines().size() - 1) == saved ? kRows : 0;
    if (r.rows != kRows)
        std::snprintf(r.error, sizeof r.error, "the result was not saved (%s)",
            bench.dialogs.errors.empty() ? "no error" : bench.dialogs.errors.back().c_str());
    return r;
}

template <class Work> Run runChildWindow(Work work)
{
    bench::ChildRun child;
    Run r = bench::runForked<Run>(work, child);
    if (!child.ok && !*r.error)
        std::snprintf(r.error, sizeof r.error, "the window's process ended early");
    r.peakMiB = child.peakMiB;
    return r;
}

// psql with the server's login and the given options and command, start to exit.
Run runPsql(std::vector<std::string> options, const std::string& command, const char* what)
{
    std::vector<std::string> argv
        = { "psql", "-X", "-h", bench::env("QUARVEL_PG_HOST"), "-p", bench::env("QUARVEL_PG_PORT"), "-U",
              bench::env("QUARVEL_PG_USER"), "-d", bench::env("QUARVEL_PG_DATABASE") };
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), { "-c", command });
    const bench::ChildRun c
        = bench::runChild(argv, { bench::envEntry("PGPASSWORD", bench::env("QUARVEL_PG_PASSWORD")) });
    Run r;
    r.whole = c.seconds;
    r.peakMiB = c.peakMiB;
    r.rows = c.ok ? kRows : 0;
    if (!c.ok)
        std::snprintf(r.error, sizeof r.error, "%s failed", what);
    return r;
}

// psql reading the query to /dev/null.
Run runPsql()
{
    return runPsql({ "-A", "-t" }, bench::kPostgresMillionRows, "psql");
}

// psql writing the query's rows as a CSV file itself.
Run runPsqlCopy(const std::string& path)
{
    return runPsql({ "-q" },
        std::string("\\copy (") + bench::kPostgresMillionRows + ") to '" + path + "' csv", "psql \\copy");
}

} // namespace

int main(int argc, char* argv[])
{
    bench::quietQtMessages();
    if (bench::env("QUARVEL_PG_REMOTE").empty()) {
        std::printf("postgresql: not measured (QUARVEL_PG_REMOTE is not set; run through scripts/bench)\n");
        bench::Report report;
        return report.finish();
    }
    std::vector<Run> ours, psql;
    for (int i = 0; i < kRuns; ++i) {
        psql.push_back(runPsql());
        ours.push_back(runChildWindow([&] { return ourRun(argc, argv); }));
        if (*ours.back().error || *psql.back().error) {
            std::printf("postgresql: not measured (%s)\n",
                *ours.back().error ? ours.back().error : psql.back().error);
            bench::Report report;
            return report.finish();
        }
    }
    // The CSV files go to a folder of their own, each removed after its run.
    char folder[] = "/tmp/quarvel-bench-csv-XXXXXX";
    if (!::mkdtemp(folder)) {
        std::printf("csv: not measured (no temporary folder)\n");
        bench::Report report;
        return report.finish();
    }
    const std::string ourFile = std::string(folder) + "/ours.csv",
                      copyFile = std::string(folder) + "/psql.csv";
    std::vector<Run> csv, copy;
    for (int i = 0; i < kRuns; ++i) {
        copy.push_back(runPsqlCopy(copyFile));
        csv.push_back(runChildWindow([&] { return ourCsvRun(argc, argv, ourFile); }));
        std::remove(ourFile.c_str());
        std::remove(copyFile.c_str());
        if (*csv.back().error || *copy.back().error) {
            std::printf("csv: not measured (%s)\n", *csv.back().error ? csv.back().error : copy.back().error);
            ::rmdir(folder);
            bench::Report report;
            return report.finish();
        }
    }
    ::rmdir(folder);

    const auto least = [](const std::vector<Run>& runs, double Run::*field) {
        double best = runs.front().*field;
        for (const Run& r : runs)
            best = std::min(best, r.*field);
        return best;
    };
    const double first = least(ours, &Run::first), last = least(ours, &Run::last);
    const double whole = least(psql, &Run::whole);
    const double ourPeak = least(ours, &Run::peakMiB), psqlPeak = least(psql, &Run::peakMiB);

    bench::Report report;
    report.figure("query-first-rows-shown", first, "s");
    report.figure("query-last-record-shown", last, "s");
    report.figure("query-psql-whole", whole, "s");
    report.atMost("query-first-rows-share-of-psql", first / whole, "", 0.05);
    report.atMost("query-to-last-record-ratio-to-psql", (first + last) / whole, "", 1.2);
    report.figure("query-peak-memory", ourPeak, "MiB");
    report.figure("query-psql-peak-memory", psqlPeak, "MiB");
    report.atMost("query-peak-memory-ratio-to-psql", ourPeak / psqlPeak, "", 1.0);
    const double saved = least(csv, &Run::whole), copied = least(copy, &Run::whole);
    const double csvPeak = least(csv, &Run::peakMiB);
    report.figure("csv-saved", saved, "s");
    report.figure("csv-psql-copy", copied, "s");
    report.atMost("csv-save-ratio-to-psql-copy", saved / copied, "", 1.2);
    report.figure("csv-peak-memory", csvPeak, "MiB");
    report.atMost("csv-peak-memory-ratio-to-grid-run", csvPeak / ourPeak, "", 1.0);
    return report.finish();
}
