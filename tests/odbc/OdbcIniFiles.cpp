/*
 * Sets up the ini files and environment variables that unixODBC reads, and gives each test a clean
 * start on them. One instance, built on first use, owns the temporary folder for the rest of the
 * process. OdbcFilesTest empties the data-source files before it loads the libraries, and empties
 * them again before it unloads them.
 */
#include "OdbcIniFiles.h"

#include "odbc/OdbcLibraries.h"

#include <cstdlib>

namespace testodbc {

namespace {

// The Debian drivers by file name; the driver manager finds them in its own folder.
const char* const kDrivers = R"([SQLite3]
Description=SQLite3 ODBC Driver
Driver=libsqlite3odbc.so
Setup=libsqlite3odbc.so

[PostgreSQL Unicode]
Description=PostgreSQL ODBC driver (Unicode version)
Driver=psqlodbcw.so
Debug=0
CommLog=0

[PostgreSQL ANSI]
Description=PostgreSQL ODBC driver (ANSI version)
Driver=psqlodbca.so
Debug=0
CommLog=0

[MariaDB Unicode]
Description=MariaDB Connector/ODBC(Unicode)
Driver=libmaodbc.so
Threading=0

[FreeTDS]
Description=TDS driver (Sybase/MS SQL)
Driver=libtdsodbc.so
)";

} // namespace

OdbcIniFiles& OdbcIniFiles::instance()
{
    static OdbcIniFiles files;
    return files;
}

OdbcIniFiles::OdbcIniFiles()
    : userFile_(dir_.file("user-odbc.ini"))
{
    testsupport::writeFile(dir_.file("odbcinst.ini"), kDrivers);
    reset();
    setenv("ODBCSYSINI", dir_.path().c_str(), 1);
}

void OdbcIniFiles::setUserDataSources(const std::string& ini)
{
    testsupport::writeFile(userFile_, ini);
}

void OdbcIniFiles::setSystemDataSources(const std::string& ini)
{
    testsupport::writeFile(systemFile(), ini);
}

void OdbcIniFiles::reset()
{
    // The path goes back first because setUserDataSources writes to userFile_; after a test with
    // setUserFile, the other order would empty that test's file instead of user-odbc.ini.
    setUserFile(dir_.file("user-odbc.ini"));
    setUserDataSources("");
    setSystemDataSources("");
}

void OdbcIniFiles::setUserFile(const std::string& path)
{
    userFile_ = path;
    setenv("ODBCINI", userFile_.c_str(), 1);
}

void OdbcFilesTest::SetUp()
{
    files().reset();
    const std::vector<std::string> warnings = odbc::LoadOdbcLibraries();
    // The streamed part is evaluated only when the assertion fails, so front() is not called on an
    // empty vector.
    ASSERT_TRUE(warnings.empty()) << warnings.front();
}

void OdbcFilesTest::TearDown()
{
    files().reset();
    odbc::UnloadOdbcLibraries();
}

} // namespace testodbc
