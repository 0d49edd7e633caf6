// A query result that the server fails in the middle, in the main window: the failure goes into
// the results log and one error box, the grid shows the result cut off, and a refresh runs the
// query afresh, which reads to the end once the cause is gone. On PostgreSQL and on SQLite
// through ODBC.
#include "ResultFixture.h"
#include "views/CellText.h"
#include "views/DBGrid.h"
#include "views/RecordNavigator.h"
#include "views/ResultModel.h"

#include <QLineEdit>
#include <QToolButton>
#include <unistd.h>

namespace {

using Navigator = views::RecordNavigator;

struct Engine {
    const char* name;
    int kind;
    db::ServerType type;
    const char* prefix;
    /// e_database's text (empty: the test server's REMOTE).
    std::string (*remote)();
    /// A query of 3000 rows counting from 1 that fails at the row the table's one value names.
    std::string (*failingAt)(const std::string& table);
};

void PrintTo(const Engine& engine, std::ostream* out)
{
    *out << engine.name;
}

// clang-format off
const Engine kEngines[] = {
    {"PostgreSQL", 8, db::ServerType::PostgreSql, "QUARVEL_PG", nullptr,
     [](const std::string& t) {
         return "SELECT n, 1 / (n - (SELECT cut FROM " + t + ")) AS q FROM generate_series(1, 3000) AS s(n)";
     }},
    // The SQLite driver reads a result row by row only when told to step.
    {"SqliteViaOdbc", 1, db::ServerType::Ado, "QUARVEL_ODBC_SQLITE",
     testsupport::steppingSqliteConnectionString,
     [](const std::string& t) {
         return "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 3000) SELECT n, "
                "CASE WHEN n < (SELECT cut FROM " + t + ") THEN 1 ELSE abs(-9223372036854775807 - 1) END AS q FROM s";
     }},
};
// clang-format on

class ResultCut : public apptest::ResultWindowTest, public testing::WithParamInterface<Engine> {
protected:
    void SetUp() override
    {
        findServer(GetParam().kind, GetParam().prefix, GetParam().remote);
        if (HasFatalFailure())
            return;
        // A second session, as another user changes the data.
        other_ = testsupport::connectTestServer(GetParam().type, server_);
        table_ = "grid_cut_" + std::to_string(::getpid());
        execute("CREATE TABLE " + table_ + " (cut INTEGER)");
        execute("INSERT INTO " + table_ + " VALUES (1500)");
    }
    void TearDown() override
    {
        ConnectTest::TearDown();
        if (other_)
            execute("DROP TABLE " + table_);
    }

    void execute(const std::string& sql)
    {
        db::Dataset command(*other_);
        command.setSql(sql);
        command.execSql();
    }

    void click(Navigator::Button button)
    {
        QTest::mouseClick(window->DBNavigator1->button(button), Qt::LeftButton);
        QTest::qWait(20); // the window reports a failure once the click is done
    }

    const views::ResultModel& model() const { return *window->DBGrid1->resultModel(); }

    std::unique_ptr<db::Connection> other_;
    std::string table_;
};

TEST_P(ResultCut, TheFailureIsLoggedAndReportedOnceAndARefreshRunsTheQueryAfresh)
{
    connectWindow();
    runQuery(GetParam().failingAt(table_));
    const int linesBefore = static_cast<int>(window->ResultLines().size());
    db::Dataset& dataset = window->KindDataset();

    click(Navigator::nbLast);
    ASSERT_TRUE(dataset.isIncomplete());
    EXPECT_EQ(dataset.rowCount(), 1499u);
    EXPECT_EQ(dataset.recNo(), 1498u);
    EXPECT_EQ(window->DBGrid1->currentIndex().row(), 1498);
    ASSERT_EQ(dialogs.count("errorReport"), 1);
    const QString logged = window->ResultLines().mid(linesBefore).join('\n');
    EXPECT_EQ(logged, views::bytesText(dataset.fetchError()).trimmed());
    EXPECT_EQ(platform::errorReportText(logged), dialogs.texts("errorReport")[0]);
    EXPECT_EQ(model().cutOffRow(), 1499);
    EXPECT_EQ(model().index(1499, 0).data().toString(), views::ResultModel::kIncompleteText);
    EXPECT_EQ(model().headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(),
        views::ResultModel::kIncompleteText);
    EXPECT_EQ(window->PageControl1->currentIndex(), 0) << "the grid stays in front";

    // Scrolling and moving on ask nothing more.
    window->DBGrid1->scrollToBottom();
    click(Navigator::nbNext);
    click(Navigator::nbLast);
    EXPECT_EQ(dialogs.count("errorReport"), 1);
    EXPECT_EQ(window->ResultLines().size(), linesBefore + logged.count('\n') + 1);

    // Once the cause is gone, a refresh reads the whole result again, on the same record.
    execute("UPDATE " + table_ + " SET cut = 100000");
    click(Navigator::nbRefresh);
    EXPECT_FALSE(dataset.isIncomplete());
    EXPECT_EQ(dataset.recNo(), 1498u);
    EXPECT_EQ(model().cutOffRow(), -1);
    click(Navigator::nbLast);
    EXPECT_EQ(dataset.rowCount(), 3000u);
    EXPECT_FALSE(dataset.isIncomplete());
    EXPECT_EQ(model().rowCount(), 3000);
    EXPECT_EQ(dialogs.count("errorReport"), 1);

    window->sb_disconnect->click();
    EXPECT_FALSE(window->IsConnected);
}

INSTANTIATE_TEST_SUITE_P(Engines, ResultCut, testing::ValuesIn(kEngines),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
