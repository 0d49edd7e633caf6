// The server stops while a query's rows are half fetched. Each test starts a private server
// (scripts/test-servers with one server chosen), so stopping it disturbs no other test. The
// grid keeps the rows it has, scrolling on reports the failure once, nothing crashes, and the
// connection can be closed afterwards.
#include "db/Connection.h"
#include "db/DataSource.h"
#include "db/Dataset.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "views/DBGrid.h"

#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

namespace {

/// One database server of its own in a temporary folder, started and stopped with the
/// project's server script.
class PrivateServer {
public:
    explicit PrivateServer(const std::string& which)
        : script_(QUARVEL_SERVER_SCRIPT)
    {
        // The servers run as their own service users when the tests run as root.
        std::filesystem::permissions(folder_.path(),
            std::filesystem::perms::owner_all | std::filesystem::perms::group_read
                | std::filesystem::perms::group_exec | std::filesystem::perms::others_read
                | std::filesystem::perms::others_exec);
        const std::string command = "QUARVEL_TEST_SERVERS=" + which + " '" + script_ + "' start '"
            + folder_.path() + "/state' >'" + folder_.path() + "/start.log' 2>&1";
        started_ = std::system(command.c_str()) == 0;
        if (!started_)
            return;
        // "export NAME=value NAME=value" lines; the values hold no blanks.
        std::ifstream env(folder_.path() + "/state/env");
        for (std::string line; std::getline(env, line);) {
            std::istringstream words(line);
            std::string word;
            while (words >> word) {
                const auto equals = word.find('=');
                if (equals != std::string::npos)
                    values_[word.substr(0, equals)] = word.substr(equals + 1);
            }
        }
    }
    ~PrivateServer() { stop(); }

    bool started() const { return started_; }
    std::string startLog() const { return testsupport::readFile(folder_.path() + "/start.log"); }
    std::string value(const std::string& name) const
    {
        const auto found = values_.find(name);
        return found == values_.end() ? std::string() : found->second;
    }
    void stop()
    {
        if (!started_)
            return;
        started_ = false;
        const std::string command = "'" + script_ + "' stop '" + folder_.path() + "/state' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

private:
    std::string script_;
    testsupport::TempDir folder_;
    bool started_ = false;
    std::map<std::string, std::string> values_;
};

struct Engine {
    const char* name;
    const char* server; ///< as scripts/test-servers names it
    const char* prefix; ///< of its variables
    db::ServerType type;
    const char* manyRows; ///< a query of far more rows than the first block
};

void PrintTo(const Engine& engine, std::ostream* out)
{
    *out << engine.name;
}

const Engine kEngines[] = {
    { "PostgreSQL", "postgres", "QUARVEL_PG", db::ServerType::PostgreSql,
        "SELECT n, repeat('x', 100) AS filler FROM generate_series(1, 2000000) AS s(n)" },
    { "MariaDB", "mariadb", "QUARVEL_MYSQL", db::ServerType::MySql,
        "SELECT seq AS n, REPEAT('x', 100) AS filler FROM seq_1_to_2000000" },
};

class ServerStops : public testing::TestWithParam<Engine> { };

TEST_P(ServerStops, WhileRowsAreHalfFetchedScrollingReportsItOnce)
{
    PrivateServer server(GetParam().server);
    ASSERT_TRUE(server.started()) << server.startLog();
    const std::string prefix = GetParam().prefix;
    db::Connection connection;
    connection.setServerType(GetParam().type);
    connection.setRemoteDatabase(server.value(prefix + "_REMOTE"));
    connection.setUserName(server.value(prefix + "_USER"));
    connection.setPassword(server.value(prefix + "_PASSWORD"));
    ASSERT_NO_THROW(connection.open());

    db::Dataset dataset(connection);
    db::DataSource source;
    source.setDataset(&dataset);
    testsupport::ScriptedDialogs dialogs;
    views::DBGrid grid(dialogs);
    grid.resize(600, 400);
    grid.setDataSource(&source);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    dataset.setSql(GetParam().manyRows);
    dataset.open();
    QCoreApplication::processEvents();
    const int shown = grid.model()->rowCount();
    ASSERT_GE(shown, static_cast<int>(db::Dataset::kFirstBlock));
    ASSERT_FALSE(dataset.allFetched());

    server.stop();

    // Scrolling to the end again and again: the grid asks for more each time it can. Rows the
    // client had received before the stop still come; then the failure. A few more scrolls
    // after it must not report it again.
    int scrollsAfterTheEnd = 0;
    for (int i = 0; i < 5000 && scrollsAfterTheEnd < 5; ++i) {
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        if (dataset.allFetched())
            ++scrollsAfterTheEnd;
    }
    QTest::qWait(20);
    const QStringList reports = dialogs.texts("errorReport");
    ASSERT_EQ(reports.size(), 1) << reports.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(reports[0].isEmpty());
    EXPECT_TRUE(dataset.allFetched()) << "the result ends with its failure";

    // The rows fetched before the stop stay, and the last of them can be shown.
    const int rows = grid.model()->rowCount();
    EXPECT_GE(rows, shown);
    const QModelIndex last = grid.model()->index(rows - 1, 0);
    grid.scrollTo(last);
    EXPECT_EQ(grid.model()->data(last).toString(), QString::number(rows));
    EXPECT_FALSE(grid.grab().isNull());

    // Disconnect works on the dead connection.
    EXPECT_NO_THROW(connection.close());
    EXPECT_FALSE(connection.isConnected());
    EXPECT_EQ(dialogs.count("errorReport"), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerStops, testing::ValuesIn(kEngines),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
