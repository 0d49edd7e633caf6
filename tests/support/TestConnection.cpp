#include "support/TestConnection.h"

#include <cstdlib>

namespace testsupport {

std::unique_ptr<db::Connection> connectTestServer(db::ServerType type, const TestServer& server)
{
    // The ODBC data sources of the test servers live in a driver-manager configuration of
    // their own (scripts/test-servers.d/odbc).
    if (type == db::ServerType::Odbc || type == db::ServerType::Ado) {
        const std::string odbcFolder = testServerValue("QUARVEL", "ODBCSYSINI");
        if (!odbcFolder.empty()) {
            setenv("ODBCSYSINI", odbcFolder.c_str(), 1);
            setenv("ODBCINI", testServerValue("QUARVEL", "ODBCINI").c_str(), 1);
        }
    }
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
