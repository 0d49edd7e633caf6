#pragma once

#include "odbc/ConnectionString.h"

#include <optional>
#include <string>
#include <vector>

namespace odbc {

class OdbcApi;

/// Where a data source is kept: the user's file (ODBCINI, else ~/.odbc.ini) or the
/// system's (odbc.ini in ODBCSYSINI, else /etc).
enum class DataSourceScope { User, System };

struct DriverInfo {
    std::string name; ///< as odbcinst.ini names it ("SQLite3", "PostgreSQL Unicode")
    std::string file; ///< its Driver library
};

struct DataSourceInfo {
    std::string name;
    std::string driver;
    std::string description;
};

/// A data source as the administrator edits it. attributes are the driver's keywords,
/// without Driver and Description.
struct DataSourceDefinition {
    std::string name;
    std::string driver;
    std::string description;
    Attributes attributes;
};

/// The data sources and drivers on the installer API (SQLGetPrivateProfileString,
/// SQLWriteDSNToIni, SQLWritePrivateProfileString, SQLRemoveDSNFromIni). Every failure throws
/// odbc::Error with the installer's own messages; a write that fails half-way is undone, so
/// no half-written data source is left behind. Each call sets the configuration mode for
/// its scope and restores the previous one.
class OdbcInstaller {
public:
    /// On the process-wide binding.
    OdbcInstaller();
    explicit OdbcInstaller(const OdbcApi& api);

    /// Throws odbc::Error naming the library and what to install when the installer library
    /// is not loaded.
    void requireLibrary() const;

    std::vector<DriverInfo> installedDrivers() const;
    std::vector<DataSourceInfo> dataSources(DataSourceScope scope) const;
    /// The stored definition, or nothing when the scope has no data source of that name.
    std::optional<DataSourceDefinition> read(DataSourceScope scope, const std::string& name) const;

    /// Why the definition cannot be written (its first problem), or the empty text. The
    /// name must be a valid data-source name, the driver installed (or a library path), each keyword a plain
    /// word given once and no value may hold a line break.
    std::string problem(const DataSourceDefinition& definition) const;

    /// Adds a data source; one of that name in the scope is an error.
    void add(DataSourceScope scope, const DataSourceDefinition& definition);
    /// Replaces the data source oldName by the definition (which may rename it).
    void replace(DataSourceScope scope, const std::string& oldName, const DataSourceDefinition& definition);
    void remove(DataSourceScope scope, const std::string& name);

private:
    bool exists(DataSourceScope scope, const std::string& name) const;
    /// Writes the whole section; on failure undoes what it wrote and throws.
    void write(DataSourceScope scope, const DataSourceDefinition& definition,
        const std::optional<DataSourceDefinition>& previous);
    std::string profileString(const char* section, const char* key, const char* file) const;
    std::vector<std::string> profileList(const char* section, const char* file) const;
    std::string installerMessages() const;

    const OdbcApi& api_;
};

} // namespace odbc
