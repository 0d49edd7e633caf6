// Work left open when the connection closes: with a transaction open, Disconnect and closing the
// window (after "Disconnect ?") ask "A transaction is open. Commit it?": Yes commits, No rolls
// back, each outcome logged before "Disconnect"; Cancel keeps the connection and the window. The
// label l_transaction shows while a transaction is open. On the native servers and through ODBC.
#include "ConnectFixture.h"
#include "exec/SqlRunner.h"
#include "settings/TGlobal.h"
#include "support/TempDir.h"
#include "support/TestConnection.h"
#include "views/SqlEditor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <unistd.h>

namespace {

using platform::Answer;
using settings::GlobalSettings;

const QString kQuestion = QStringLiteral("A transaction is open. Commit it?");

struct Server {
    const char* name;
    int kind;
    const char* prefix;
    db::ServerType type; ///< how the test's own connection reaches it
    const char* begin; ///< a statement that opens a transaction in a script
    const char* keyType; ///< the key column's type
};

void PrintTo(const Server& s, std::ostream* os)
{
    *os << s.name;
}

class OpenWorkTest : public apptest::ConnectTest, public testing::WithParamInterface<Server> {
protected:
    void SetUp() override
    {
        if (const std::string missing = testsupport::useTestOdbcConfiguration(); !missing.empty())
            GTEST_FAIL() << missing;
        server_ = testsupport::testServer(GetParam().prefix);
        if (!server_.missing.empty())
            GTEST_FAIL() << server_.missing;
        table_ = "open_work_" + std::to_string(::getpid());
        try {
            execute("DROP TABLE " + table_);
        } catch (const db::Error&) {
            // None was left over.
        }
        execute("CREATE TABLE " + table_ + " (n " + GetParam().keyType + " PRIMARY KEY)");
        start();
        auto& config = GlobalSettings().Config.Servers[GetParam().kind];
        config.Terminator = ";";
        config.UseTerminator = true;
    }

    void TearDown() override
    {
        if (window && window->KindConnection().isConnected())
            window->KindConnection().close();
        try {
            execute("DROP TABLE " + table_);
        } catch (const db::Error&) {
            // A leftover table has a name of its own.
        }
        apptest::ConnectTest::TearDown();
    }

    /// On a connection of the test's own.
    void execute(const std::string& sql) const
    {
        testsupport::executeOnTestServer(GetParam().type, server_, sql);
    }

    /// What the server holds, read on a connection of the test's own.
    std::vector<std::string> committedRows() const
    {
        return testsupport::firstColumnOnTestServer(
            GetParam().type, server_, "SELECT n FROM " + table_ + " ORDER BY n");
    }

    void connectWindow()
    {
        chooseKind(GetParam().kind);
        if (GetParam().kind == 0)
            window->cb_datasources->setCurrentIndex(
                window->cb_datasources->findText(QString::fromStdString(server_.remote)));
        else
            window->e_database->setText(QString::fromStdString(server_.remote));
        dialogs.answerLogin(loginOf(server_));
        window->sb_connect->click();
        ASSERT_TRUE(window->IsConnected) << window->ResultLines().join('\n').toStdString();
        EXPECT_FALSE(transactionShown());
        window->Clearresult1->trigger();
        dialogs.clearCalls();
    }

    /// Runs a script that opens a transaction and inserts n in it.
    void openWork(int n)
    {
        window->SetEditorText(std::string(GetParam().begin) + ";\nINSERT INTO " + table_ + " VALUES ("
            + std::to_string(n) + ")");
        window->sb_execute->click();
        ASSERT_EQ(window->ResultLines().mid(window->ResultLines().size() - 2), QStringList({ "Ok", "Ok" }))
            << window->ResultLines().join('\n').toStdString();
        EXPECT_TRUE(transactionShown()) << "the label shows the open transaction";
        window->Clearresult1->trigger();
        dialogs.clearCalls();
    }

    bool transactionShown() const { return window->l_transaction->isVisibleTo(window.get()); }

    /// The questions asked so far: caption and text of each.
    QStringList questions() const
    {
        QStringList asked;
        for (const testsupport::DialogCall& call : dialogs.calls())
            if (call.kind == "confirm")
                asked << call.caption + ": " + call.text;
        return asked;
    }

    testsupport::TestServer server_;
    std::string table_;
};

TEST_P(OpenWorkTest, DisconnectAsksThenCommitsRollsBackOrStaysConnected)
{
    connectWindow();
    openWork(1);

    // Cancel: still connected, the transaction open, nothing logged.
    dialogs.answerConfirm(Answer::Cancel);
    window->sb_disconnect->click();
    EXPECT_EQ(questions(), QStringList { "Confirm: " + kQuestion });
    EXPECT_TRUE(window->IsConnected);
    EXPECT_TRUE(window->KindConnection().inTransaction());
    EXPECT_TRUE(transactionShown());
    EXPECT_TRUE(window->ResultLines().isEmpty());

    // No: rolled back, "Ok", then "Disconnect".
    dialogs.answerConfirm(Answer::No);
    window->m_disconnect->trigger();
    EXPECT_FALSE(window->IsConnected);
    EXPECT_FALSE(transactionShown());
    EXPECT_EQ(window->ResultLines(), QStringList({ "Ok", "Disconnect" }));
    EXPECT_EQ(committedRows(), std::vector<std::string> {});

    // Yes: committed, "Ok", then "Disconnect".
    connectWindow();
    openWork(2);
    dialogs.answerConfirm(Answer::Yes);
    window->sb_disconnect->click();
    EXPECT_FALSE(window->IsConnected);
    EXPECT_EQ(window->ResultLines(), QStringList({ "Ok", "Disconnect" }));
    EXPECT_EQ(committedRows(), std::vector<std::string> { "2" });

    // No transaction open: nothing more is asked.
    connectWindow();
    window->sb_disconnect->click();
    EXPECT_TRUE(questions().isEmpty());
    EXPECT_EQ(window->ResultLines(), QStringList { "Disconnect" });
    EXPECT_EQ(dialogs.count("errorReport"), 0) << dialogs.texts("errorReport").join('\n').toStdString();
}

TEST_P(OpenWorkTest, ClosingAsksAfterDisconnectAndCancelKeepsTheWindowOpen)
{
    connectWindow();
    openWork(3);

    dialogs.answerConfirm(Answer::Yes);
    dialogs.answerConfirm(Answer::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(questions(), QStringList({ "Confirm: Disconnect ?", "Confirm: " + kQuestion }));
    EXPECT_TRUE(window->IsConnected);
    EXPECT_TRUE(transactionShown());

    // "Disconnect ?" answered No asks nothing more.
    dialogs.clearCalls();
    dialogs.answerConfirm(Answer::No);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(questions(), QStringList { "Confirm: Disconnect ?" });

    dialogs.clearCalls();
    dialogs.answerConfirm(Answer::Yes);
    dialogs.answerConfirm(Answer::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(window->ResultLines(), QStringList { "Ok" })
        << "the commit's outcome; closing logs no Disconnect";
    finish();
    EXPECT_EQ(committedRows(), std::vector<std::string> { "3" });
}

// With unsaved changes to the editor's file as well, "Save changes" comes before the
// transaction's question: a Cancel there keeps the window open with the work still open.
TEST_P(OpenWorkTest, ACancelAtSaveChangesLeavesTheTransactionOpen)
{
    connectWindow();
    openWork(6);
    testsupport::TempDir dir;
    const std::string file = dir.file("work.sql");
    testsupport::writeFile(file, "select 1");
    dialogs.answerOpenFile(QString::fromStdString(file));
    window->sb_openddl->click();
    window->PlusMemo1->setFocus();
    QTest::keyClick(window->PlusMemo1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(window->PlusMemo1, QStringLiteral(" + 1"));
    dialogs.clearCalls();

    dialogs.answerConfirm(Answer::Yes);
    dialogs.answerConfirm(Answer::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(questions(), QStringList({ "Confirm: Disconnect ?", "Confirm: Save changes to work.sql?" }));
    EXPECT_TRUE(window->IsConnected);
    EXPECT_TRUE(window->KindConnection().inTransaction()) << "nothing was ended before the Cancel";
    EXPECT_TRUE(transactionShown());

    dialogs.clearCalls();
    dialogs.answerConfirm(Answer::Yes);
    dialogs.answerConfirm(Answer::No);
    dialogs.answerConfirm(Answer::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(questions(),
        QStringList({ "Confirm: Disconnect ?", "Confirm: Save changes to work.sql?", "Confirm: " + kQuestion }));
    finish();
    EXPECT_EQ(committedRows(), std::vector<std::string> { "6" });
    EXPECT_EQ(testsupport::readFile(file), "select 1") << "No saves nothing";
}

// The label follows the transaction after runs and the transaction items, and sits at the
// right end of the toolbar, after its stretch.
TEST_P(OpenWorkTest, TheLabelShowsWhileATransactionIsOpen)
{
    EXPECT_FALSE(transactionShown()) << "hidden at start";
    auto* bar = qobject_cast<QHBoxLayout*>(window->Panel3->layout());
    ASSERT_NE(bar, nullptr);
    const int at = bar->indexOf(window->l_transaction);
    ASSERT_GT(at, 0);
    EXPECT_GT(bar->itemAt(at - 1)->spacerItem() ? bar->stretch(at - 1) : 0, 0) << "a stretch before it";
    EXPECT_EQ(window->l_transaction->text(), QStringLiteral("Transaction open"));

    connectWindow();
    openWork(4);
    window->SetEditorText("ROLLBACK");
    window->sb_execute->click();
    EXPECT_FALSE(transactionShown());
    EXPECT_EQ(committedRows(), std::vector<std::string> {});

    if (GetParam().kind != 1) {
        // The hidden items act on the native connection.
        window->m_starttransaction->trigger();
        EXPECT_TRUE(transactionShown());
        window->m_rollback->trigger();
        EXPECT_FALSE(transactionShown());
    }
    GlobalSettings().Config.AutoCommit = true;
    window->SetEditorText("INSERT INTO " + table_ + " VALUES (5)");
    window->sb_execute->click();
    EXPECT_FALSE(transactionShown()) << "Autocommit's transaction is committed with its statement";
    EXPECT_EQ(committedRows(), std::vector<std::string> { "5" });
    EXPECT_EQ(dialogs.count("errorReport"), 0) << dialogs.texts("errorReport").join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servers, OpenWorkTest,
    testing::Values(Server { "PostgreSql", 8, "QUARVEL_PG", db::ServerType::PostgreSql, "BEGIN", "INTEGER" },
        Server { "MySql3", 6, "QUARVEL_MYSQL", db::ServerType::MySql, "START TRANSACTION", "INTEGER" },
        Server {
            "Firebird", 9, "QUARVEL_FB", db::ServerType::Firebird, "SET TRANSACTION", "INTEGER NOT NULL" },
        Server { "SqliteDataSource", 0, "QUARVEL_ODBC_SQLITE", db::ServerType::Odbc, "BEGIN", "INTEGER" },
        Server { "MariaDbDataSource", 0, "QUARVEL_ODBC_MYSQL", db::ServerType::Odbc, "BEGIN", "INTEGER" },
        Server { "PostgreSqlConnectionString", 1, "QUARVEL_ODBC_STRING", db::ServerType::Ado, "BEGIN",
            "INTEGER" }),
    [](const testing::TestParamInfo<Server>& info) { return std::string(info.param.name); });

} // namespace
