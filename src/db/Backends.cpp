/*
 * Picks the backend that opens a session for a server type. Backends serving several types also
 * receive the type itself.
 */
#include "db/Backends.h"

namespace db {

// The one table from server type to backend.
std::unique_ptr<Session> openSession(ServerType type, const ConnectParams& params)
{
    switch (type) {
    case ServerType::PostgreSql:
        return openPostgresSession(params);
    case ServerType::MySql:
        return openMySqlSession(params);
    case ServerType::Interbase:
    case ServerType::Firebird:
        return openFirebirdSession(type, params);
    case ServerType::Odbc:
    case ServerType::Ado:
    case ServerType::SqlServer:
    case ServerType::Sybase:
    case ServerType::Oracle:
    case ServerType::Db2:
        return openOdbcSession(type, params);
    }
    // Reached when no case matches, so the caller gets an exception and not a null session.
    throw Error("Unknown server type");
}

} // namespace db
