#pragma once

#include "db/CallWaiter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <cstdint>

class QAction;
class QLabel;
class QToolButton;
class QWidget;

namespace app {

/// What the main window does while a client call runs on a connection's worker thread: it
/// repaints, runs its timers and takes the Stop (sb_stop, the Esc key, both through a_stop),
/// and no other input. An application event filter eats every key, click, wheel turn,
/// shortcut and close request meanwhile, but for presses on sb_stop and the Esc key; a box
/// that opens during the wait gets its input.
///
/// The work under way is a scope: a command of the window (a run, a connect) opens one for its
/// length; a call outside any (the grid fetching as it scrolls, the navigator's Last) opens one
/// that lasts as long as its calls follow each other without the window's events in between.
/// The Stop holds for the rest of its scope. sb_stop shows, enabled, from the first time a
/// call it can stop lets events through (one still running after a few milliseconds, or every
/// kEventsEvery in a run of short calls) to the end of the scope. l_progress beside it shows where the run
/// is: "Statement K of N, 3.2 s" for a script, "N rows read" for a fetch, at most every
/// kProgressEvery; after a script "N statements, M failed, 12.3 s" until the next run.
class RunWait final : public QObject, public db::CallWaiter {
public:
    RunWait(QAction& stop, QToolButton& stopButton, QLabel& progress);
    ~RunWait() override;

    /// A command of the window, for its length.
    class Scope {
    public:
        explicit Scope(RunWait& wait);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        RunWait& wait_;
    };

    /// a_stop: the call in flight is asked to stop, and the work under way is stopped.
    void stop();

    /// The run's own event processing (RunHost::processEvents): painting and the Stop only.
    void letEventsThrough();
    /// The work is over but for its report: the Stop goes (until a call lets events through
    /// again).
    void hideStop();

    // Where the run is, for l_progress.
    void statementStarted(std::size_t index, std::size_t count)
    {
        statement_ = index + 1;
        statements_ = count;
    }
    void scriptEnded(std::size_t ran, std::size_t failed);
    void rowsRead(std::size_t rows) { rows_ = rows; }

    // db::CallWaiter
    void started(Call& call) override;
    void wait(Call& call) override;
    void finished(Call& call) override;
    void wakeUp() override;
    bool stopped() const override { return stopped_; }

    static constexpr std::chrono::milliseconds kEventsEvery { 50 };
    static constexpr std::chrono::milliseconds kProgressEvery { 100 };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void begin();
    void end();
    /// One batch of events through the filter (waiting for one with `block`).
    void processEvents(Call* call, bool block);
    void showBusy();
    void updateProgress();
    QString progressText() const;
    bool isInput(const QEvent* event) const;

    QPointer<QAction> stop_;
    QPointer<QToolButton> stopButton_;
    QPointer<QLabel> progress_;
    QTimer progressTimer_;

    int depth_ = 0; // explicit scopes open
    bool implicit_ = false; // a scope of calls outside any command
    bool busyShown_ = false;
    bool inEvents_ = false; // events go through now, past the filter
    QWidget* modalBefore_ = nullptr;
    Call* running_ = nullptr; // the call whose wait lets events through now
    bool stopped_ = false;
    std::uint64_t calls_ = 0;
    QElapsedTimer since_; // the scope's start
    std::chrono::steady_clock::time_point lastEvents_ {};
    std::chrono::steady_clock::time_point lastCancel_ {};
    qint64 lastProgress_ = -1; // ms since the start at the last label update

    std::size_t statement_ = 0;
    std::size_t statements_ = 0;
    std::size_t rows_ = 0;
    QString summary_;
};

} // namespace app
