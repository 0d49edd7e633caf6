// The run step that prepares the demo data source (scripts/run.d/demo-data-source) on a user
// data-source file of the test's own: it builds the database, the same every time, adds the data
// source once, keeps whatever else the file holds, and a new user of the window selects it,
// connects and queries a shop that looks like one.
#include "MainWindowFixture.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QToolButton>
#include <cstdlib>
#include <gmock/gmock.h>

namespace {

using ::testing::HasSubstr;

std::string readAll(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll().toStdString();
}

class DemoDataSourceTest : public apptest::MainWindowTest {
protected:
    void SetUp() override
    {
        // The driver manager reads the user file named here from the process's first ODBC call
        // on; the drivers come from the system's odbcinst.ini, as for a user.
        setenv("ODBCINI", userFile().c_str(), 1);
        unsetenv("ODBCSYSINI");
    }

    std::string userFile() const { return home_.file("odbc.ini"); }
    std::string database(const char* folder = "share") const
    {
        return home_.file(std::string(folder) + "/demo.sqlite");
    }

    /// Runs the step as scripts/run does, the database in the given folder; its output on failure.
    void runStep(const char* folder = "share")
    {
        QProcess step;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ODBCINI", QString::fromStdString(userFile()));
        env.insert("QUARVEL_DEMO_DIR", QString::fromStdString(home_.file(folder)));
        step.setProcessEnvironment(env);
        step.setProcessChannelMode(QProcess::MergedChannels);
        step.start(QStringLiteral(QUARVEL_DEMO_STEP), {});
        ASSERT_TRUE(step.waitForFinished(60000));
        ASSERT_EQ(step.exitCode(), 0) << step.readAll().toStdString();
    }

    testsupport::TempDir home_;
};

TEST_F(DemoDataSourceTest, IsAddedOnceBesideTheUsersOwnDataSources)
{
    const std::string own
        = "; my own\n[Sales]\nDriver=SQLite3\nDatabase=/srv/sales.db\n\n[Stock]\nDriver=SQLite3";
    testsupport::writeFile(userFile(), own);
    runStep();
    const std::string first = readAll(userFile());
    EXPECT_EQ(first.substr(0, own.size() + 1), own + "\n") << "the user's entries stay as they were";
    EXPECT_THAT(first, HasSubstr("\n\n[Quarvel Demo]\n"));
    EXPECT_THAT(first, HasSubstr("Database=" + database() + "\n"));

    runStep();
    EXPECT_EQ(readAll(userFile()), first) << "a second run changes nothing";
}

TEST_F(DemoDataSourceTest, LeavesADataSourceOfThatNameAlone)
{
    const std::string own = "[quarvel demo]\nDriver=PostgreSQL Unicode\nServername=db1\n";
    testsupport::writeFile(userFile(), own);
    runStep();
    EXPECT_EQ(readAll(userFile()), own);
    EXPECT_NE(readAll(database()), "<missing>") << "the database is there all the same";
}

TEST_F(DemoDataSourceTest, TheScriptBuildsTheSameDatabaseEveryTime)
{
    runStep("first");
    runStep("second");
    const std::string first = readAll(database("first"));
    ASSERT_GT(first.size(), 100000u);
    EXPECT_LT(first.size(), 2000000u) << "the demo stays small";
    EXPECT_TRUE(first == readAll(database("second"))) << "two builds differ";
}

TEST_F(DemoDataSourceTest, NewUserSelectsItConnectsAndQueries)
{
    runStep();
    start();
    const int index = window->cb_datasources->findText("Quarvel Demo");
    ASSERT_GE(index, 0) << "the window lists the data source";
    EXPECT_EQ(window->cb_datasources->currentIndex(), -1);
    window->cb_datasources->setCurrentIndex(index);
    dialogs.answerLogin(platform::Login { QStringLiteral("demo"), QString() });
    window->sb_connect->click();
    ASSERT_TRUE(window->IsConnected) << window->ResultLines().join('\n').toStdString();
    EXPECT_EQ(window->windowTitle(), "Quarvel ODBC - Quarvel Demo");

    struct Count {
        const char* sql;
        const char* value;
    };
    // The sizes, then what makes it look like a shop: names, prices, quantities, days and totals
    // that vary, the biggest orders from different people, nobody ordering before joining.
    const Count counts[] = { { "SELECT count(*) FROM customers", "600" },
        { "SELECT count(*) FROM products", "120" }, { "SELECT count(*) FROM orders", "3000" },
        { "SELECT count(*) FROM order_lines", "7799" }, { "SELECT count(*) FROM order_totals", "3000" },
        { "SELECT count(*) FROM orders o LEFT JOIN customers c ON c.id = o.customer_id WHERE c.id IS NULL",
            "0" },
        { "SELECT count(DISTINCT name) FROM customers", "562" },
        { "SELECT count(DISTINCT unit_price) FROM products", "82" },
        { "SELECT count(DISTINCT quantity) FROM order_lines", "8" },
        { "SELECT count(DISTINCT ordered_at) FROM orders", "888" },
        { "SELECT count(DISTINCT total) FROM order_totals", "2140" },
        { "SELECT count(DISTINCT customer) || ' ' || count(DISTINCT total) FROM "
          "(SELECT customer, total FROM order_totals ORDER BY total DESC LIMIT 20)",
            "20 20" },
        { "SELECT customer || ': ' || total FROM order_totals ORDER BY total DESC LIMIT 1",
            "Ines Janssen: 1252.43" },
        { "SELECT count(*) FROM orders o JOIN customers c ON c.id = o.customer_id WHERE o.ordered_at < "
          "c.joined",
            "0" } };
    for (const Count& count : counts) {
        window->SDQuery1->setSql(count.sql);
        window->SDQuery1->open();
        EXPECT_EQ(window->SDQuery1->currentCell(0).text, count.value) << count.sql;
        window->SDQuery1->close();
    }
    // Its results stream: a query that fails at its 5,001st row shows its first rows, and the
    // failure only cuts off the rest (read whole first, it would fail at once).
    window->SDQuery1->setSql(
        "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 10000) "
        "SELECT CASE WHEN i > 5000 THEN abs(-9223372036854775807 - 1) ELSE i END FROM s");
    EXPECT_NO_THROW(window->SDQuery1->open());
    EXPECT_GE(window->SDQuery1->rowCount(), 1000u);
    window->SDQuery1->fetchAll();
    EXPECT_TRUE(window->SDQuery1->isIncomplete());
    EXPECT_EQ(window->SDQuery1->rowCount(), 5000u);
    window->SDQuery1->close();
    window->sb_disconnect->click();
    EXPECT_FALSE(window->IsConnected);
}

} // namespace
