#include "db/ThreadedSession.h"

#include "db/CallWaiter.h"

#include <exception>

namespace db {

namespace {

// A cursor of the inner session: its fetches run on the worker into a store of the cursor's
// own, and the rows are appended to the caller's store once the fetch is back, so that the
// window may paint the rows fetched before while the next block comes.
class ThreadedCursor final : public Cursor {
public:
    ThreadedCursor(ThreadedSession& session, std::unique_ptr<Cursor> inner)
        : session_(session)
        , inner_(std::move(inner))
    {
    }
    ~ThreadedCursor() override
    {
        try {
            session_.callToEnd([this] { inner_.reset(); });
        } catch (const std::exception&) {
            // A cursor's end has nobody to tell; the session's next call meets what is wrong.
        }
    }

    const std::vector<Field>& fields() const override { return inner_->fields(); }

    bool fetch(RowStore& rows, std::size_t maxRows) override
    {
        // After the Stop the rest is not asked for; the first block is the query's own, which
        // the server answers (with its message when the Stop hit it).
        if (fetches_++ > 0 && session_.stopped())
            throw Stopped(ThreadedSession::kFetchStopped);
        block_.reset(rows.columns());
        bool more = false;
        try {
            more = session_.call([&] { return inner_->fetch(block_, maxRows); });
        } catch (...) {
            // The rows that came before the failure stay, as they would without the worker.
            rows.append(block_);
            block_.reset(0);
            throw;
        }
        rows.append(block_);
        block_.reset(0);
        // A client that ends the rows early when it is stopped (SQLite's) would make a stopped
        // result look whole; one that the Stop hit as it ended is called stopped all the same.
        if (!more && session_.lastCallStopped())
            throw Stopped(ThreadedSession::kFetchStopped);
        return more;
    }

private:
    ThreadedSession& session_;
    std::unique_ptr<Cursor> inner_;
    RowStore block_;
    std::size_t fetches_ = 0;
};

} // namespace

ThreadedSession::ThreadedSession(std::unique_ptr<Session> inner, std::shared_ptr<CallWaiter> waiter)
    : inner_(std::move(inner))
{
    worker_.setWaiter(std::move(waiter));
}

ThreadedSession::~ThreadedSession()
{
    try {
        callToEnd([this] { inner_.reset(); });
    } catch (const std::exception&) {
        // Ending a session has nobody left to tell.
    }
}

bool ThreadedSession::stopped() const
{
    const CallWaiter* waiter = worker_.waiter();
    return waiter && waiter->stopped();
}

void ThreadedSession::close()
{
    callToEnd([this] { inner_->close(); });
}

void ThreadedSession::startTransaction()
{
    call([this] { inner_->startTransaction(); });
}

void ThreadedSession::commit()
{
    call([this] { inner_->commit(); });
}

void ThreadedSession::rollback()
{
    call([this] { inner_->rollback(); });
}

std::unique_ptr<Cursor> ThreadedSession::query(const std::string& sql)
{
    std::unique_ptr<Cursor> inner = call([&] { return inner_->query(sql); });
    return std::make_unique<ThreadedCursor>(*this, std::move(inner));
}

void ThreadedSession::execute(const std::string& sql)
{
    call([&] { inner_->execute(sql); });
}

bool ThreadedSession::sendAhead(AheadCall aheadCall, const std::string& sql)
{
    return call([&] { return inner_->sendAhead(aheadCall, sql); });
}

void ThreadedSession::dropAhead(std::size_t count)
{
    call([&] { inner_->dropAhead(count); });
}

std::string ThreadedSession::serverVersionText()
{
    return call([this] { return inner_->serverVersionText(); });
}

Version ThreadedSession::serverVersion()
{
    return call([this] { return inner_->serverVersion(); });
}

Version ThreadedSession::clientVersion()
{
    return call([this] { return inner_->clientVersion(); });
}

} // namespace db
