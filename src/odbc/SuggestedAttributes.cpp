/*
 * Picks a fixed keyword list by looking for known words in a driver's library file and name. The
 * families are tried in order and the first match returns, so a driver gets one list at most.
 */
#include "odbc/SuggestedAttributes.h"

#include "odbc/OdbcInstaller.h"

#include <algorithm>
#include <cctype>

namespace odbc {

namespace {

// Only the driver's texts are lowered, so word must be given in lower case or it can never match.
bool mentions(const DriverInfo& driver, const char* word)
{
    auto lower = [](std::string text) {
        // Taking unsigned char matters: tolower is undefined for the negative values a plain char
        // may hold.
        std::transform(
            text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    return lower(driver.file).find(word) != std::string::npos
        || lower(driver.name).find(word) != std::string::npos;
}

} // namespace

std::vector<SuggestedAttribute> suggestedAttributes(const DriverInfo& driver)
{
    // A third text in an entry is its starting value; entries without one start empty, so the
    // editor shows the hint's keyword unset.
    if (mentions(driver, "sqlite"))
        return { { "Database", "path of the database file (created when missing)" },
            { "Timeout", "milliseconds to wait for a locked database, e.g. 100000" },
            { "StepAPI", "1: rows come as the query runs (0: the whole result is read first)", "1" },
            { "FKSupport", "1 to enforce foreign keys" }, { "SyncPragma", "NORMAL, OFF or FULL" },
            { "NoTXN", "1 to ignore transactions" }, { "LongNames", "1 for table.column names in results" },
            { "BigInt", "1 to report integers as BIGINT" } };
    // "PostgreSQL Unicode" becomes "postgresql unicode", which contains "postgres", so the name
    // alone is enough when the file says nothing.
    if (mentions(driver, "psqlodbc") || mentions(driver, "postgres"))
        return { { "Servername", "host name or address, e.g. 127.0.0.1" },
            { "Port", "the server's port, 5432 when left out" }, { "Database", "database name" },
            { "Username", "default user name" },
            { "SSLmode", "disable, allow, prefer, require, verify-ca or verify-full" },
            { "ReadOnly", "0 or 1" },
            { "UseDeclareFetch",
                "1: rows come in blocks through a cursor (0: the whole result is read first)", "1" },
            { "Fetch", "rows per block with UseDeclareFetch", "1000" } };
    // MariaDB's and MySQL's drivers share one list because they understand the same keywords.
    if (mentions(driver, "maodbc") || mentions(driver, "myodbc") || mentions(driver, "mariadb")
        || mentions(driver, "mysql"))
        return { { "SERVER", "host name or address, e.g. 127.0.0.1" },
            { "PORT", "the server's port, 3306 when left out" }, { "DATABASE", "default database" },
            { "USER", "default user name" }, { "SOCKET", "path of the server's socket instead of a host" },
            { "CHARSET", "e.g. utf8mb4" } };
    if (mentions(driver, "tdsodbc") || mentions(driver, "freetds"))
        return { { "Server", "host name or address" }, { "Port", "1433 (SQL Server) or 5000 (Sybase)" },
            { "Database", "database name" }, { "TDS_Version", "7.4 for SQL Server, 5.0 for Sybase" } };
    return {};
}

} // namespace odbc
