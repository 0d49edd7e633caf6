#include "db/Backends.h"

namespace db {

// Placeholder until the ODBC backend lands.
std::unique_ptr<Session> openOdbcSession(ServerType, const ConnectParams&)
{
    throw Error("The ODBC backend is not available in this build");
}

} // namespace db
