/*
 * Opens real connections to the test servers and runs single statements or queries on them. Both
 * helpers go through connectTestServer() and use a fresh connection that ends with the call, so
 * they share no session with the code under test.
 */
#include "support/TestConnection.h"

#include "db/Dataset.h"
#include "db/Types.h"
#include "support/TryAgainOnConflict.h"

namespace testsupport {

std::unique_ptr<db::Connection> connectTestServer(
    db::ServerType type, const TestServer& server, const std::string& clientLibrary)
{
    // The ODBC data sources of the test servers live in a driver-manager configuration of
    // their own (scripts/test-servers.d/odbc); without it the connect fails and says why.
    if (type == db::ServerType::Odbc || type == db::ServerType::Ado)
        useTestOdbcConfiguration();
    auto conn = std::make_unique<db::Connection>();
    // Everything that describes the connection is set before open() uses it.
    conn->setDatabaseName("test");
    conn->setServerType(type);
    conn->setRemoteDatabase(server.remote);
    conn->setUserName(server.user);
    conn->setPassword(server.password);
    conn->setClientLibrary(clientLibrary);
    conn->open();
    return conn;
}

void executeOnTestServer(db::ServerType type, const TestServer& server, const std::string& sql)
{
    auto conn = connectTestServer(type, server);
    // Declared after the connection, so it is destroyed first, while the connection still exists.
    db::Dataset ds(*conn);
    ds.setSql(sql);
    execSqlTryingAgainOnConflict(ds);
}

std::vector<std::string> firstColumnOnTestServer(
    db::ServerType type, const TestServer& server, const std::string& sql)
{
    auto conn = connectTestServer(type, server);
    db::Dataset ds(*conn);
    ds.setSql(sql);
    ds.open();
    // The whole result is fetched before rowCount() limits the loop.
    ds.fetchAll();
    std::vector<std::string> values;
    for (std::size_t r = 0; r < ds.rowCount(); ++r)
        values.emplace_back(ds.cell(r, 0).text);
    return values;
}

} // namespace testsupport
