#include "support/TestConnection.h"

namespace testsupport {

std::unique_ptr<db::Connection> connectTestServer(db::ServerType type, const TestServer& server)
{
    // The ODBC data sources of the test servers live in a driver-manager configuration of
    // their own (scripts/test-servers.d/odbc); without it the connect fails and says why.
    if (type == db::ServerType::Odbc || type == db::ServerType::Ado)
        useTestOdbcConfiguration();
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
