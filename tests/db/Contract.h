#pragma once

#include "db/Connection.h"
#include "db/Dataset.h"

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// The contract every backend keeps, written once and run over each configuration (ContractTest.cpp
// lists them). A Dialect holds what differs between database engines: SQL spellings and the texts
// their servers answer with; a Backend is one way of reaching an engine (native client or ODBC).
namespace contract {

struct Dialect {
    const char* name;
    std::uint16_t serverMajor; ///< the test server's major version
    const char* fromDual; ///< appended to a SELECT of literals (" FROM RDB$DATABASE")
    const char* integerType;
    const char* decimalType; ///< exact, 18 digits with 4 after the point
    const char* textType; ///< a short text
    const char* longTextType; ///< a text of any length
    const char* binaryType; ///< bytes of any length
    const char* dateType;
    const char* timestampType;
    const char* primaryKey; ///< " PRIMARY KEY" or similar, after the key column's type
    std::string (*binaryLiteral)(const std::string& hex);
    /// A query with one integer column n counting 1..rows.
    std::string (*series)(int rows);
    /// The SQL that joins two texts.
    std::string (*concat)(const std::string& a, const std::string& b);
    const char* beginText; ///< the SQL that starts a transaction from a script
    const char* wrongPasswordText; ///< part of the server's answer to a wrong password
    const char* duplicateKeyText; ///< part of the server's message for a duplicate key
    const char* longQuery; ///< a query of one row that works for minutes unless it is stopped
    const char* cancelledText; ///< part of the server's message for a statement stopped by cancel
    const char* decimalValue; ///< how the server gives back 12345678901234.5678
    db::FieldClass decimalClass;
    db::FieldClass dateClass;
    db::FieldClass timestampClass;
};

struct Backend {
    const char* name; ///< test name suffix
    db::ServerType type;
    const char* envPrefix; ///< the test server's variables (testsupport::testServer)
    const Dialect* dialect;
    const char* clientPackage; ///< the Debian package named when the client is missing
    /// A remote name that reaches the given loopback port (nullptr: the backend has no such form).
    std::string (*remoteAtPort)(int port);
};

inline void PrintTo(const Backend& backend, std::ostream* out)
{
    *out << backend.name;
}

/// Runs a statement without a result; a metadata change that meets another test's is tried
/// again (testsupport::execSqlTryingAgainOnConflict).
void execute(db::Connection& conn, const std::string& sql);

/// A call of the session that works on a thread of its own until the Stop ends it, as the
/// window's Stop does: stop() asks the session to cancel every 50 ms (at most 30 s) until the
/// call has ended, and gives the call's failure, "(no failure)" when it ended without one.
class StoppableCall {
public:
    StoppableCall(db::Session& session, std::function<void()> work);
    ~StoppableCall();
    StoppableCall(const StoppableCall&) = delete;
    StoppableCall& operator=(const StoppableCall&) = delete;

    bool ended() const { return ended_; }
    std::string stop();

private:
    db::Session& session_;
    std::atomic<bool> ended_ = false;
    std::string failure_ = "(no failure)";
    std::thread thread_;
};

/// Runs the query on the session and reads its first rows: work for a StoppableCall.
void queryFirstRows(db::Session& session, const std::string& sql);

extern const Dialect kPostgres;
extern const Dialect kMySql;
extern const Dialect kFirebird;
extern const Dialect kSqlite;

} // namespace contract
