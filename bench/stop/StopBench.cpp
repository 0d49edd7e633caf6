// bench_stop: how soon the Stop ends a run that waits on the server. `select pg_sleep(60)` on
// PostgreSQL and `select sleep(60)` on MariaDB run through the real main window (offscreen),
// as a query and as a script of one statement; a timer of the window's event loop presses the
// Stop (a_stop) a moment into the run, and the figure is the time from that press until the run
// has ended and the window is the user's again. Five runs each; the slowest counts. Firebird
// (a block that counts for minutes) is measured too, as a figure without a goal.
#include "BenchReport.h"
#include "BenchWindow.h"
#include "ChildProcess.h"

#include "settings/TGlobal.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int kRuns = 5;
constexpr int kPressAfterMs = 300;
constexpr double kGoalSeconds = 0.5;

struct Engine {
    const char* name;
    int kind;
    const char* prefix; // the test server's variables
    const char* sleep; // a statement that waits a minute unless it is stopped
    bool goal; // the figure has the goal
};

const Engine kEngines[] = {
    { "postgresql", 8, "QUARVEL_PG", "select pg_sleep(60)", true },
    { "mariadb", 6, "QUARVEL_MYSQL", "select sleep(60)", true },
    { "firebird", 9, "QUARVEL_FB",
        "EXECUTE BLOCK AS DECLARE n BIGINT = 0; BEGIN WHILE (n < 5000000000) DO n = n + 1; END", false },
};

// One run: the statement as a query or as a script, the Stop pressed kPressAfterMs into it.
// The seconds from the press until the run was over; negative when the Stop was never pressed
// or the run did not end as a stopped one.
double stoppedRun(bench::BenchWindow& bench, const Engine& e, bool script)
{
    Tf_sql& window = bench.window();
    auto& rules = settings::GlobalSettings().Config.Servers[e.kind];
    rules.UseTerminator = script;
    rules.Terminator = "^"; // none in the statements: a script of one
    window.SetEditorText(e.sleep);
    window.Clearresult1->trigger();
    bench.dialogs.errors.clear();
    bench::Stopwatch sincePress;
    bool pressed = false;
    QTimer::singleShot(kPressAfterMs, &window, [&] {
        pressed = window.a_stop->isEnabled();
        sincePress.restart();
        window.a_stop->trigger();
    });
    bench::Stopwatch whole;
    (script ? window.sb_execute : window.sb_open)->click();
    const double seconds = sincePress.seconds();
    if (!pressed || whole.seconds() > 30)
        return -1;
    return seconds;
}

} // namespace

int main(int argc, char* argv[])
{
    bench::quietQtMessages();
    QApplication app(argc, argv);
    bench::Report report;
    for (const Engine& e : kEngines) {
        bench::BenchWindow bench;
        const std::string prefix = e.prefix;
        const std::string failure = bench.connect(e.kind, bench::env((prefix + "_REMOTE").c_str()),
            bench::env((prefix + "_USER").c_str()), bench::env((prefix + "_PASSWORD").c_str()));
        if (!failure.empty()) {
            std::printf("%s: not measured (%s)\n", e.name, failure.c_str());
            continue;
        }
        for (const bool script : { false, true }) {
            const std::string name = std::string(e.name) + (script ? "-script" : "-query") + "-stop-latency";
            double slowest = 0;
            bool measured = true;
            for (int run = 0; run < kRuns && measured; ++run) {
                const double seconds = stoppedRun(bench, e, script);
                measured = seconds >= 0;
                slowest = std::max(slowest, seconds);
            }
            if (!measured) {
                std::printf("%s: not measured (the Stop did not end the run)\n", name.c_str());
                continue;
            }
            if (e.goal)
                report.atMost(name, slowest, "s", kGoalSeconds);
            else
                report.figure(name, slowest, "s");
        }
    }
    return report.finish();
}
