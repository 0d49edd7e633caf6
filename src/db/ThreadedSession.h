#pragma once

#include "db/Session.h"
#include "db/WorkerThread.h"

#include <memory>
#include <string>

namespace db {

class CallWaiter;

/// A session whose calls that may block run on a thread of its own (WorkerThread) while the
/// calling thread waits, so that the window stays able to repaint and to take the Stop; its
/// cursors the same way. What only reads the session's own state (inTransaction, canSendAhead,
/// aheadKind, aheadCount) and cancel() are called directly, never beside a running call but
/// cancel. The inner session is made, used and ended on the worker only.
///
/// A call that fails after the Stop was pressed (the waiter's stopped()) throws db::Stopped
/// with the server's message; a lost session stays SessionLost. A cursor's later fetch (not its
/// first block) after the Stop fails at once with db::Stopped, without asking the server.
class ThreadedSession final : public Session {
public:
    ThreadedSession(std::unique_ptr<Session> inner, std::shared_ptr<CallWaiter> waiter);
    ~ThreadedSession() override;

    /// Between calls only.
    void setWaiter(std::shared_ptr<CallWaiter> waiter) { worker_.setWaiter(std::move(waiter)); }
    bool stopped() const;

    void close() override;
    bool inTransaction() override { return inner_->inTransaction(); }
    void startTransaction() override;
    void commit() override;
    void rollback() override;
    std::unique_ptr<Cursor> query(const std::string& sql) override;
    void execute(const std::string& sql) override;
    bool canSendAhead() const override { return inner_->canSendAhead(); }
    AheadKind aheadKind(const std::string& sql) override { return inner_->aheadKind(sql); }
    bool sendAhead(AheadCall call, const std::string& sql) override;
    std::size_t aheadCount() const override { return inner_->aheadCount(); }
    void dropAhead(std::size_t count) override;
    std::string serverVersionText() override;
    Version serverVersion() override;
    Version clientVersion() override;
    void cancel() override { inner_->cancel(); }

    /// Runs a call that ends something (a cursor, the session) on the worker; the Stop leaves
    /// it alone.
    template <class Call> auto callToEnd(Call&& work) { return worker_.run(work, nullptr, nullptr); }

    /// Runs a call of the inner session (or of one of its cursors) on the worker.
    template <class Call> auto call(Call&& work)
    {
        try {
            return worker_.run(work, &cancelInner, inner_.get());
        } catch (const SessionLost&) {
            throw;
        } catch (const Stopped&) {
            throw;
        } catch (const Error& e) {
            if (stopped() || worker_.lastCallStopped())
                throw Stopped(e.what());
            throw;
        }
    }
    /// The Stop asked the last call to end.
    bool lastCallStopped() const { return worker_.lastCallStopped(); }

    /// The message of a fetch that the Stop ended before it asked the server.
    static constexpr const char* kFetchStopped = "The fetch was stopped";

private:
    static void cancelInner(void* session) { static_cast<Session*>(session)->cancel(); }

    WorkerThread worker_;
    std::unique_ptr<Session> inner_;
};

} // namespace db
