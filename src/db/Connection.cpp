#include "db/Connection.h"

#include "db/CallWaiter.h"
#include "db/Dataset.h"
#include "db/Session.h"
#include "db/ThreadedSession.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace db {

namespace {

// A connect on a thread of its own, shared by the thread and the caller: a caller that stops
// waiting lets go of it, and the thread closes what the server grants after that.
struct ConnectJob final : CallWaiter::Call {
    ServerType type;
    ConnectParams params;
    SessionOpener opener;
    std::shared_ptr<CallWaiter> waiter;

    std::mutex mutex;
    std::condition_variable answered;
    std::atomic<bool> done { false };
    bool abandoned = false;
    std::unique_ptr<Session> session;
    std::exception_ptr failure;

    bool ended() const override { return done.load() || abandoned; }
    void stop() override
    {
        const std::lock_guard lock(mutex);
        if (!done.load())
            abandoned = true;
    }

    void run()
    {
        std::unique_ptr<Session> opened;
        std::exception_ptr failed;
        try {
            opened = opener ? opener(type, params) : openSession(type, params);
        } catch (...) {
            failed = std::current_exception();
        }
        std::fill(params.password.begin(), params.password.end(), '\0');
        std::unique_lock lock(mutex);
        if (abandoned) {
            lock.unlock();
            opened.reset();
            return;
        }
        session = std::move(opened);
        failure = failed;
        done.store(true);
        lock.unlock();
        answered.notify_all();
        if (waiter)
            waiter->wakeUp();
    }
};

// Opens a session on a thread of its own while the caller waits as for any call.
std::unique_ptr<Session> openOnThread(std::shared_ptr<ConnectJob> job)
{
    std::thread([job] { job->run(); }).detach();
    {
        std::unique_lock lock(job->mutex);
        if (job->waiter)
            job->answered.wait_for(lock, WorkerThread::kSleepBeforeWaiter, [&] { return job->done.load(); });
        else
            job->answered.wait(lock, [&] { return job->done.load(); });
    }
    while (!job->ended())
        job->waiter->wait(*job);
    if (job->waiter)
        job->waiter->finished(*job);
    const std::lock_guard lock(job->mutex);
    if (job->abandoned)
        throw Stopped(Connection::kConnectStopped);
    if (job->failure)
        std::rethrow_exception(job->failure);
    return std::move(job->session);
}

} // namespace

Connection::Connection(QObject* parent)
    : QObject(parent)
{
}

Connection::~Connection()
{
    try {
        close();
    } catch (const std::exception&) {
        // A connection that fails to close on destruction has nobody left to tell.
    }
    for (Dataset* dataset : datasets_)
        dataset->connectionGone();
}

std::string Connection::cannotConnect(const std::string& databaseName)
{
    return "Cannot connect to database '" + databaseName + "'";
}

void Connection::open()
{
    if (session_)
        return;
    // The connection-string path hands even an empty string to its driver, which names the fault.
    if (serverType_ != ServerType::Ado && remote_.empty())
        throw Error(kRemoteMissing);

    auto job = std::make_shared<ConnectJob>();
    job->type = serverType_;
    job->opener = opener_;
    job->waiter = waiter_;
    ConnectParams& params = job->params;
    params.remote = remote_;
    params.clientLibrary = clientLibrary_;
    params.connectTimeoutSeconds = connectTimeout_;
    if (prompt_) {
        std::optional<Credentials> login = prompt_(databaseName_, user_);
        if (!login)
            throw Error(cannotConnect(databaseName_));
        user_ = login->user;
        params.user = std::move(login->user);
        params.password = std::move(login->password);
    } else {
        params.user = user_;
        params.password = password_;
    }
    // The password serves this connect only, whatever its outcome; the connect's thread wipes
    // its copy once the server has answered.
    password_.clear();
    password_.shrink_to_fit();

    session_ = std::make_unique<ThreadedSession>(openOnThread(std::move(job)), waiter_);
    lost_ = false;
}

void Connection::close()
{
    if (!session_)
        return;
    for (Dataset* dataset : std::vector<Dataset*>(datasets_))
        dataset->close();
    try {
        session_->close();
    } catch (const std::exception&) {
        // A failed close leaves the connection open, as it was; a lost session has nothing
        // left to close.
        if (!lost_)
            throw;
    }
    session_.reset();
    lost_ = false;
    emit connectionClosed();
}

void Connection::setCallWaiter(std::shared_ptr<CallWaiter> waiter)
{
    waiter_ = std::move(waiter);
    if (session_)
        session_->setWaiter(waiter_);
}

Session& Connection::session() const
{
    if (!session_)
        throw Error(kNotConnected);
    if (lost_)
        throw SessionLost(kSessionLost);
    return *session_;
}

template <class Call> void Connection::onSession(Call call)
{
    try {
        call();
    } catch (const SessionLost&) {
        lost_ = true;
        throw;
    }
}

bool Connection::inTransaction() const
{
    return session_ && !lost_ && session_->inTransaction();
}

void Connection::startTransaction()
{
    Session& s = session();
    if (s.inTransaction())
        throw Error(kTransactionActive);
    onSession([&] { s.startTransaction(); });
}

// The connection-string path is asked to commit and to roll back without a check first. With no
// transaction open its driver works in autocommit mode, where there is nothing to end, so the
// request is answered as done, as ODBC itself answers it; refusing would end every such script
// at its first COMMIT or failed statement, whatever "Continue after error" says.
Session* Connection::transactionToEnd()
{
    Session& s = session();
    if (s.inTransaction())
        return &s;
    if (serverType_ == ServerType::Ado)
        return nullptr;
    throw Error(kNoTransaction);
}

void Connection::commit()
{
    if (Session* s = transactionToEnd())
        onSession([&] { s->commit(); });
}

void Connection::rollback()
{
    // The server undid the transaction of a lost session with it.
    if (lost_)
        return;
    try {
        if (Session* s = transactionToEnd())
            s->rollback();
    } catch (const SessionLost&) {
        lost_ = true;
    }
}

bool Connection::canSendAhead() const
{
    return session_ && !lost_ && session_->canSendAhead();
}

AheadKind Connection::aheadKind(const std::string& sql) const
{
    return session_ && !lost_ ? session_->aheadKind(sql) : AheadKind::None;
}

bool Connection::sendAhead(AheadCall call, const std::string& sql)
{
    return session_ && !lost_ && session_->sendAhead(call, sql);
}

std::size_t Connection::aheadCount() const
{
    return session_ && !lost_ ? session_->aheadCount() : 0;
}

void Connection::dropAhead(std::size_t count)
{
    if (session_ && !lost_)
        onSession([&] { session_->dropAhead(count); });
}

std::string Connection::serverVersionText() const
{
    return session().serverVersionText();
}

Version Connection::serverVersion() const
{
    return session().serverVersion();
}

Version Connection::clientVersion() const
{
    return session().clientVersion();
}

void Connection::attach(Dataset* dataset)
{
    if (std::find(datasets_.begin(), datasets_.end(), dataset) == datasets_.end())
        datasets_.push_back(dataset);
}

void Connection::detach(Dataset* dataset)
{
    datasets_.erase(std::remove(datasets_.begin(), datasets_.end(), dataset), datasets_.end());
}

} // namespace db
