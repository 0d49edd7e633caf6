#pragma once

#include <string>
#include <vector>

namespace odbc {

struct DriverInfo;

/// A keyword the data-source editor offers for a driver, with a short hint for its value.
struct SuggestedAttribute {
    std::string key;
    std::string hint;
};

/// The usual keywords of the SQLite, PostgreSQL (psqlODBC), MariaDB/MySQL and FreeTDS
/// drivers, told apart by the driver's library and name; nothing for other drivers.
/// Passwords are left out on purpose: the login gives them at each connect.
std::vector<SuggestedAttribute> suggestedAttributes(const DriverInfo& driver);

} // namespace odbc
