#pragma once

#include "db/Types.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace db {

class CallWaiter;
class Dataset;
class Session;
class ThreadedSession;
struct ConnectParams;

/// What opens a connection's sessions: openSession, unless a test wraps it.
using SessionOpener = std::function<std::unique_ptr<Session>(ServerType, const ConnectParams&)>;

/// A database connection of one server type (the role of the native-client connection
/// component, and with ServerType::Ado of the connection-string one).
///
/// With a login prompt set, open() first checks the remote name (empty: "Name of remote
/// database missing") and then asks the prompt, offering the last user name it holds; a
/// cancelled prompt fails with "Cannot connect to database '<databaseName>'". Without a prompt,
/// open() uses the user name and password set on it. The password is dropped once the
/// connect is done; it is never stored or logged.
///
/// The connect and every session call that may block run on a thread of their own while the
/// calling thread waits (db::ThreadedSession); with a call waiter set, the waiter decides what
/// the calling thread does meanwhile and takes the Stop. A stopped connect is let go: open()
/// fails with kConnectStopped, and the session the server grants later is closed unseen.
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    /// The connection's own name (a random number text in the main window); the query finds
    /// its connection by it and the cancelled-login message names it.
    void setDatabaseName(std::string name) { databaseName_ = std::move(name); }
    const std::string& databaseName() const { return databaseName_; }

    void setServerType(ServerType type) { serverType_ = type; }
    ServerType serverType() const { return serverType_; }

    /// What to connect to; its form depends on the server type (README, "Remote names").
    void setRemoteDatabase(std::string remote) { remote_ = std::move(remote); }
    const std::string& remoteDatabase() const { return remote_; }

    void setLoginPrompt(LoginPrompt prompt) { prompt_ = std::move(prompt); }
    void setUserName(std::string user) { user_ = std::move(user); }
    /// The user name of the last confirmed login (or the one set).
    const std::string& userName() const { return user_; }
    void setPassword(std::string password) { password_ = std::move(password); }

    /// Overrides the client library's file name for this connection (empty: the default).
    void setClientLibrary(std::string fileName) { clientLibrary_ = std::move(fileName); }
    void setConnectTimeout(int seconds) { connectTimeout_ = seconds; }
    /// Opens the sessions of this connection in place of openSession: a test wraps a real
    /// session to see what no server does on demand (a close that fails). Empty: openSession.
    void setSessionOpener(SessionOpener opener) { opener_ = std::move(opener); }

    /// What the calling thread does while a call waits (the window's event processing with the
    /// Stop); nothing: it only waits. Between calls only.
    void setCallWaiter(std::shared_ptr<CallWaiter> waiter);

    /// Opens the connection; throws db::Error with the reason.
    void open();
    /// Closes its datasets, then the connection (rolling back an open transaction).
    void close();
    bool isConnected() const { return session_ != nullptr; }

    /// False as well once the session is lost: the server ended the transaction with it.
    bool inTransaction() const;
    /// Fails when not connected or when a transaction is already open.
    void startTransaction();
    /// Fails when no transaction is open (the connection-string path asks its driver instead).
    void commit();
    void rollback();

    /// Sending ahead on the open session (Session::aheadKind and the rest). A closed or lost
    /// connection sends nothing ahead.
    bool canSendAhead() const;
    AheadKind aheadKind(const std::string& sql) const;
    bool sendAhead(AheadCall call, const std::string& sql);
    std::size_t aheadCount() const;
    void dropAhead(std::size_t count);

    /// The version text the server reports, possibly several lines.
    std::string serverVersionText() const;
    Version serverVersion() const;
    Version clientVersion() const;

    /// True from the first SessionLost that a call on the session met (its own, or its
    /// datasets') until the connection is closed or opened again. Then every call that needs the
    /// session fails at once with SessionLost(kSessionLost), a roll back has nothing left to do,
    /// and close() lets the dead session go without a failure.
    bool sessionLost() const { return lost_; }
    /// For Dataset: a call on the session failed with SessionLost.
    void noteSessionLost()
    {
        if (session_)
            lost_ = true;
    }

    /// For Dataset: the open session (throws db::Error when not connected, SessionLost when
    /// it is lost).
    Session& session() const;
    void attach(Dataset* dataset);
    void detach(Dataset* dataset);

    /// The connection's own messages (the exact texts callers and tests compare with).
    static constexpr const char* kRemoteMissing = "Name of remote database missing";
    static constexpr const char* kNotConnected = "Database is not connected";
    static constexpr const char* kTransactionActive = "A transaction is already active";
    static constexpr const char* kNoTransaction = "No transaction is active";
    static constexpr const char* kConnectStopped = "The connect was stopped";
    /// What a lost session means for the user: the results log's line after the failure that
    /// found it, and the message of every later call on it.
    static constexpr const char* kSessionLost
        = "The connection to the server is lost; what was not committed is gone. Disconnect and "
          "Connect start a new one.";
    /// "Cannot connect to database '<name>'".
    static std::string cannotConnect(const std::string& databaseName);

signals:
    void connectionClosed();

private:
    /// The session whose transaction a commit or roll back ends; nothing when there is none to
    /// end and that is no failure. Throws when there is none and that is one.
    Session* transactionToEnd();
    /// Runs a call on the session; a SessionLost it throws marks the session lost.
    template <class Call> void onSession(Call call);

    std::string databaseName_;
    ServerType serverType_ = ServerType::Oracle;
    std::string remote_;
    LoginPrompt prompt_;
    std::string user_;
    std::string password_;
    std::string clientLibrary_;
    int connectTimeout_ = 15;
    SessionOpener opener_;
    std::shared_ptr<CallWaiter> waiter_;
    std::unique_ptr<ThreadedSession> session_;
    bool lost_ = false;
    std::vector<Dataset*> datasets_;
};

} // namespace db
