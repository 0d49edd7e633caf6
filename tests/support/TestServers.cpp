/*
 * Finds the test servers through environment variables and provides a local port for timeout
 * tests. Lookups go through testServerValue(), and a missing setting comes back as a text for the
 * test to report instead of an exception.
 */
#include "support/TestServers.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

std::string testServerValue(const std::string& prefix, const std::string& name)
{
    // getenv() returns null for an unset variable, which must not reach std::string; unset and
    // empty therefore look the same to callers.
    const char* value = std::getenv((prefix + "_" + name).c_str());
    return value ? value : "";
}

TestServer testServer(const std::string& prefix)
{
    TestServer server;
    server.remote = testServerValue(prefix, "REMOTE");
    server.user = testServerValue(prefix, "USER");
    server.password = testServerValue(prefix, "PASSWORD");
    // Only the address decides: an empty user or password is not reported as missing.
    if (server.remote.empty())
        server.missing = "the test server " + prefix + " is not configured: " + prefix
            + "_REMOTE is not set (run the tests through scripts/test, which starts the servers "
              "with scripts/test-servers and exports their addresses)";
    return server;
}

std::string steppingSqliteConnectionString()
{
    return "DRIVER=SQLite3;Database=" + testServerValue("QUARVEL_ODBC_SQLITE", "FILE") + ";StepAPI=1";
}

std::string useTestOdbcConfiguration()
{
    const std::string folder = testServerValue("QUARVEL", "ODBCSYSINI");
    if (folder.empty())
        return "QUARVEL_ODBCSYSINI is not set (run the tests through scripts/test)";
    // The 1 overwrites a value already in the environment. The early return above leaves the
    // environment untouched.
    setenv("ODBCSYSINI", folder.c_str(), 1);
    setenv("ODBCINI", testServerValue("QUARVEL", "ODBCINI").c_str(), 1);
    return {};
}

SilentPort::SilentPort()
{
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname() reads back after bind().
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // The order matters, as each call needs the one before. No accept() follows: the system
    // completes connections into the queue by itself, and the client then waits in vain for data.
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(socket_, 8) != 0
        || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "cannot open a listening loopback port";
        // port_ stays 0 here, and the destructor still closes the socket if it was opened.
        return;
    }
    port_ = ntohs(address.sin_port);
}

SilentPort::~SilentPort()
{
    if (socket_ >= 0)
        ::close(socket_);
}

} // namespace testsupport
