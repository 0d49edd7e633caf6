#include "support/TestConnection.h"

namespace testsupport {

std::unique_ptr<db::Connection> connectTestServer(db::ServerType type, const TestServer& server)
{
    auto conn = std::make_unique<db::Connection>();
    conn->setDatabaseName("test");
    conn->setServerType(type);
    conn->setRemoteDatabase(server.remote);
    conn->setUserName(server.user);
    conn->setPassword(server.password);
    conn->open();
    return conn;
}

} // namespace testsupport
