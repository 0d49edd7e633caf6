#include "db/WorkerThread.h"

#include "db/CallWaiter.h"
#include "db/Types.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <utility>

namespace db {

namespace {

using Clock = std::chrono::steady_clock;

void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Spins until done() or the budget is spent: a few pauses first (an answer on its way takes well
// under a microsecond to be seen), then yields, so that a spinning side gives way to others.
template <class Done> bool spinUntil(Done done, Clock::duration budget)
{
    for (int i = 0; i < 200; ++i) {
        if (done())
            return true;
        cpuRelax();
    }
    const Clock::time_point end = Clock::now() + budget;
    do {
        for (int i = 0; i < 8; ++i) {
            if (done())
                return true;
            std::this_thread::yield();
        }
    } while (Clock::now() < end);
    return done();
}

enum Phase : int { Idle, Posted, Done, Quit };
// Where the caller waits for the answer, so that the worker wakes it the right way.
enum CallerMode : int { Spinning, Asleep, InWaiter };

} // namespace

struct WorkerThread::State {
    // The handing over: the caller sets job and context and posts; the worker runs the job,
    // keeps what it threw and answers Done. seq_cst throughout: each side stores its own flag
    // and then reads the other's, so one of them always sees the other's sleep.
    std::atomic<int> phase { Idle };
    std::atomic<bool> workerAsleep { false };
    std::atomic<int> callerMode { Spinning };
    // Calls posted, and calls whose caller the worker is done waking: a caller that slept
    // returns only once the worker has let go of it (and of the waiter).
    std::uint64_t posted = 0;
    std::atomic<std::uint64_t> released { 0 };
    void (*job)(void*) = nullptr;
    void* context = nullptr;
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable workerWake;
    std::condition_variable callerWake;
    // Set between calls only; lives as long as the thread, so a late wakeUp finds it.
    std::shared_ptr<CallWaiter> waiter;
    bool inFlight = false;
    bool stopAsked = false; // the Stop asked the call in flight to end (caller's side only)
};

class WorkerThread::InFlight final : public CallWaiter::Call {
public:
    InFlight(State& state, StopFunction stop, void* context)
        : state_(state)
        , stop_(stop)
        , context_(context)
    {
    }
    bool ended() const override { return state_.phase.load() == Done; }
    bool stoppable() const override { return stop_ != nullptr; }
    void stop() override
    {
        if (ended() || !stop_)
            return;
        state_.stopAsked = true;
        stop_(context_);
    }

private:
    State& state_;
    StopFunction stop_;
    void* context_;
};

WorkerThread::WorkerThread()
    : state_(std::make_unique<State>())
    , thread_([this] { loop(); })
{
}

WorkerThread::~WorkerThread()
{
    {
        const std::lock_guard lock(state_->mutex);
        state_->phase.store(Quit);
    }
    state_->workerWake.notify_one();
    thread_.join();
}

void WorkerThread::setWaiter(std::shared_ptr<CallWaiter> waiter)
{
    state_->waiter = std::move(waiter);
}

CallWaiter* WorkerThread::waiter() const
{
    return state_->waiter.get();
}

bool WorkerThread::lastCallStopped() const
{
    return state_->stopAsked;
}

void WorkerThread::loop()
{
    State& s = *state_;
    const auto posted = [&s] {
        const int phase = s.phase.load();
        return phase == Posted || phase == Quit;
    };
    for (;;) {
        if (!spinUntil(posted, kWorkerSpin)) {
            std::unique_lock lock(s.mutex);
            s.workerAsleep.store(true);
            s.workerWake.wait(lock, posted);
            s.workerAsleep.store(false);
        }
        if (s.phase.load() == Quit)
            return;
        try {
            s.job(s.context);
        } catch (...) {
            s.failure = std::current_exception();
        }
        s.phase.store(Done);
        switch (s.callerMode.load()) {
        case Asleep: {
            // Taken and let go, so the caller is either before its check or inside its wait.
            s.mutex.lock();
            s.mutex.unlock();
            s.callerWake.notify_one();
            break;
        }
        case InWaiter:
            s.waiter->wakeUp();
            break;
        default:
            break;
        }
        s.released.fetch_add(1);
    }
}

void WorkerThread::runErased(void (*job)(void*), void* context, StopFunction stop, void* stopContext)
{
    State& s = *state_;
    if (s.inFlight)
        throw Error("The connection is busy with another call");
    s.inFlight = true;
    s.stopAsked = false;
    s.job = job;
    s.context = context;
    s.failure = nullptr;
    ++s.posted;
    s.phase.store(Posted);
    if (s.workerAsleep.load()) {
        s.mutex.lock();
        s.mutex.unlock();
        s.workerWake.notify_one();
    }

    InFlight call(s, stop, stopContext);
    const auto done = [&s] { return s.phase.load() == Done; };
    CallWaiter* const waiter = s.waiter.get();
    if (waiter)
        waiter->started(call);
    if (!spinUntil(done, kCallerSpin)) {
        {
            std::unique_lock lock(s.mutex);
            s.callerMode.store(Asleep);
            if (waiter)
                s.callerWake.wait_for(lock, kSleepBeforeWaiter, done);
            else
                s.callerWake.wait(lock, done);
        }
        if (!done()) {
            s.callerMode.store(InWaiter);
            while (!done())
                waiter->wait(call);
        }
        s.callerMode.store(Spinning);
        // The worker may be off its CPU between its answer and letting go: yield, never spin
        // on it alone.
        while (s.released.load() != s.posted)
            std::this_thread::yield();
    }
    s.phase.store(Idle);
    s.inFlight = false;
    if (waiter)
        waiter->finished(call);
    if (s.failure)
        std::rethrow_exception(std::exchange(s.failure, nullptr));
}

} // namespace db
