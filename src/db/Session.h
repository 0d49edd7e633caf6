#pragma once

#include "db/RowStore.h"
#include "db/Types.h"

#include <memory>
#include <string>
#include <vector>

namespace db {

/// What a backend needs to open a session. The password is used for the connect only.
struct ConnectParams {
    std::string remote; ///< data source, server:database, path or connection string, by backend
    std::string user;
    std::string password;
    std::string clientLibrary; ///< the client library's file name; empty: the backend's default
    int connectTimeoutSeconds = 15;
};

/// An open result of a query, read forward in blocks.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual const std::vector<Field>& fields() const = 0;
    /// Appends up to maxRows rows to rows; returns false when the result has no rows left.
    virtual bool fetch(RowStore& rows, std::size_t maxRows) = 0;
};

/// One open connection of a backend (libpq, Connector/C, the Firebird client, ODBC).
/// Every failure is thrown as db::Error with the client's or server's own message.
class Session {
public:
    virtual ~Session() = default;

    virtual void close() = 0;

    /// The server's own transaction state where the client can tell it (a script's own BEGIN
    /// counts); otherwise whether the tool started one.
    virtual bool inTransaction() = 0;
    virtual void startTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

    /// Runs a text as a query. Only one cursor is open at a time; the dataset ends the previous
    /// one before the next statement.
    virtual std::unique_ptr<Cursor> query(const std::string& sql) = 0;
    /// Runs a text without a result.
    virtual void execute(const std::string& sql) = 0;

    /// Sending ahead (libpq's pipeline mode). Each call sent ahead is answered, in the order
    /// sent, when the run makes it: startTransaction(), execute() with the same text, commit(),
    /// rollback(). A rollback() takes a commit sent ahead for a block that failed meanwhile,
    /// since the server ends a failed block by rolling it back. Until the last answer is taken,
    /// inTransaction() tells the state as of the answers taken so far. A session that cannot
    /// send ahead (canSendAhead() false: another client, a libpq before 14) answers None for
    /// every text.
    virtual bool canSendAhead() const { return false; }
    virtual AheadKind aheadKind(const std::string& sql)
    {
        (void)sql;
        return AheadKind::None;
    }
    /// Sends one call ahead (sql only for Execute: a text whose kind is not None); false when
    /// the connection failed, and nothing was sent.
    virtual bool sendAhead(AheadCall call, const std::string& sql)
    {
        (void)call;
        (void)sql;
        return false;
    }
    /// Calls sent ahead whose answers have not been taken.
    virtual std::size_t aheadCount() const { return 0; }
    /// Reads and drops the answers of the first `count` calls sent ahead (of all when fewer).
    virtual void dropAhead(std::size_t count) { (void)count; }

    virtual std::string serverVersionText() = 0;
    virtual Version serverVersion() = 0;
    virtual Version clientVersion() = 0;

    /// Asks the server to stop what this session runs, with the client's own means (libpq's
    /// cancel request, KILL QUERY from a second connection, a delete from MON$STATEMENTS by a
    /// second attachment or fb_cancel_operation, SQLCancel).
    /// The one call that may come from another thread while a call of this session runs; the
    /// running call then fails with the server's message (or ends early, where the server says
    /// so: MariaDB's SLEEP). Harmless when nothing runs: the next statement is not hit. Never
    /// beside close() or the session's end. A session that sends statements ahead drops what
    /// it queued once cancelled.
    virtual void cancel() = 0;
};

/// Opens a session of the backend that serves the server type. A missing client library is a
/// db::Error that names the library and the Debian package to install.
std::unique_ptr<Session> openSession(ServerType type, const ConnectParams& params);

} // namespace db
