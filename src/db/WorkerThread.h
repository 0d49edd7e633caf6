#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>

namespace db {

class CallWaiter;

/// One thread that runs the calls of one session, one at a time, while the thread that makes
/// them waits: a client call that blocks then leaves the calling (window) thread free to
/// repaint and to take the Stop.
///
/// The handing over is what a script of many short statements pays for each, so both sides
/// spin a little before they sleep: the worker for the next call, the caller for the answer.
/// A call still running after a few milliseconds is left to the waiter (the window's event
/// loop), which the worker wakes when the call ends.
class WorkerThread {
public:
    /// What the Stop does to the call in flight (a session's cancel), on the waiting thread.
    using StopFunction = void (*)(void* context);

    WorkerThread();
    /// Ends the thread; no call may be in flight.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    /// Between calls only.
    void setWaiter(std::shared_ptr<CallWaiter> waiter);
    CallWaiter* waiter() const;
    /// The Stop asked the last call to end (it may have ended normally all the same).
    bool lastCallStopped() const;

    /// Runs `job` on the thread and returns what it returns; what it throws is thrown here.
    /// A call made while another is in flight (from the waiter's event processing) fails with
    /// db::Error at once, since the connection serves one call at a time.
    template <class Job> std::invoke_result_t<Job&> run(Job&& job, StopFunction stop, void* stopContext)
    {
        using Result = std::invoke_result_t<Job&>;
        if constexpr (std::is_void_v<Result>) {
            runErased(&invoke<std::remove_reference_t<Job>>, &job, stop, stopContext);
        } else {
            std::optional<Result> result;
            auto keep = [&] { result.emplace(job()); };
            runErased(&invoke<decltype(keep)>, &keep, stop, stopContext);
            return std::move(*result);
        }
    }

    /// How long each side spins before it sleeps, and how long the caller sleeps before it
    /// leaves the wait to the waiter.
    static constexpr auto kCallerSpin = std::chrono::microseconds(200);
    static constexpr auto kWorkerSpin = std::chrono::microseconds(200);
    static constexpr auto kSleepBeforeWaiter = std::chrono::milliseconds(3);

private:
    template <class F> static void invoke(void* f) { (*static_cast<F*>(f))(); }
    void runErased(void (*job)(void*), void* context, StopFunction stop, void* stopContext);
    void loop();

    struct State;
    class InFlight;
    std::unique_ptr<State> state_;
    std::thread thread_;
};

} // namespace db
