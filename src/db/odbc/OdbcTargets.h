#pragma once

// How each server kind of the ODBC backend is reached: which library speaks ODBC for it and
// what to connect to (a data source by name, or a connection string for an installed driver).

#include "db/Session.h"
#include "db/Types.h"

#include <memory>
#include <string>
#include <vector>

namespace odbc {
class OdbcApi;
}

namespace db::odbcbackend {

struct ConnectTarget {
    std::string dataSource; ///< SQLConnect to this data source, or
    std::string connectionString; ///< SQLDriverConnect with this (the login is added to it)
};

/// An installed driver as the driver manager lists it.
struct InstalledDriver {
    std::string name;
    std::string file;
};

/// The library that serves the kind, loaded: the driver manager (or the one named in
/// params.clientLibrary), or IBM's CLI library for DB2. A library that does not load is a
/// db::Error naming it and what to install.
std::shared_ptr<const odbc::OdbcApi> loadClient(ServerType type, const ConnectParams& params);

/// The drivers the driver manager knows (SQLDrivers).
std::vector<InstalledDriver> installedDrivers(const odbc::OdbcApi& api);

/// What to connect to for the kind and the remote name; a kind whose driver is not
/// installed is a db::Error that says what to install.
ConnectTarget connectTarget(const odbc::OdbcApi& api, ServerType type, const ConnectParams& params);

/// The target with the connect timeout given to drivers that wait for a server's first word
/// without end whatever the login timeout says (MariaDB Connector/ODBC: its CONN_TIMEOUT
/// keyword); a data source of such a driver is then reached through a connection string. A
/// timeout the string or the data source sets itself is kept.
ConnectTarget withConnectTimeout(const odbc::OdbcApi& api, ConnectTarget target, int seconds);

} // namespace db::odbcbackend
