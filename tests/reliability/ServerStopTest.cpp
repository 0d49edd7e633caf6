// The server stops while a query's rows are half fetched, in the main window as a user meets
// it. Each test starts a private server (scripts/test-servers with one server chosen), so
// stopping it disturbs no other test. The grid keeps the rows it has and shows that the result
// is cut off; the failure is in the results log and in one error box; scrolling and the
// navigator ask no more; a refresh runs the query afresh; and Disconnect works afterwards.
#include "app/MainWindowFixture.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "platform/ErrorReport.h"
#include "support/TempDir.h"
#include "views/CellText.h"
#include "views/DBGrid.h"
#include "views/RecordNavigator.h"
#include "views/ResultModel.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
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
    int kind; ///< the window's server kind
    /// The text for e_database from the private server's variables.
    std::string (*remote)(const PrivateServer& server);
    const char* prefix; ///< of the login's variables
    const char* manyRows; ///< a query of far more rows than the first block
};

void PrintTo(const Engine& engine, std::ostream* out)
{
    *out << engine.name;
}

std::string remoteOf(const PrivateServer& server, const char* prefix)
{
    return server.value(std::string(prefix) + "_REMOTE");
}

const char* const kPostgresRows
    = "SELECT n, repeat('x', 100) AS filler FROM generate_series(1, 2000000) AS s(n)";

// clang-format off
const Engine kEngines[] = {
    {"PostgreSQL", "postgres", 8, [](const PrivateServer& s) { return remoteOf(s, "QUARVEL_PG"); }, "QUARVEL_PG",
     kPostgresRows},
    {"MariaDB", "mariadb", 6, [](const PrivateServer& s) { return remoteOf(s, "QUARVEL_MYSQL"); }, "QUARVEL_MYSQL",
     "SELECT seq AS n, REPEAT('x', 100) AS filler FROM seq_1_to_2000000"},
    {"Firebird", "firebird", 9, [](const PrivateServer& s) { return remoteOf(s, "QUARVEL_FB"); }, "QUARVEL_FB",
     "EXECUTE BLOCK RETURNS (n INTEGER, filler VARCHAR(100)) AS BEGIN n = 1; filler = LPAD('', 100, 'x'); "
     "WHILE (n <= 2000000) DO BEGIN SUSPEND; n = n + 1; END END"},
    // psqlODBC reads through a cursor when told to, so the stop meets a fetch.
    {"PostgreSQLViaOdbc", "postgres", 1,
     [](const PrivateServer& s) {
         return "DRIVER={PostgreSQL Unicode};Servername=" + s.value("QUARVEL_PG_HOST") + ";Port="
             + s.value("QUARVEL_PG_PORT") + ";Database=" + s.value("QUARVEL_PG_DATABASE")
             + ";UseDeclareFetch=1;Fetch=1000";
     },
     "QUARVEL_PG", kPostgresRows},
};
// clang-format on

class ServerStops : public apptest::MainWindowTest, public testing::WithParamInterface<Engine> {
protected:
    int errorBoxes() const { return dialogs.count("errorReport"); }
    db::Dataset& dataset() const { return window->KindDataset(); }
    const views::ResultModel& model() const { return *window->DBGrid1->resultModel(); }
    QString log() const { return window->ResultLines().join(QLatin1Char('\n')); }
    void click(views::RecordNavigator::Button button) const
    {
        QTest::mouseClick(window->DBNavigator1->button(button), Qt::LeftButton);
        QTest::qWait(20); // the window reports a failure once the click is done
    }
};

TEST_P(ServerStops, WhileRowsAreHalfFetchedTheGridShowsTheCutAndTheLogHasTheFailure)
{
    PrivateServer server(GetParam().server);
    ASSERT_TRUE(server.started()) << server.startLog();
    // The private server's own ODBC configuration, for the driver of the connection string.
    setenv("ODBCSYSINI", server.value("QUARVEL_ODBCSYSINI").c_str(), 1);
    setenv("ODBCINI", server.value("QUARVEL_ODBCINI").c_str(), 1);
    start();
    chooseKind(GetParam().kind);
    window->e_database->setText(QString::fromStdString(GetParam().remote(server)));
    const std::string prefix = GetParam().prefix;
    dialogs.answerLogin(platform::Login { QString::fromStdString(server.value(prefix + "_USER")),
        QString::fromStdString(server.value(prefix + "_PASSWORD")) });
    window->sb_connect->click();
    ASSERT_TRUE(window->IsConnected) << log().toStdString();

    window->SetEditorText(GetParam().manyRows);
    window->sb_open->click();
    ASSERT_TRUE(dataset().isActive()) << log().toStdString();
    ASSERT_EQ(window->ResultLines().last(), "Ok");
    const int linesBefore = static_cast<int>(window->ResultLines().size());
    QCoreApplication::processEvents();
    const int shown = model().recordRows();
    ASSERT_GE(shown, static_cast<int>(db::Dataset::kFirstBlock));
    ASSERT_FALSE(dataset().allFetched());

    server.stop();

    // Scrolling to the end again and again: the grid asks for more each time it can. Rows the
    // client had received before the stop still come; then the failure. A few more scrolls
    // after it must not ask again.
    views::DBGrid& grid = *window->DBGrid1;
    int scrollsAfterTheEnd = 0;
    for (int i = 0; i < 5000 && scrollsAfterTheEnd < 5; ++i) {
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        if (dataset().allFetched())
            ++scrollsAfterTheEnd;
    }
    QTest::qWait(20);
    ASSERT_TRUE(dataset().isIncomplete()) << "the result ends with its failure";
    const QStringList reports = dialogs.texts("errorReport");
    ASSERT_EQ(reports.size(), 1) << reports.join(QLatin1Char('|')).toStdString();
    const std::string& failure = dataset().fetchError();
    ASSERT_FALSE(failure.empty());
    EXPECT_EQ(reports[0], platform::errorReportText(views::bytesText(failure)));
    // The log has the failure's message after the query's "Ok", then that the connection is lost.
    const QString logged = window->ResultLines().mid(linesBefore).join(QLatin1Char('\n'));
    EXPECT_EQ(logged,
        views::bytesText(failure).trimmed() + QLatin1Char('\n') + QString::fromLatin1(db::Connection::kSessionLost))
        << log().toStdString();

    // The rows fetched before the stop stay, the last of them can be shown, and the row after
    // them says the result is cut off.
    const int rows = model().recordRows();
    EXPECT_GE(rows, shown);
    const QModelIndex last = model().index(rows - 1, 0);
    grid.scrollTo(last);
    EXPECT_EQ(model().data(last).toString(), QString::number(rows));
    ASSERT_EQ(model().cutOffRow(), rows);
    EXPECT_EQ(model().index(rows, 0).data().toString(), views::ResultModel::kIncompleteText);
    EXPECT_FALSE(grid.grab().isNull());

    // Last goes to the last row there is and asks nothing.
    click(views::RecordNavigator::nbLast);
    EXPECT_EQ(dataset().recNo(), static_cast<std::size_t>(rows - 1));
    EXPECT_EQ(grid.currentIndex().row(), rows - 1);
    EXPECT_EQ(errorBoxes(), 1);

    // A refresh runs the query afresh, which fails now that the server is gone: reported the
    // same way.
    const int linesBeforeRefresh = static_cast<int>(window->ResultLines().size());
    click(views::RecordNavigator::nbRefresh);
    EXPECT_FALSE(dataset().isActive());
    EXPECT_EQ(model().rowCount(), 0);
    ASSERT_EQ(errorBoxes(), 2);
    const QString refreshLogged = window->ResultLines().mid(linesBeforeRefresh).join(QLatin1Char('\n'));
    EXPECT_FALSE(refreshLogged.isEmpty());
    EXPECT_EQ(platform::errorReportText(refreshLogged), dialogs.texts("errorReport")[1]);

    // Disconnect works on the dead connection.
    window->sb_disconnect->click();
    EXPECT_FALSE(window->IsConnected);
    EXPECT_EQ(errorBoxes(), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerStops, testing::ValuesIn(kEngines),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
