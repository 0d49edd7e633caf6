#pragma once

#include <string>

namespace testsupport {

/// Where a test server is and how to log in, read from the variables that scripts/test-servers
/// exports: PREFIX_REMOTE, PREFIX_USER, PREFIX_PASSWORD (QUARVEL_PG, QUARVEL_MYSQL, QUARVEL_FB, and
/// the ODBC data sources' prefixes). `missing` tells why the server cannot be used (empty when it
/// can); a test that needs the server fails with it:
///     auto server = testsupport::testServer("QUARVEL_PG");
///     if (!server.missing.empty()) GTEST_FAIL() << server.missing;
struct TestServer {
    std::string remote;
    std::string user;
    std::string password;
    std::string missing;
};

TestServer testServer(const std::string& prefix);

/// A further variable of a test server (PREFIX_PORT, PREFIX_DATABASE, ...), empty when unset.
std::string testServerValue(const std::string& prefix, const std::string& name);

/// A connection string to the SQLite test database that makes its ODBC driver read a result
/// row by row (StepAPI), so a failure in the middle of a result meets a fetch, not the query.
std::string steppingSqliteConnectionString();

/// Points the driver manager at the test servers' ODBC configuration (scripts/test-servers.d/odbc)
/// for the rest of the process; returns why it cannot (empty when it did).
std::string useTestOdbcConfiguration();

/// A loopback TCP port that accepts connections into its queue and never answers, for connect
/// timeouts; closed with the object.
class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int port() const { return port_; }

private:
    int socket_ = -1;
    int port_ = 0;
};

} // namespace testsupport
