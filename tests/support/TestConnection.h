#pragma once

#include "db/Connection.h"
#include "support/TestServers.h"

#include <memory>

namespace testsupport {

/// A connection of the type to the test server, opened with the server's login; throws
/// db::Error when it cannot be opened. ODBC connections use the test servers' own data sources.
std::unique_ptr<db::Connection> connectTestServer(db::ServerType type, const TestServer& server);

} // namespace testsupport
