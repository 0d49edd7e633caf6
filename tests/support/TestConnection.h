#pragma once

#include "db/Connection.h"
#include "support/TestServers.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

/// A connection of the type to the test server, opened with the server's login (through the
/// given client library file, empty: the backend's own); throws db::Error when it cannot be
/// opened. ODBC connections use the test servers' own data sources.
std::unique_ptr<db::Connection> connectTestServer(
    db::ServerType type, const TestServer& server, const std::string& clientLibrary = {});

/// Runs a statement without a result on a connection of its own to the test server.
void executeOnTestServer(db::ServerType type, const TestServer& server, const std::string& sql);

/// The first column of every row of a query, as text (NULL as empty), read on a connection of
/// its own to the test server: what others see, so only what was committed.
std::vector<std::string> firstColumnOnTestServer(
    db::ServerType type, const TestServer& server, const std::string& sql);

} // namespace testsupport
