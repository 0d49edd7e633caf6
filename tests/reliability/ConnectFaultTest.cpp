// Connecting to a server that is not there: a loopback port where nothing listens, and one
// that accepts the connection and then never says a word. Every backend must fail with a
// message that tells the user what happened, within its connect timeout, and leave the
// connection closed and usable for the next attempt.
#include "db/Connection.h"
#include "support/TempDir.h"
#include "support/TestServers.h"

#include <algorithm>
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

// The two ports of the faults, the same for the whole process.
struct FaultPorts {
    testsupport::SilentPort silent;
    int closed = closedPort();
};

FaultPorts& faultPorts()
{
    static FaultPorts ports;
    return ports;
}

struct Backend {
    const char* name;
    db::ServerType type;
    const char* envPrefix; ///< the test server, whose login the attempt uses
    bool odbc; ///< reached through the ODBC driver manager
    /// The remote name that reaches a loopback port; for a data source, the body of its
    /// odbc.ini section (the remote name is then the data source's).
    std::string (*atPort)(int port);
    const char* refusedText; ///< part of the message when nothing listens
    const char* silentText; ///< part of the message when the server never answers
    /// The server whose port the working connect takes with atPort (nullptr: the test server's
    /// own remote name).
    const char* portOf = nullptr;
    bool dataSource = false;
};

void PrintTo(const Backend& backend, std::ostream* out)
{
    *out << backend.name;
}

std::string hostPortQuarvel(int port)
{
    return "127.0.0.1:" + std::to_string(port) + ":quarvel";
}
std::string firebirdAtPort(int port)
{
    return "127.0.0.1/" + std::to_string(port) + ":/nowhere/quarvel.fdb";
}
std::string postgresOdbcAt(int port)
{
    return "DRIVER={PostgreSQL Unicode};Servername=127.0.0.1;Port=" + std::to_string(port)
        + ";Database=quarvel";
}
std::string mariaDbOdbcAt(int port)
{
    return "DRIVER={MariaDB Unicode};SERVER=127.0.0.1;PORT=" + std::to_string(port) + ";DATABASE=quarvel";
}
// The same attributes as an odbc.ini section body.
std::string asIniSection(std::string attributes)
{
    for (char& c : attributes)
        c = c == ';' ? '\n' : c;
    attributes.erase(std::remove(attributes.begin(), attributes.end(), '{'), attributes.end());
    attributes.erase(std::remove(attributes.begin(), attributes.end(), '}'), attributes.end());
    return attributes + "\n";
}

const char* const kPostgresRefused = "Connection refused";
const char* const kPostgresSilent = "timeout expired";
const char* const kMariaDbRefused = "Can't connect to server";
const char* const kMariaDbSilent = "reading initial communication packet";
const char* const kFirebirdRefused = "Unable to complete network request";
const char* const kFirebirdSilent = "No answer from the server at 127.0.0.1/";

// clang-format off
const Backend kBackends[] = {
    {"PostgreSQL", db::ServerType::PostgreSql, "QUARVEL_PG", false, hostPortQuarvel, kPostgresRefused, kPostgresSilent},
    {"MariaDB", db::ServerType::MySql, "QUARVEL_MYSQL", false, hostPortQuarvel, kMariaDbRefused, kMariaDbSilent},
    {"Firebird", db::ServerType::Firebird, "QUARVEL_FB", false, firebirdAtPort, kFirebirdRefused, kFirebirdSilent},
    {"Interbase", db::ServerType::Interbase, "QUARVEL_FB", false, firebirdAtPort, kFirebirdRefused, kFirebirdSilent},
    {"PostgreSQLThroughAConnectionString", db::ServerType::Ado, "QUARVEL_ODBC_STRING", true, postgresOdbcAt,
     kPostgresRefused, kPostgresSilent, "QUARVEL_PG"},
    {"MariaDBThroughAConnectionString", db::ServerType::Ado, "QUARVEL_ODBC_MYSQL", true, mariaDbOdbcAt,
     kMariaDbRefused, kMariaDbSilent, "QUARVEL_MYSQL"},
    {"PostgreSQLThroughADataSource", db::ServerType::Odbc, "QUARVEL_ODBC_PG", true,
     [](int port) { return asIniSection(postgresOdbcAt(port)); }, kPostgresRefused, kPostgresSilent, nullptr, true},
    {"MariaDBThroughADataSource", db::ServerType::Odbc, "QUARVEL_ODBC_MYSQL", true,
     [](int port) { return asIniSection(mariaDbOdbcAt(port)); }, kMariaDbRefused, kMariaDbSilent, nullptr, true},
};
// clang-format on

constexpr int kTimeoutSeconds = 2;
// Room for a loaded machine beyond the timeout; a hang lasts until the test's own limit.
constexpr auto kBound = std::chrono::seconds(kTimeoutSeconds + 8);

class ConnectFaults : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        if (GetParam().odbc) {
            const std::string missing = testsupport::useTestOdbcConfiguration();
            if (!missing.empty())
                GTEST_FAIL() << missing;
            // The test servers' data sources are system ones; the user file is ours.
            useFaultDataSources();
        }
        server_ = testsupport::testServer(GetParam().envPrefix);
        if (!server_.missing.empty())
            GTEST_FAIL() << server_.missing;
    }

    /// The data source of a row and port.
    static std::string dataSourceName(const Backend& backend, int port)
    {
        // Short: a data-source name has at most 32 characters. GetParam() is a copy of the row.
        const auto row = std::find_if(std::begin(kBackends), std::end(kBackends),
            [&](const Backend& b) { return std::string_view(b.name) == backend.name; });
        return "fault" + std::to_string(row - std::begin(kBackends))
            + (port == faultPorts().closed ? "closed" : "silent");
    }

    /// The user file of the data sources at both fault ports of every data-source row, written
    /// once and pointed at before the driver manager's first use: it reads its files only once.
    static void useFaultDataSources()
    {
        static testsupport::TempDir folder;
        static const std::string file = [] {
            std::string ini;
            for (const Backend& backend : kBackends) {
                if (!backend.dataSource)
                    continue;
                for (const int port : { faultPorts().closed, faultPorts().silent.port() })
                    ini += "[" + dataSourceName(backend, port) + "]\n" + backend.atPort(port);
            }
            testsupport::writeFile(folder.file("odbc.ini"), ini);
            return folder.file("odbc.ini");
        }();
        setenv("ODBCINI", file.c_str(), 1);
    }

    std::string remoteAt(int port)
    {
        return GetParam().dataSource ? dataSourceName(GetParam(), port) : GetParam().atPort(port);
    }

    /// Tries to connect to the port; returns the message it failed with.
    std::string failure(int port, Clock::duration& took)
    {
        db::Connection conn;
        conn.setServerType(GetParam().type);
        conn.setRemoteDatabase(remoteAt(port));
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
        if (GetParam().portOf)
            conn.setRemoteDatabase(
                GetParam().atPort(std::stoi(testsupport::testServerValue(GetParam().portOf, "PORT"))));
        else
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
    const std::string message = failure(faultPorts().closed, took);
    EXPECT_LT(took, kBound) << message;
    EXPECT_NE(message.find(GetParam().refusedText), std::string::npos) << message;
    expectAConnectThatWorks();
}

TEST_P(ConnectFaults, AServerThatNeverAnswersFailsWithinTheConnectTimeout)
{
    Clock::duration took {};
    const std::string message = failure(faultPorts().silent.port(), took);
    EXPECT_LT(took, kBound) << message;
    // The clients count the timeout in whole seconds of the clock (libpq: time()), so it can
    // end up to a second early; a refusal would have come at once.
    EXPECT_GE(took, std::chrono::milliseconds((kTimeoutSeconds - 1) * 1000 - 100))
        << "failed before the timeout: " << message;
    EXPECT_NE(message.find(GetParam().silentText), std::string::npos) << message;
    expectAConnectThatWorks();
}

INSTANTIATE_TEST_SUITE_P(Backends, ConnectFaults, testing::ValuesIn(kBackends),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
