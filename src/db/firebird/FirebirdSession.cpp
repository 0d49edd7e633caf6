#include "db/Backends.h"

namespace db {

std::unique_ptr<Session> openFirebirdSession(ServerType, const ConnectParams&)
{
    throw Error("The Firebird backend is not available in this build");
}

} // namespace db
