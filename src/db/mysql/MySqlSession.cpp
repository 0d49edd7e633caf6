#include "db/Backends.h"

namespace db {

std::unique_ptr<Session> openMySqlSession(const ConnectParams&)
{
    throw Error("The MySQL backend is not available in this build");
}

} // namespace db
