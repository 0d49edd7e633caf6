#pragma once

#include <string>
#include <vector>

namespace odbc {

struct DriverInfo;

/// A keyword the data-source editor offers for a driver, with a short hint for its value and
/// the value a new data source or connection string starts with (mostly none).
struct SuggestedAttribute {
    std::string key;
    std::string hint;
    std::string value = {};
};

/// The usual keywords of the SQLite, PostgreSQL (psqlODBC), MariaDB/MySQL and FreeTDS
/// drivers, told apart by the driver's library and name; nothing for other drivers.
/// Passwords are left out on purpose: the login gives them at each connect.
/// The SQLite driver and psqlODBC read a whole result before handing out its first row unless
/// told otherwise: their streaming keywords come with the value that makes them stream
/// (SQLite's StepAPI=1, psqlODBC's UseDeclareFetch=1 with Fetch=1000).
std::vector<SuggestedAttribute> suggestedAttributes(const DriverInfo& driver);

} // namespace odbc
