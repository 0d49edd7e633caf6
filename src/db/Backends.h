#pragma once

#include "db/Session.h"

#include <memory>

// The backends behind openSession(); each lives in its own folder and is the only place that
// includes its client's headers.
namespace db {

std::unique_ptr<Session> openPostgresSession(const ConnectParams& params);
std::unique_ptr<Session> openMySqlSession(const ConnectParams& params);
/// Interbase and Firebird, on the Firebird client.
std::unique_ptr<Session> openFirebirdSession(ServerType type, const ConnectParams& params);
/// ODBC data sources, connection strings (ServerType::Ado), and the kinds served through an
/// installed ODBC driver (SQL Server, Sybase, Oracle, DB2).
std::unique_ptr<Session> openOdbcSession(ServerType type, const ConnectParams& params);

} // namespace db
