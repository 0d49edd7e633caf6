#pragma once

// The run-time ODBC binding: the driver manager and the installer library, loaded by name,
// with one entry point per function. Only the ODBC code (src/odbc, src/db/odbc) includes this
// header; it brings the system's ODBC headers with it.

#include "odbc/OdbcLibraries.h"
#include "platform/SharedLibrary.h"

#include <functional>
#include <string>
#include <vector>

// The installer header needs the driver manager's types first.
#include <sql.h>
#include <sqlext.h>

#include <odbcinst.h>

// The installer library's entry points, in order of resolution: first the three that every
// platform's administrator path uses, then those of our own administrator.
#define QUARVEL_ODBC_INSTALLER_CALLS(X)                                                                      \
    X(SQLCreateDataSource)                                                                                   \
    X(SQLManageDataSources)                                                                                  \
    X(SQLConfigDataSource)                                                                                   \
    X(SQLGetInstalledDrivers)                                                                                \
    X(SQLGetPrivateProfileString)                                                                            \
    X(SQLWritePrivateProfileString)                                                                          \
    X(SQLWriteDSNToIni)                                                                                      \
    X(SQLRemoveDSNFromIni)                                                                                   \
    X(SQLValidDSN)                                                                                           \
    X(SQLInstallerError)                                                                                     \
    X(SQLSetConfigMode)                                                                                      \
    X(SQLGetConfigMode)

// The driver manager's entry points, in order of resolution: the classic twenty-three, then
// what the connection backend needs.
#define QUARVEL_ODBC_MANAGER_CALLS(X)                                                                        \
    X(SQLAllocHandle)                                                                                        \
    X(SQLSetEnvAttr)                                                                                         \
    X(SQLFreeHandle)                                                                                         \
    X(SQLDriverConnect)                                                                                      \
    X(SQLDataSources)                                                                                        \
    X(SQLGetDiagRec)                                                                                         \
    X(SQLTables)                                                                                             \
    X(SQLForeignKeys)                                                                                        \
    X(SQLColumns)                                                                                            \
    X(SQLPrimaryKeys)                                                                                        \
    X(SQLConnect)                                                                                            \
    X(SQLDisconnect)                                                                                         \
    X(SQLNumResultCols)                                                                                      \
    X(SQLRowCount)                                                                                           \
    X(SQLFetch)                                                                                              \
    X(SQLGetData)                                                                                            \
    X(SQLPrepare)                                                                                            \
    X(SQLExecute)                                                                                            \
    X(SQLExecDirect)                                                                                         \
    X(SQLBindCol)                                                                                            \
    X(SQLGetFunctions)                                                                                       \
    X(SQLStatistics)                                                                                         \
    X(SQLDescribeCol)                                                                                        \
    X(SQLGetInfo)                                                                                            \
    X(SQLGetEnvAttr)                                                                                         \
    X(SQLSetConnectAttr)                                                                                     \
    X(SQLGetConnectAttr)                                                                                     \
    X(SQLEndTran)                                                                                            \
    X(SQLColAttribute)                                                                                       \
    X(SQLFreeStmt)                                                                                           \
    X(SQLCloseCursor)                                                                                        \
    X(SQLSetStmtAttr)                                                                                        \
    X(SQLGetStmtAttr)                                                                                        \
    X(SQLFetchScroll)                                                                                        \
    X(SQLSetPos)                                                                                             \
    X(SQLMoreResults)                                                                                        \
    X(SQLCancel)                                                                                             \
    X(SQLDrivers)

namespace odbc {

class OdbcApi;

namespace detail {
[[noreturn]] void throwMissingEntryPoint(const OdbcApi& api, bool installer, const char* name);
}

template <class Fn> class EntryPoint;

/// One resolved function of a library, or empty. Calling an empty one throws odbc::Error
/// naming the call and why it is missing; it never jumps to a null address.
template <class R, class... P> class EntryPoint<R (*)(P...)> {
public:
    using Fn = R (*)(P...);

    EntryPoint(const OdbcApi& api, bool installer, const char* name)
        : api_(&api)
        , name_(name)
        , installer_(installer)
    {
    }
    EntryPoint(const EntryPoint&) = delete;
    EntryPoint& operator=(const EntryPoint&) = delete;

    R operator()(P... args) const
    {
        if (!fn_)
            detail::throwMissingEntryPoint(*api_, installer_, name_);
        return fn_(args...);
    }

    bool resolved() const { return fn_ != nullptr; }
    const char* name() const { return name_; }

    void resolve(const platform::SharedLibrary& library) { fn_ = library.resolve<Fn>(name_); }
    void clear() { fn_ = nullptr; }

private:
    Fn fn_ = nullptr;
    const OdbcApi* api_;
    const char* name_;
    bool installer_;
};

/// The binding state: both libraries and every entry point. The process-wide one (binding())
/// is what LoadOdbcLibraries fills and the data-source list uses; a connection may load its
/// own (the manager only, or other file names), since loading a loaded library is cheap.
class OdbcApi {
public:
    OdbcApi() = default;
    OdbcApi(const OdbcApi&) = delete;
    OdbcApi& operator=(const OdbcApi&) = delete;

    /// Loads the libraries and resolves their entry points, the installer first; an empty file
    /// name skips that library. Returns the "Nenactena <file>" warnings of libraries that did
    /// not load, in order. When the installer fails the manager is still loaded.
    std::vector<std::string> load(const LibraryNames& names);
    /// Frees the installer library, then the manager, and empties every entry point.
    void unload();

    bool installerLoaded() const { return installer_.isLoaded(); }
    bool managerLoaded() const { return manager_.isLoaded(); }
    const std::string& installerFile() const { return installer_.fileName(); }
    const std::string& managerFile() const { return manager_.fileName(); }

    /// Why a library is not there, for a connect failure: its file name, the system's reason
    /// and what to install.
    std::string missingLibraryMessage(bool installer) const;
    /// The system's reason why a library did not load (empty when it did or was not tried).
    const std::string& loadError(bool installer) const
    {
        return installer ? installer_.errorText() : manager_.errorText();
    }

#define QUARVEL_ODBC_ENTRY(name) EntryPoint<decltype(&::name)> name { *this, true, #name };
    QUARVEL_ODBC_INSTALLER_CALLS(QUARVEL_ODBC_ENTRY)
#undef QUARVEL_ODBC_ENTRY
#define QUARVEL_ODBC_ENTRY(name) EntryPoint<decltype(&::name)> name { *this, false, #name };
    QUARVEL_ODBC_MANAGER_CALLS(QUARVEL_ODBC_ENTRY)
#undef QUARVEL_ODBC_ENTRY

private:
    platform::SharedLibrary installer_;
    platform::SharedLibrary manager_;
};

/// The process-wide binding.
OdbcApi& binding();

/// Receives one message to show (the window shows it in a warning box).
using WarningSink = std::function<void(const std::string&)>;

/// One diagnostic record of a handle.
struct DiagnosticRecord {
    std::string state;
    SQLINTEGER nativeError = 0;
    std::string message;
};

/// Every diagnostic record of a handle, each message whole.
std::vector<DiagnosticRecord> diagnosticRecords(const OdbcApi& api, SQLSMALLINT handleType, SQLHANDLE handle);

/// Every record's message, one per line, in record order (the text of a failure).
std::string diagnosticText(const OdbcApi& api, SQLSMALLINT handleType, SQLHANDLE handle);

/// Hands the message of every diagnostic record of the handle to show, one call per record,
/// read into a buffer of 1000 characters (so at most 999 each). Only the message, without
/// SQLSTATE or native error.
void ShowDiagnostics(const OdbcApi& api, SQLSMALLINT handleType, SQLHANDLE handle, const WarningSink& show);

inline bool succeeded(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

} // namespace odbc
