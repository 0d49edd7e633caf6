/*
 * Wraps ODBC environment and connection handles in objects that free them, and turns failed calls
 * into odbc::Error carrying the handle's diagnostics. An Environment comes first, a DbcHandle is
 * allocated from it and shares its OdbcApi, and the connection must be destroyed before the
 * environment. The connected_ flag, set only after a successful connect, decides whether a
 * disconnect is due. testConnection runs through the whole sequence once.
 */
#include "odbc/OdbcHandles.h"

#include "odbc/ConnectionString.h"
#include "odbc/OdbcError.h"

#include <algorithm>

namespace odbc {

namespace {

// ODBC declares its input texts as non-const, hence the cast. The pointer holds only while the
// string lives unchanged.
SQLCHAR* text(const std::string& s)
{
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
}

// An empty user or password is passed as none, so the data source's own setting holds.
SQLCHAR* optionalText(const std::string& s)
{
    return s.empty() ? nullptr : text(s);
}

// Pairs with optionalText: a null pointer goes with length 0, other text with SQL_NTS, which means
// read up to the terminator.
SQLSMALLINT optionalLength(const std::string& s)
{
    return s.empty() ? 0 : SQL_NTS;
}

} // namespace

// Call this before another ODBC call on the same handle, since that call replaces the diagnostics.
std::string failureText(
    const OdbcApi& api, SQLSMALLINT handleType, SQLHANDLE handle, const char* call, SQLRETURN rc)
{
    std::string message = diagnosticText(api, handleType, handle);
    if (message.empty())
        message = std::string(call) + " failed (return code " + std::to_string(rc) + ")";
    return message;
}

Environment::Environment(const OdbcApi& api)
    : api_(api)
{
    SQLRETURN rc = api_.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    // No environment handle exists yet to read diagnostics from, so the text carries just the
    // return code.
    if (!succeeded(rc))
        throw Error(std::string("SQLAllocHandle failed for an ODBC environment (return code ")
            + std::to_string(rc) + ")");
    // ODBC wants the version set before a connection is allocated. The number itself travels in
    // the pointer argument, not an address.
    rc = api_.SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!succeeded(rc)) {
        // The message is read while the handle still exists. The handle is then freed by hand,
        // because a constructor that throws never gets its destructor run.
        const std::string message = failureText(api_, SQL_HANDLE_ENV, env_, "SQLSetEnvAttr", rc);
        api_.SQLFreeHandle(SQL_HANDLE_ENV, env_);
        throw Error(message);
    }
}

Environment::~Environment()
{
    // After OdbcApi::unload the entry point is empty and calling it would throw; an exception
    // leaving a destructor terminates the program.
    if (api_.SQLFreeHandle.resolved())
        api_.SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

DbcHandle::DbcHandle(const Environment& env)
    : api_(env.api())
{
    const SQLRETURN rc = api_.SQLAllocHandle(SQL_HANDLE_DBC, env.handle(), &dbc_);
    // The diagnostics of a failed allocation belong to the parent environment, as there is no
    // connection handle yet.
    if (!succeeded(rc))
        throw Error(failureText(api_, SQL_HANDLE_ENV, env.handle(), "SQLAllocHandle", rc));
}

DbcHandle::~DbcHandle()
{
    if (!api_.SQLFreeHandle.resolved())
        return;
    // ODBC refuses to free a handle that is still connected, so the disconnect comes first.
    if (connected_ && api_.SQLDisconnect.resolved())
        api_.SQLDisconnect(dbc_);
    api_.SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
}

void DbcHandle::fail(const char* call, SQLRETURN rc) const
{
    throw Error(failureText(api_, SQL_HANDLE_DBC, dbc_, call, rc));
}

void DbcHandle::setLoginTimeout(int seconds)
{
    // Not every driver knows the attribute; a refusal leaves the driver's default.
    api_.SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), SQL_IS_UINTEGER);
}

void DbcHandle::connect(const std::string& dataSource, const std::string& user, const std::string& password)
{
    const SQLRETURN rc = api_.SQLConnect(dbc_, text(dataSource), SQL_NTS, optionalText(user),
        optionalLength(user), optionalText(password), optionalLength(password));
    if (!succeeded(rc)) {
        // The driver manager refuses a name past its limit with a message about buffer lengths;
        // a name written into odbc.ini by hand can be that long, and the list shows it anyway.
        if (dataSource.size() > SQL_MAX_DSN_LENGTH)
            throw Error(failureText(api_, SQL_HANDLE_DBC, dbc_, "SQLConnect", rc) + "\nThe data-source name '"
                + dataSource + "' has " + std::to_string(dataSource.size())
                + " characters; ODBC allows at most " + std::to_string(SQL_MAX_DSN_LENGTH)
                + ". Give the data source a shorter name.");
        fail("SQLConnect", rc);
    }
    connected_ = true;
}

std::string DbcHandle::driverConnect(const std::string& connectionString)
{
    std::string completed(4096, '\0');
    SQLSMALLINT length = 0;
    const SQLRETURN rc = api_.SQLDriverConnect(dbc_, nullptr, text(connectionString), SQL_NTS,
        reinterpret_cast<SQLCHAR*>(completed.data()), static_cast<SQLSMALLINT>(completed.size()), &length,
        SQL_DRIVER_NOPROMPT);
    if (!succeeded(rc))
        fail("SQLDriverConnect", rc);
    connected_ = true;
    // Drops the unused rest of the buffer, from the first terminator on.
    completed.resize(std::min(completed.find('\0'), completed.size()));
    return completed;
}

void DbcHandle::disconnect()
{
    if (!connected_)
        return;
    // A refusal leaves the connection open: the next try, or the destructor, ends it.
    const SQLRETURN rc = api_.SQLDisconnect(dbc_);
    if (!succeeded(rc))
        fail("SQLDisconnect", rc);
    connected_ = false;
}

std::string DbcHandle::infoText(SQLUSMALLINT infoType) const
{
    std::string value(512, '\0');
    SQLSMALLINT length = 0;
    SQLRETURN rc
        = api_.SQLGetInfo(dbc_, infoType, value.data(), static_cast<SQLSMALLINT>(value.size()), &length);
    // The reported length leaves out the terminator, so 512 already means a cut text in a 512-byte
    // buffer. A length of 600 leads to a second call with 601 bytes.
    if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(value.size())) {
        value.assign(static_cast<std::size_t>(length) + 1, '\0');
        rc = api_.SQLGetInfo(dbc_, infoType, value.data(), static_cast<SQLSMALLINT>(value.size()), &length);
    }
    // An unanswered query gives an empty text instead of an error, so testConnection still
    // succeeds when the driver names no server.
    if (!succeeded(rc))
        return {};
    value.resize(std::min(value.find('\0'), value.size()));
    return value;
}

std::string testConnection(const OdbcApi& api, const std::string& dataSource,
    const std::string& connectionString, const std::string& user, const std::string& password,
    int loginTimeoutSeconds)
{
    // Locals are destroyed in reverse order, which frees the connection before its environment,
    // also when a step below throws.
    Environment env(api);
    DbcHandle dbc(env);
    dbc.setLoginTimeout(loginTimeoutSeconds);
    if (!dataSource.empty())
        dbc.connect(dataSource, user, password);
    else
        dbc.driverConnect(withLogin(connectionString, user, password));
    std::string server = dbc.infoText(SQL_DBMS_NAME);
    const std::string version = dbc.infoText(SQL_DBMS_VER);
    // The space goes in only when both parts exist; a version without a name stands alone.
    if (!version.empty())
        server += (server.empty() ? "" : " ") + version;
    // Disconnecting here lets a failure reach the caller; the destructor would ignore it.
    dbc.disconnect();
    return server;
}

} // namespace odbc
