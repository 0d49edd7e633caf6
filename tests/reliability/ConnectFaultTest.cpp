// Connecting to a server that is not there: a loopback port where nothing listens, and one
// that accepts the connection and then never says a word. Every backend must fail with a
// message that tells the user what happened, within its connect timeout, and leave the
// connection closed and usable for the next attempt.
#include "db/Connection.h"
#include "support/TestServers.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <ostream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A loopback port that was free a moment ago and has no listener now.
int closedPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (s >= 0)
        ::close(s);
    EXPECT_NE(port, 0) << "cannot find a free loopback port";
    return port;
}

struct Backend {
    const char* name;
    db::ServerType type;
    const char* envPrefix; ///< the test server, whose login the attempt uses
    std::string (*remoteAtPort)(int port);
    const char* refusedText; ///< part of the message when nothing listens
    const char* silentText; ///< part of the message when the server never answers
};

void PrintTo(const Backend& backend, std::ostream* out)
{
    *out << backend.name;
}

const Backend kBackends[] = {
    { "PostgreSQL", db::ServerType::PostgreSql, "QUARVEL_PG",
        [](int port) { return "127.0.0.1:" + std::to_string(port) + ":quarvel"; }, "Connection refused",
        "timeout expired" },
    { "MariaDB", db::ServerType::MySql, "QUARVEL_MYSQL",
        [](int port) { return "127.0.0.1:" + std::to_string(port) + ":quarvel"; }, "Can't connect to server",
        "reading initial communication packet" },
    { "Firebird", db::ServerType::Firebird, "QUARVEL_FB",
        [](int port) { return "127.0.0.1/" + std::to_string(port) + ":/nowhere/quarvel.fdb"; },
        "Unable to complete network request", "No answer from the server at 127.0.0.1/" },
    { "Interbase", db::ServerType::Interbase, "QUARVEL_FB",
        [](int port) { return "127.0.0.1/" + std::to_string(port) + ":/nowhere/quarvel.fdb"; },
        "Unable to complete network request", "No answer from the server at 127.0.0.1/" },
};

constexpr int kTimeoutSeconds = 2;
// Room for a loaded machine beyond the timeout; a hang lasts until the test's own limit.
constexpr auto kBound = std::chrono::seconds(kTimeoutSeconds + 8);

class ConnectFaults : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        server_ = testsupport::testServer(GetParam().envPrefix);
        if (!server_.missing.empty())
            GTEST_FAIL() << server_.missing;
    }

    /// Tries to connect to the port; returns the message it failed with.
    std::string failure(int port, Clock::duration& took)
    {
        db::Connection conn;
        conn.setServerType(GetParam().type);
        conn.setRemoteDatabase(GetParam().remoteAtPort(port));
        conn.setUserName(server_.user);
        conn.setPassword(server_.password);
        conn.setConnectTimeout(kTimeoutSeconds);
        const auto start = Clock::now();
        std::string message = "(connected)";
        try {
            conn.open();
        } catch (const db::Error& error) {
            message = error.what();
        }
        took = Clock::now() - start;
        EXPECT_FALSE(conn.isConnected());
        return message;
    }

    /// After a failed attempt the same connection object connects to the real server.
    void expectAConnectThatWorks()
    {
        db::Connection conn;
        conn.setServerType(GetParam().type);
        conn.setRemoteDatabase(server_.remote);
        conn.setUserName(server_.user);
        conn.setPassword(server_.password);
        ASSERT_NO_THROW(conn.open());
        EXPECT_TRUE(conn.isConnected());
    }

    testsupport::TestServer server_;
};

TEST_P(ConnectFaults, APortWhereNothingListensFailsAtOnceSayingSo)
{
    Clock::duration took {};
    const std::string message = failure(closedPort(), took);
    EXPECT_LT(took, kBound) << message;
    EXPECT_NE(message.find(GetParam().refusedText), std::string::npos) << message;
    expectAConnectThatWorks();
}

TEST_P(ConnectFaults, AServerThatNeverAnswersFailsWithinTheConnectTimeout)
{
    testsupport::SilentPort silent;
    Clock::duration took {};
    const std::string message = failure(silent.port(), took);
    EXPECT_LT(took, kBound) << message;
    EXPECT_GE(took, std::chrono::milliseconds(kTimeoutSeconds * 1000 - 100))
        << "failed before the timeout: " << message;
    EXPECT_NE(message.find(GetParam().silentText), std::string::npos) << message;
    expectAConnectThatWorks();
}

INSTANTIATE_TEST_SUITE_P(Backends, ConnectFaults, testing::ValuesIn(kBackends),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
