/*
 * Loads the installer and driver manager libraries by file name and points each entry point at its
 * function. A call through an empty entry point ends in throwMissingEntryPoint, which builds its
 * text from the same library objects that load filled. The diagnostic readers walk the numbered
 * records of a handle and serve the failure texts. LoadOdbcLibraries and UnloadOdbcLibraries act
 * on the one shared binding; other OdbcApi objects keep their own libraries.
 */
#include "odbc/OdbcApi.h"

#include "odbc/OdbcError.h"

#include <algorithm>

namespace odbc {

namespace detail {

// Reached from EntryPoint's call operator when its pointer is null. The message separates a
// library that is not loaded from a loaded one that lacks the function.
void throwMissingEntryPoint(const OdbcApi& api, bool installer, const char* name)
{
    const bool loaded = installer ? api.installerLoaded() : api.managerLoaded();
    const std::string& file = installer ? api.installerFile() : api.managerFile();
    if (!loaded)
        throw Error(std::string("The ODBC call ") + name
            + " is not available: " + api.missingLibraryMessage(installer));
    throw Error(std::string("The ODBC call ") + name + " is not available: " + file + " does not export it");
}

} // namespace detail

std::vector<std::string> OdbcApi::load(const LibraryNames& names)
{
    std::vector<std::string> warnings;
    if (!names.installer.empty()) {
        // Assigned before loading, so the file name and the load error stay readable for
        // missingLibraryMessage even when load fails.
        installer_ = platform::SharedLibrary(names.installer);
        if (installer_.load()) {
// A function that cannot be resolved adds no warning here; callers find out through resolved() or
// by the Error thrown on the call.
#define QUARVEL_ODBC_RESOLVE(name) name.resolve(installer_);
            QUARVEL_ODBC_INSTALLER_CALLS(QUARVEL_ODBC_RESOLVE)
#undef QUARVEL_ODBC_RESOLVE
        } else {
            warnings.push_back("Nenactena " + names.installer);
        }
    }
    if (!names.manager.empty()) {
        manager_ = platform::SharedLibrary(names.manager);
        if (manager_.load()) {
#define QUARVEL_ODBC_RESOLVE(name) name.resolve(manager_);
            QUARVEL_ODBC_MANAGER_CALLS(QUARVEL_ODBC_RESOLVE)
#undef QUARVEL_ODBC_RESOLVE
        } else {
            warnings.push_back("Nenactena " + names.manager);
        }
    }
    return warnings;
}

void OdbcApi::unload()
{
// Entry points are emptied before the libraries go, so a later call throws instead of jumping into
// unmapped code.
#define QUARVEL_ODBC_CLEAR(name) name.clear();
    QUARVEL_ODBC_INSTALLER_CALLS(QUARVEL_ODBC_CLEAR)
    QUARVEL_ODBC_MANAGER_CALLS(QUARVEL_ODBC_CLEAR)
#undef QUARVEL_ODBC_CLEAR
    installer_.unload();
    manager_.unload();
}

std::string OdbcApi::missingLibraryMessage(bool installer) const
{
    const platform::SharedLibrary& library = installer ? installer_ : manager_;
    // Before a load has set a file name, the message falls back to the platform's default one.
    const std::string file = library.fileName().empty()
        ? (installer ? defaultLibraryNames().installer : defaultLibraryNames().manager)
        : library.fileName();
    std::string text
        = (installer ? "the ODBC installer library " : "the ODBC driver manager ") + file + " is not loaded";
    if (!library.errorText().empty())
        text += " (" + library.errorText() + ")";
    return text + "; " + driverManagerInstallHint();
}

OdbcApi& binding()
{
    static OdbcApi api;
    return api;
}

LibraryNames& libraryNamesToLoad()
{
    static LibraryNames names = defaultLibraryNames();
    return names;
}

std::vector<std::string> LoadOdbcLibraries(const LibraryNames& names)
{
    return binding().load(names);
}

void UnloadOdbcLibraries()
{
    binding().unload();
}

std::vector<DiagnosticRecord> diagnosticRecords(const OdbcApi& api, SQLSMALLINT handleType, SQLHANDLE handle)
{
    std::vector<DiagnosticRecord> records;
    // Returning an empty list keeps the building of an error text from throwing an error of its
    // own.
    if (!api.SQLGetDiagRec.resolved() || handle == SQL_NULL_HANDLE)
        return records;
    // ODBC numbers the records from 1; the first call that does not succeed, normally with
    // SQL_NO_DATA, ends the loop.
    for (SQLSMALLINT number = 1;; ++number) {
        SQLCHAR state[6] = {};
        SQLINTEGER nativeError = 0;
        // Room for a whole message at once: some drivers (psqlODBC) hand out what does not fit
        // as further records instead of reporting its length.
        std::string message(32767, '\0');
        SQLSMALLINT length = 0;
        const SQLRETURN rc = api.SQLGetDiagRec(handleType, handle, number, state, &nativeError,
            reinterpret_cast<SQLCHAR*>(message.data()), static_cast<SQLSMALLINT>(message.size()), &length);
        if (!succeeded(rc))
            break;
        // Cuts at the first terminator: "abc" followed by zeros shrinks to 3 characters. Without a
        // terminator find gives npos, and min keeps the full size.
        message.resize(std::min(message.find('\0'), message.size()));
        records.push_back({ reinterpret_cast<const char*>(state), nativeError, std::move(message) });
    }
    return records;
}

std::string diagnosticText(const OdbcApi& api, SQLSMALLINT handleType, SQLHANDLE handle)
{
    std::string text;
    for (const DiagnosticRecord& record : diagnosticRecords(api, handleType, handle)) {
        if (!text.empty())
            text += '\n';
        text += record.message;
    }
    return text;
}

void ShowDiagnostics(const OdbcApi& api, SQLSMALLINT handleType, SQLHANDLE handle, const WarningSink& show)
{
    if (!api.SQLGetDiagRec.resolved())
        return;
    for (SQLSMALLINT number = 1;; ++number) {
        SQLCHAR state[6] = {};
        SQLINTEGER nativeError = 0;
        SQLCHAR message[1000] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc
            = api.SQLGetDiagRec(handleType, handle, number, state, &nativeError, message, 1000, &length);
        if (!succeeded(rc))
            break;
        message[sizeof message - 1] = '\0';
        if (show)
            show(reinterpret_cast<const char*>(message));
    }
}

} // namespace odbc
