// The Stop in the main window on each test server: a script that the Stop ends after the
// statement it hit, a stopped query, a stopped fetch that keeps its rows, a stopped connect, and
// the window taking no other input while a call waits. The Stop is pressed by a timer of the
// window's event loop once the run is seen waiting, so it comes while the call works.
#include "ConnectFixture.h"
#include "exec/SqlRunner.h"
#include "exec/TSqlHistory.h"
#include "settings/TGlobal.h"
#include "support/TempDir.h"
#include "support/TestServers.h"
#include "views/DBGrid.h"
#include "views/RecordNavigator.h"
#include "views/ResultModel.h"
#include "views/SqlEditor.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <unistd.h>

namespace {

using settings::GlobalSettings;

struct Server {
    const char* name;
    int kind;
    const char* prefix;
    bool pipeline; ///< "Pipeline scripts" on (PostgreSQL sends statements ahead)
    const char* slowCommand; ///< works for minutes unless it is stopped
    const char* slowQuery; ///< a query whose first row takes minutes
    std::string (*series)(long rows); ///< a query of one column counting 1..rows
    const char* stoppedText; ///< part of the server's message for a stopped statement
};

void PrintTo(const Server& server, std::ostream* out)
{
    *out << server.name;
}

std::string pgSeries(long rows)
{
    return "SELECT n FROM generate_series(1, " + std::to_string(rows) + ") AS s(n)";
}
std::string mariaSeries(long rows)
{
    return "SELECT seq AS n FROM seq_1_to_" + std::to_string(rows);
}
std::string firebirdSeries(long rows)
{
    return "EXECUTE BLOCK RETURNS (n INTEGER) AS BEGIN n = 1; WHILE (n <= " + std::to_string(rows)
        + ") DO BEGIN SUSPEND; n = n + 1; END END";
}
std::string sqliteSeries(long rows)
{
    return "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < " + std::to_string(rows)
        + ") SELECT n FROM s";
}

const char* const kMariaSlow = "SELECT COUNT(*) FROM seq_1_to_10000000000 WHERE MD5(seq) = 'quarvel'";
const char* const kSqliteSlow = "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < "
                                "5000000000) SELECT COUNT(*) FROM s";
// Its driver steps a query only as far as it is read; an UPDATE works at once.
const char* const kSqliteSlowCommand = "UPDATE $T SET n = (WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL "
                                       "SELECT n + 1 FROM s WHERE n < 5000000000) SELECT COUNT(*) FROM s)";

const Server kServers[] = {
    { "PostgreSQL", 8, "QUARVEL_PG", false, "SELECT pg_sleep(60)", "SELECT pg_sleep(60)", pgSeries,
        "canceling statement due to user request" },
    { "PostgreSQLPipelined", 8, "QUARVEL_PG", true, "SELECT pg_sleep(60)", "SELECT pg_sleep(60)", pgSeries,
        "canceling statement due to user request" },
    { "MariaDB", 6, "QUARVEL_MYSQL", false, kMariaSlow, kMariaSlow, mariaSeries,
        "Query execution was interrupted" },
    { "Firebird", 9, "QUARVEL_FB", false,
        "EXECUTE BLOCK AS DECLARE n BIGINT = 0; BEGIN WHILE (n < 5000000000) DO n = n + 1; END",
        "EXECUTE BLOCK RETURNS (n BIGINT) AS BEGIN n = 0; WHILE (n < 5000000000) DO n = n + 1; SUSPEND; END",
        firebirdSeries, "operation was cancelled" },
    { "SqliteViaOdbc", 0, "QUARVEL_ODBC_SQLITE", false, kSqliteSlowCommand, kSqliteSlow, sqliteSeries,
        "interrupted" },
};

/// Presses the Stop once `ready` holds while the Stop is offered: a timer of the window's event
/// loop looks, so it runs only while a wait lets events through. `press` is how (a_stop by
/// default); what the window showed at that moment is kept.
class StopWhen {
public:
    StopWhen(Tf_sql& window, std::function<bool()> ready, std::function<void()> press = {})
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, &window, ready, press] {
            if (pressed || !window.a_stop->isEnabled() || !ready())
                return;
            pressed = true;
            stopShown = window.sb_stop->isVisible();
            progress = window.l_progress->isVisible() ? window.l_progress->text() : QString();
            if (press)
                press();
            else
                window.a_stop->trigger();
        });
        timer_.start();
    }

    bool pressed = false;
    bool stopShown = false;
    QString progress;

private:
    QTimer timer_;
};

class StopTest : public apptest::WindowTableTest, public testing::WithParamInterface<Server> {
protected:
    void SetUp() override
    {
        const Server& server = GetParam();
        ASSERT_NO_FATAL_FAILURE(connectToTestServer(server.kind, server.prefix));
        auto& config = GlobalSettings().Config;
        config.Pipeline = server.pipeline;
        config.AutoCommit = false;
        config.Sql2Log = false;
        // The slow statements hold semicolons of their own.
        auto& rules = config.Servers[server.kind];
        rules.UseTerminator = true;
        rules.Terminator = "^";
        nameTable("stop", server.kind);
        makeTable();
    }

    void command(const std::string& text)
    {
        window->SetEditorText(sql(text));
        window->sb_execute->click();
    }
    void query(const std::string& text)
    {
        window->SetEditorText(text);
        window->sb_open->click();
    }
    /// The Stop is offered no more once the window is idle again.
    void expectIdleToolbar()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->a_stop->isEnabled(); }));
        EXPECT_FALSE(window->sb_stop->isVisible());
    }
};

TEST_P(StopTest, AStoppedScriptEndsAfterTheStatementTheStopHit)
{
    const Server& server = GetParam();
    expectIdleToolbar();
    EXPECT_FALSE(window->l_progress->isVisible());
    const std::string script = "INSERT INTO $T VALUES (1)^\n" + std::string(server.slowCommand)
        + "^\nINSERT INTO $T VALUES (3)^\n";
    // Continue after error on or off, the run ends there; off, the failure is also reported.
    for (const bool goOn : { true, false }) {
        SCOPED_TRACE(goOn ? "continue after error" : "stop after error");
        GlobalSettings().Config.ContAfterErr = goOn;
        execute(sql("DELETE FROM $T"));
        window->Clearresult1->trigger();
        dialogs.clearCalls();
        const int entries = window->History->Count();

        StopWhen stop(*window, [&] { return window->l_progress->text().startsWith("Statement 2 of 3"); });
        command(script);
        ASSERT_TRUE(stop.pressed);
        EXPECT_TRUE(stop.stopShown);
        EXPECT_TRUE(stop.progress.contains(QRegularExpression("^Statement 2 of 3, \\d+\\.\\d s$")))
            << stop.progress.toStdString();

        const QStringList log = window->ResultLines();
        ASSERT_GE(log.size(), 3) << log.join('\n').toStdString();
        EXPECT_EQ(log.first(), "Ok");
        EXPECT_EQ(log.last(), QString::fromStdString(exec::SqlRunner::stoppedAt(2, 3)));
        const QString message = log.mid(1, log.size() - 2).join('\n');
        EXPECT_TRUE(message.contains(QString::fromUtf8(server.stoppedText))) << message.toStdString();
        EXPECT_EQ(dialogs.texts("scriptError"), QStringList { message });
        EXPECT_EQ(dialogs.count("errorReport"), goOn ? 0 : 1);
        // Sent ahead, the third statement may have reached the server before the Stop did.
        if (!server.pipeline) {
            EXPECT_EQ(rows(), std::vector<std::string> { "1" });
        }
        EXPECT_EQ(window->History->Count(), entries) << "a stopped script is no history entry";
        expectIdleToolbar();
        EXPECT_TRUE(window->l_progress->isVisible());
        EXPECT_TRUE(
            window->l_progress->text().contains(QRegularExpression("^2 statements, 1 failed, \\d+\\.\\d s$")))
            << window->l_progress->text().toStdString();
    }
}

// Run SQL file: the Stop and the label as for a script of the editor's, and the file's own log
// lines; the editor and the history stay as they were.
TEST_P(StopTest, AStoppedFileRunEndsAfterTheStatementTheStopHit)
{
    const Server& server = GetParam();
    GlobalSettings().Config.ContAfterErr = true;
    testsupport::TempDir dir;
    const std::string path = dir.file("slow.sql");
    testsupport::writeFile(path,
        sql("INSERT INTO $T VALUES (1)^\n" + std::string(server.slowCommand)
            + "^\nINSERT INTO $T VALUES (3)^\n"));
    window->SetEditorText("SELECT 'the editor keeps this'");
    const int entries = window->History->Count();

    dialogs.answerOpenFile(QString::fromStdString(path));
    StopWhen stop(*window, [&] { return window->l_progress->text().startsWith("Statement 2 of 3"); });
    window->m_runfile->trigger();
    ASSERT_TRUE(stop.pressed);
    EXPECT_TRUE(stop.stopShown);

    const QStringList log = window->ResultLines();
    ASSERT_GE(log.size(), 4) << log.join('\n').toStdString();
    EXPECT_EQ(log.first(), "Run file " + QString::fromStdString(path));
    const QString failure = log.mid(1, log.size() - 3).join('\n');
    EXPECT_TRUE(failure.startsWith("Statement 2, line 2: ")) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QString::fromUtf8(server.stoppedText))) << failure.toStdString();
    EXPECT_EQ(log[log.size() - 2], QString::fromStdString(exec::SqlRunner::stoppedAt(2, 3)));
    EXPECT_TRUE(log.last().contains(QRegularExpression("^2 statements, 1 failed, \\d+\\.\\d s$")))
        << log.last().toStdString();
    EXPECT_EQ(dialogs.count("scriptError"), 1);
    EXPECT_EQ(dialogs.count("errorReport"), 0);
    if (!server.pipeline) {
        EXPECT_EQ(rows(), std::vector<std::string> { "1" });
    }
    EXPECT_EQ(window->EditorText(), "SELECT 'the editor keeps this'");
    EXPECT_EQ(window->History->Count(), entries);
    expectIdleToolbar();
    EXPECT_TRUE(window->l_progress->text().startsWith("2 statements, 1 failed, "))
        << window->l_progress->text().toStdString();
}

TEST_P(StopTest, AStoppedQueryFailsAsAnyFailedQuery)
{
    const Server& server = GetParam();
    const int entries = window->History->Count();
    // Pressed on the button: its click triggers a_stop.
    StopWhen stop(
        *window, [] { return true; }, [&] { QTest::mouseClick(window->sb_stop, Qt::LeftButton); });
    query(server.slowQuery);
    ASSERT_TRUE(stop.pressed);
    const QStringList reports = dialogs.texts("errorReport");
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QString::fromUtf8(server.stoppedText))) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].startsWith(window->ResultLines().join('\n'))) << reports[0].toStdString();
    EXPECT_FALSE(window->KindDataset().isActive());
    EXPECT_EQ(window->PageControl1->currentIndex(), 1);
    EXPECT_EQ(window->History->Count(), entries);
    expectIdleToolbar();
    EXPECT_FALSE(window->l_progress->isVisible());

    window->Clearresult1->trigger();
    query("SELECT COUNT(*) FROM " + table_);
    EXPECT_EQ(window->ResultLines(), QStringList { "Ok" }) << "the connection goes on";
}

TEST_P(StopTest, AStoppedFetchKeepsTheRowsItRead)
{
    const Server& server = GetParam();
    constexpr long kRows = 3000000;
    query(server.series(kRows));
    db::Dataset& dataset = window->KindDataset();
    ASSERT_TRUE(dataset.isActive()) << window->ResultLines().join('\n').toStdString();
    // The navigator's Last reads the rest; the Stop comes once more than a block has come.
    StopWhen stop(*window, [&] {
        return dataset.rowCount() > db::Dataset::kFirstBlock
            && window->l_progress->text().endsWith(" rows read");
    });
    window->DBNavigator1->button(views::RecordNavigator::nbLast)->click();
    ASSERT_TRUE(stop.pressed);
    EXPECT_TRUE(stop.progress.endsWith(" rows read")) << stop.progress.toStdString();
    EXPECT_EQ(dialogs.count("errorReport"), 0) << dialogs.texts("errorReport").join(' ').toStdString();
    EXPECT_TRUE(dataset.isActive());
    EXPECT_EQ(dataset.cutOff(), db::Dataset::CutOff::Stopped);
    const std::size_t kept = dataset.rowCount();
    EXPECT_GT(kept, db::Dataset::kFirstBlock);
    EXPECT_LT(kept, static_cast<std::size_t>(kRows));
    EXPECT_EQ(dataset.cell(kept - 1, 0).text, std::to_string(kept));
    QAbstractItemModel* grid = window->DBGrid1->model();
    ASSERT_EQ(grid->rowCount(), static_cast<int>(kept) + 1) << "the last row says the result is incomplete";
    EXPECT_EQ(grid->index(static_cast<int>(kept), 0).data().toString(), views::ResultModel::kStoppedText);
    expectIdleToolbar();
}

// While a call waits the window repaints and takes the Stop, and nothing else: a key, a click
// on another button, a close request are refused. Esc is the Stop's key.
TEST_P(StopTest, WhileACallWaitsOnlyTheStopGetsThrough)
{
    const Server& server = GetParam();
    window->SetEditorText(server.slowQuery);
    const std::string before = window->EditorText();
    bool shownMeanwhile = false;
    StopWhen stop(
        *window, [] { return true; },
        [&] {
            window->PlusMemo1->setFocus();
            QTest::keyClicks(window->PlusMemo1, "typed");
            QTest::mouseClick(window->sb_execute, Qt::LeftButton);
            QTest::keyClick(window->PlusMemo1, Qt::Key_F9, Qt::ControlModifier);
            window->close();
            shownMeanwhile = window->isVisible();
            QTest::keyClick(window->PlusMemo1, Qt::Key_Escape);
        });
    window->sb_open->click();
    ASSERT_TRUE(stop.pressed);
    EXPECT_TRUE(shownMeanwhile) << "the close was refused";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->EditorText(), before);
    ASSERT_EQ(dialogs.count("errorReport"), 1) << "the query ran once and was stopped";
    EXPECT_TRUE(dialogs.texts("errorReport")[0].contains(QString::fromUtf8(server.stoppedText)));
    EXPECT_EQ(dialogs.count("scriptError"), 0) << "no command ran";
}

INSTANTIATE_TEST_SUITE_P(Servers, StopTest, testing::ValuesIn(kServers),
    [](const testing::TestParamInfo<Server>& info) { return std::string(info.param.name); });

using ConnectStopTest = apptest::ConnectTest;

// A connect that waits for a server that never answers is let go: it fails at once as a
// connect does, and the window stays disconnected.
TEST_F(ConnectStopTest, AStoppedConnectFailsAndLeavesTheWindowDisconnected)
{
    start();
    testsupport::SilentPort silent;
    chooseKind(8);
    window->e_database->setText(QStringLiteral("127.0.0.1:%1:quarvel").arg(silent.port()));
    dialogs.answerLogin(platform::Login { QStringLiteral("quarvel"), QStringLiteral("secret") });
    StopWhen stop(*window, [] { return true; });
    window->sb_connect->click();
    ASSERT_TRUE(stop.pressed);
    EXPECT_FALSE(window->IsConnected);
    EXPECT_FALSE(window->SDDatabase1->isConnected());
    EXPECT_EQ(window->ResultLines(), QStringList { db::Connection::kConnectStopped });
    EXPECT_EQ(dialogs.texts("errorReport"), QStringList { QString(db::Connection::kConnectStopped) + '.' });
    EXPECT_FALSE(window->sb_stop->isVisible());
    EXPECT_FALSE(window->a_stop->isEnabled());
}

} // namespace
