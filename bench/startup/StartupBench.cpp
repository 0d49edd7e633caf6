// Start-up as the user feels it: from launching a program to its window's first paint. The
// benchmark starts itself as a child process, either building the real main window the way
// the program does (settings loaded from a settings file, the window created and shown) or a
// bare QMainWindow of the same size, and times each launch until the child reports its first
// paint. Both children are this same executable, so they load the same libraries.
// The goal is on the ratio of the two launches: that is the start a user waits for, and since
// both children are the one program, the libraries they load cost the same in both and the
// ratio is what the real window adds. Also printed, without a goal: a bare window with one
// line of text (what the first text of any window costs: the font configuration and the first
// font, a floor under the ratio that no window with text gets below), and the same windows
// built again and again inside one process (warm: fonts, plugins and caches already loaded,
// which no start sees), and the processor time of each launch until its paint, which shows the
// work done when a busy machine blurs the times.
#include "BenchReport.h"
#include "BenchWindow.h"
#include "FirstPaint.h"
#include "app/Program.h"
#include "app/Tf_sql.h"
#include "platform/ErrorReport.h"
#include "platform/FontConfiguration.h"
#include "platform/QtDialogs.h"
#include "settings/QSettingsStore.h"
#include "settings/SettingsModule.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kLaunches = 21;
constexpr int kRounds = 15;

// Also the processor time the child has used so far, all its threads and the loading of its
// libraries included: unlike the time to the paint, it does not grow when the machine is busy.
void reportPainted()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    std::printf("painted %.3f\n", cpuMs);
    std::fflush(stdout);
}

// A child launch: main.cpp's steps up to the first paint, then an orderly end.
int runMainChild(int argc, char* argv[], const QString& settingsFile)
{
    platform::beginReadingFontConfiguration();
    QApplication app(argc, argv);
    platform::QtDialogs dialogs;
    settings::SettingsModule settingsModule(std::make_unique<settings::QSettingsStore>(settingsFile));
    app::setUpApplication();
    {
        Tf_sql f_sql(dialogs);
        bench::showUntilPainted(f_sql);
        reportPainted();
    }
    settingsModule.finish();
    return 0;
}

// A bare window of the main window's size; withText: with one line of text in the
// application's font, as Qt gives it.
int runBareChild(int argc, char* argv[], bool withText)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(708, 479);
    window.setWindowTitle(platform::kApplicationTitle);
    if (withText)
        window.setCentralWidget(new QLabel(QStringLiteral("Quarvel"), &window));
    bench::showUntilPainted(window);
    reportPainted();
    return 0;
}

struct Launch {
    double paintMs = -1; // from the start of the child to its first paint
    double cpuMs = -1; // processor time the child used until then
};

Launch launch(const QString& program, const QStringList& arguments)
{
    QProcess child;
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    child.start(program, arguments);
    while (!child.canReadLine() && child.state() != QProcess::NotRunning)
        child.waitForReadyRead(10000);
    const double elapsed = timer.nsecsElapsed() / 1e6;
    const QList<QByteArray> words = child.readLine().trimmed().split(' ');
    child.waitForFinished(10000);
    if (words.size() != 2 || words[0] != "painted") {
        std::fprintf(stderr, "child %s did not paint\n", qPrintable(arguments.join(' ')));
        return {};
    }
    return { elapsed, words[1].toDouble() };
}

double inProcessBareMs()
{
    QElapsedTimer timer;
    timer.start();
    QMainWindow window;
    window.resize(708, 479);
    bench::showUntilPainted(window);
    return timer.nsecsElapsed() / 1e6;
}

double inProcessMainMs(const QString& settingsFile, platform::Dialogs& dialogs)
{
    QElapsedTimer timer;
    timer.start();
    settings::SettingsModule module(std::make_unique<settings::QSettingsStore>(settingsFile));
    double elapsed = 0;
    {
        Tf_sql f_sql(dialogs);
        bench::showUntilPainted(f_sql);
        elapsed = timer.nsecsElapsed() / 1e6;
    }
    module.finish();
    return elapsed;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double median(const std::vector<Launch>& launches, double Launch::*figure)
{
    std::vector<double> values;
    for (const Launch& one : launches)
        values.push_back(one.*figure);
    return median(std::move(values));
}

} // namespace

int main(int argc, char* argv[])
{
    bench::quietQtMessages();
    if (argc == 4 && std::strcmp(argv[1], "child") == 0 && std::strcmp(argv[2], "main") == 0)
        return runMainChild(1, argv, QString::fromLocal8Bit(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "child") == 0 && std::strcmp(argv[2], "bare") == 0)
        return runBareChild(1, argv, false);
    if (argc == 3 && std::strcmp(argv[1], "child") == 0 && std::strcmp(argv[2], "text") == 0)
        return runBareChild(1, argv, true);

    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString settingsFile = dir.filePath(QStringLiteral("Tandrel.conf"));
    const QString self = QCoreApplication::applicationFilePath();

    // One launch of each first, so the figures do not hold the system's cold file cache.
    launch(self, { "child", "bare" });
    launch(self, { "child", "text" });
    launch(self, { "child", "main", settingsFile });
    std::vector<Launch> bareLaunch;
    std::vector<Launch> textLaunch;
    std::vector<Launch> mainLaunch;
    for (int round = 0; round < kLaunches; ++round) {
        bareLaunch.push_back(launch(self, { "child", "bare" }));
        textLaunch.push_back(launch(self, { "child", "text" }));
        mainLaunch.push_back(launch(self, { "child", "main", settingsFile }));
    }

    platform::QtDialogs dialogs;
    std::vector<double> bareBuild;
    std::vector<double> mainBuild;
    for (int round = 0; round < kRounds; ++round) {
        bareBuild.push_back(inProcessBareMs());
        mainBuild.push_back(inProcessMainMs(settingsFile, dialogs));
    }

    bench::Report report;
    std::printf("platform: %s; medians of %d launches and of %d builds in one process\n",
        qPrintable(QGuiApplication::platformName()), kLaunches, kRounds);
    const auto paint = [](const std::vector<Launch>& launches) { return median(launches, &Launch::paintMs); };
    const auto cpu = [](const std::vector<Launch>& launches) { return median(launches, &Launch::cpuMs); };
    report.figure("startup-bare-window-launch", paint(bareLaunch), "ms");
    report.figure("startup-main-window-launch", paint(mainLaunch), "ms");
    report.atMost("startup-launch-ratio", paint(mainLaunch) / paint(bareLaunch), "x", 1.5);
    report.figure("startup-text-window-launch", paint(textLaunch), "ms");
    report.figure("startup-text-window-ratio", paint(textLaunch) / paint(bareLaunch), "x");
    report.figure("startup-bare-window-cpu", cpu(bareLaunch), "ms");
    report.figure("startup-main-window-cpu", cpu(mainLaunch), "ms");
    report.figure("startup-cpu-ratio", cpu(mainLaunch) / cpu(bareLaunch), "x");
    report.figure("startup-text-window-cpu", cpu(textLaunch), "ms");
    report.figure("startup-bare-window-build", median(bareBuild), "ms");
    report.figure("startup-main-window-build", median(mainBuild), "ms");
    return report.finish();
}
