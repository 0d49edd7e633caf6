#pragma once

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace testodbc {

/// The driver manager's configuration for one test process: a temporary folder with
/// odbcinst.ini (the installed drivers, psqlODBC's CommLog off), the system odbc.ini and a
/// user file. ODBCSYSINI and ODBCINI point at them from the first use on; unixODBC keeps the
/// first ODBCSYSINI it reads, so every test of the process shares the folder and resets the
/// files instead.
class OdbcIniFiles {
public:
    static OdbcIniFiles& instance();

    /// Replaces the user and the system data-source files (ini text; empty: no data sources).
    void setUserDataSources(const std::string& ini);
    void setSystemDataSources(const std::string& ini);
    /// Back to no data sources and the user file at its usual place.
    void reset();
    /// Points ODBCINI at another file (a folder that does not exist makes every write fail).
    void setUserFile(const std::string& path);

    std::string userFile() const { return userFile_; }
    std::string systemFile() const { return dir_.file("odbc.ini"); }
    std::string folder() const { return dir_.path(); }
    /// A path for a database file inside the folder.
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    OdbcIniFiles();
    testsupport::TempDir dir_;
    std::string userFile_;
};

/// A test on the process-wide binding, loaded with the system's libraries, and on fresh files
/// with no data sources.
class OdbcFilesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    static OdbcIniFiles& files() { return OdbcIniFiles::instance(); }
};

/// The drivers that odbcinst.ini lists, under these names.
inline constexpr const char* kSqliteDriver = "SQLite3";
inline constexpr const char* kPostgresDriver = "PostgreSQL Unicode";
inline constexpr const char* kMariaDbDriver = "MariaDB Unicode";
inline constexpr const char* kFreeTdsDriver = "FreeTDS";

} // namespace testodbc
