#pragma once

// Owned ODBC handles for connections (the data-source list keeps its own in TOdbcEnv).
// Each failure throws odbc::Error with every diagnostic record of the handle.

#include "odbc/OdbcApi.h"

#include <string>

namespace odbc {

/// An ODBC 3 environment.
class Environment {
public:
    explicit Environment(const OdbcApi& api);
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    const OdbcApi& api() const { return api_; }
    SQLHENV handle() const { return env_; }

private:
    const OdbcApi& api_;
    SQLHENV env_ = SQL_NULL_HENV;
};

/// A connection handle; disconnects and frees itself.
class DbcHandle {
public:
    explicit DbcHandle(const Environment& env);
    ~DbcHandle();
    DbcHandle(const DbcHandle&) = delete;
    DbcHandle& operator=(const DbcHandle&) = delete;

    const OdbcApi& api() const { return api_; }
    SQLHDBC handle() const { return dbc_; }
    bool isConnected() const { return connected_; }

    /// Seconds to wait for a login before the driver gives up (0: the driver's default).
    void setLoginTimeout(int seconds);
    /// SQLConnect to a data source by name.
    void connect(const std::string& dataSource, const std::string& user, const std::string& password);
    /// SQLDriverConnect without a prompt; returns the completed connection string.
    std::string driverConnect(const std::string& connectionString);
    void disconnect();

    /// A text of SQLGetInfo (SQL_DBMS_NAME, SQL_DBMS_VER, SQL_DRIVER_VER, ...); empty when the
    /// driver cannot tell.
    std::string infoText(SQLUSMALLINT infoType) const;

    /// Throws odbc::Error with the diagnostics of this handle, or with what failed and its
    /// return code when there are none.
    [[noreturn]] void fail(const char* call, SQLRETURN rc) const;

private:
    const OdbcApi& api_;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
};

/// The message of a failed call: every diagnostic record of the handle, or the call's name
/// and return code when the driver left none.
std::string failureText(
    const OdbcApi& api, SQLSMALLINT handleType, SQLHANDLE handle, const char* call, SQLRETURN rc);

/// Connects once and disconnects (the administrator's Test): to a data source by name when
/// dataSource is set, else with the connection string and the login's user and password.
/// Returns the server's name and version ("SQLite 3.40.1"); throws odbc::Error.
std::string testConnection(const OdbcApi& api, const std::string& dataSource,
    const std::string& connectionString, const std::string& user, const std::string& password,
    int loginTimeoutSeconds = 15);

} // namespace odbc
