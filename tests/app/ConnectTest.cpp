// Connecting from the main window to the real servers that scripts/test-servers starts: the
// login, the log lines, the state and caption, disconnecting, and failures on the way.
#include "ConnectFixture.h"
#include "db/Session.h"
#include "exec/TSqlHistory.h"
#include "settings/TGlobal.h"
#include "support/TestConnection.h"
#include "views/RecordNavigator.h"

#include <QToolButton>

namespace {

using apptest::ConnectTest;
using ::testing::HasSubstr;
using settings::GlobalSettings;

/// A server as the window reaches it: the kind, the text that names it and the login.
struct ServerCase {
    const char* name;
    int kind;
    const char* prefix; ///< of the test server's variables
    const char* versionQuery; ///< asks the server for its version text, to see it was reached
    const char* versionStart; ///< how that text starts on the servers of the test machine
};

void PrintTo(const ServerCase& c, std::ostream* os)
{
    *os << c.name;
}

class NativeConnectTest : public ConnectTest, public testing::WithParamInterface<ServerCase> { };

TEST_P(NativeConnectTest, ConnectsLogsTheVersionsAndDisconnects)
{
    const ServerCase& c = GetParam();
    start();
    const testsupport::TestServer server = nameServer(c.kind, c.prefix);
    if (!server.missing.empty())
        return;
    const QString remote = QString::fromStdString(server.remote);
    window->AddResultLine(QStringLiteral("earlier"));
    dialogs.answerLogin(loginOf(server));
    window->sb_connect->click();

    ASSERT_TRUE(window->IsConnected) << window->ResultLines().join('\n').toStdString();
    EXPECT_TRUE(window->SDDatabase1->isConnected());
    EXPECT_TRUE(window->sb_disconnect->isEnabled());
    EXPECT_FALSE(window->cb_typ->isEnabled());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quarvel %1 - %2").arg(window->KindName(), remote));
    ASSERT_EQ(dialogs.calls().size(), 1u) << "only the login";
    EXPECT_EQ(dialogs.calls()[0].caption, connectionName());
    EXPECT_EQ(dialogs.calls()[0].text, "");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    const QStringList lines = window->ResultLines();
    EXPECT_EQ(lines.first(), "earlier");
    expectNativeConnectLines(lines, 1);

    // The connection is the server's: it answers on it.
    const db::Version serverVersion = window->SDDatabase1->serverVersion();
    const std::string version = firstValue(c.versionQuery);
    EXPECT_THAT(version, testing::StartsWith(c.versionStart));
    EXPECT_THAT(
        version, HasSubstr(std::to_string(serverVersion.major) + "." + std::to_string(serverVersion.minor)));

    window->sb_disconnect->click();
    EXPECT_FALSE(window->IsConnected);
    EXPECT_FALSE(window->SDDatabase1->isConnected());
    EXPECT_TRUE(window->sb_connect->isEnabled());
    EXPECT_EQ(window->ResultLines().last(), "Disconnect");
    EXPECT_EQ(window->ResultLines().size(), lines.size() + 1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quarvel %1 - %2").arg(window->KindName(), remote));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // The next login of the run offers the user typed at this one.
    dialogs.answerLogin(loginOf(server));
    window->m_connect->trigger();
    EXPECT_TRUE(window->IsConnected);
    EXPECT_EQ(dialogs.texts("login"), QStringList({ "", QString::fromStdString(server.user) }));
    window->m_disconnect->trigger();
    EXPECT_FALSE(window->IsConnected);
    EXPECT_EQ(dialogs.count("errorReport"), 0);
}

TEST_P(NativeConnectTest, RefusedLoginIsLoggedAndReportedAndLeavesTheWindowDisconnected)
{
    start();
    const testsupport::TestServer server = nameServer(GetParam().kind, GetParam().prefix);
    if (!server.missing.empty())
        return;
    dialogs.answerLogin(platform::Login { QString::fromStdString(server.user), QStringLiteral("wrong") });
    window->sb_connect->click();

    EXPECT_FALSE(window->IsConnected);
    EXPECT_FALSE(window->SDDatabase1->isConnected());
    EXPECT_TRUE(window->sb_connect->isEnabled());
    const QStringList lines = window->ResultLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_NE(lines.first(), "Connect");
    const QString message = window->Memo1->toPlainText().trimmed();
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(dialogs.texts("errorReport"), QStringList({ platform::errorReportText(message) }));
    EXPECT_FALSE(message.contains(QLatin1String("wrong"))) << "the typed password is never shown";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A later login with the right password connects.
    dialogs.answerLogin(loginOf(server));
    window->sb_connect->click();
    EXPECT_TRUE(window->IsConnected);
    EXPECT_EQ(dialogs.texts("login").last(), QString::fromStdString(server.user));
}

INSTANTIATE_TEST_SUITE_P(Servers, NativeConnectTest,
    testing::Values(ServerCase { "PostgreSql", 8, "QUARVEL_PG", "SELECT version()", "PostgreSQL " },
        ServerCase { "MySql3", 6, "QUARVEL_MYSQL", "SELECT VERSION()", "10." },
        ServerCase { "Firebird", 9, "QUARVEL_FB",
            "SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') FROM rdb$database", "3." },
        ServerCase { "InterbaseOnTheFirebirdClient", 4, "QUARVEL_FB",
            "SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') FROM rdb$database", "3." }),
    [](const testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.name); });

// Closing while connected asks "Disconnect ?"; Yes ends the program's connection with the
// window, without a log line.
TEST_F(ConnectTest, ClosingWhileConnectedEndsTheSessionOnTheServer)
{
    start();
    const testsupport::TestServer server = nameServer(8, "QUARVEL_PG");
    if (!server.missing.empty())
        return;
    dialogs.answerLogin(loginOf(server));
    window->sb_connect->click();
    ASSERT_TRUE(window->IsConnected);
    const std::string pid = firstValue("SELECT pg_backend_pid()");
    const QStringList lines = window->ResultLines();

    dialogs.answerConfirm(platform::Answer::Yes);
    ASSERT_TRUE(window->close());
    EXPECT_EQ(window->ResultLines(), lines) << "no Disconnect line";
    finish();

    auto admin = testsupport::connectTestServer(db::ServerType::PostgreSql, server);
    db::Dataset sessions(*admin);
    // The server sees the session end once the client has gone.
    sessions.setSql("SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid);
    std::string left = "1";
    for (int attempt = 0; attempt < 100 && left != "0"; ++attempt) {
        sessions.open();
        left = std::string(sessions.currentCell(0).text);
        sessions.close();
        if (left != "0")
            QTest::qWait(20);
    }
    EXPECT_EQ(left, "0");
}

/// A server that ends a session: how the session names itself and how another session of the
/// same login ends it.
struct EndingCase {
    const char* name;
    int kind;
    const char* prefix;
    db::ServerType type;
    const char* sessionId;
    const char* endPrefix; ///< followed by the session's id
    const char* endSuffix;
    const char* manyRows; ///< a query of more rows than a fetch block
};

void PrintTo(const EndingCase& c, std::ostream* os)
{
    *os << c.name;
}

class EndedSessionTest : public ConnectTest, public testing::WithParamInterface<EndingCase> {
protected:
    /// Connects the window as a user does; the server as the test's own connections reach it.
    testsupport::TestServer connectWindow()
    {
        start();
        const testsupport::TestServer server = nameServer(GetParam().kind, GetParam().prefix);
        if (!server.missing.empty())
            return server;
        dialogs.answerLogin(loginOf(server));
        window->sb_connect->click();
        EXPECT_TRUE(window->IsConnected) << window->ResultLines().join('\n').toStdString();
        return server;
    }

    /// Another session of the same login ends the window's session.
    void endTheSession(const testsupport::TestServer& server, const std::string& id)
    {
        auto admin = testsupport::connectTestServer(GetParam().type, server);
        db::Dataset end(*admin);
        end.setSql(GetParam().endPrefix + id + GetParam().endSuffix);
        end.execSql();
    }

    /// The log after the failure that found the session gone: its message, then one line that
    /// says so; one error report with the message; the window still connected.
    void expectTheLossTold(const QStringList& linesBefore)
    {
        const QStringList lines = window->ResultLines();
        ASSERT_EQ(dialogs.count("errorReport"), 1) << lines.join('\n').toStdString();
        const QString message = dialogs.texts("errorReport")[0];
        ASSERT_GE(lines.size(), linesBefore.size() + 2) << lines.join('\n').toStdString();
        EXPECT_EQ(lines.mid(0, linesBefore.size()), linesBefore);
        const QStringList added = lines.mid(linesBefore.size());
        EXPECT_EQ(added.last(), QString::fromLatin1(db::Connection::kSessionLost));
        EXPECT_EQ(platform::errorReportText(added.mid(0, added.size() - 1).join('\n')), message)
            << lines.join('\n').toStdString();
        EXPECT_EQ(dialogs.count("scriptError"), 0);
        EXPECT_FALSE(added.contains(QStringLiteral("Ok")));
        EXPECT_TRUE(window->IsConnected) << "connected until Disconnect";
        EXPECT_TRUE(window->sb_disconnect->isEnabled());
    }

    /// Disconnect closes the dead session without a failure.
    void expectDisconnectCloses()
    {
        dialogs.clearCalls();
        window->sb_disconnect->click();
        EXPECT_EQ(dialogs.count("errorReport"), 0) << dialogs.texts("errorReport").join('\n').toStdString();
        EXPECT_FALSE(window->IsConnected);
        EXPECT_EQ(window->ResultLines().last(), "Disconnect");
    }
};

// A script that meets a session the server has ended stops at once, whatever "Continue after
// error" says: one error report, the message and one line about the lost connection in the
// log, nothing more run. A later run fails at once, the line not repeated.
TEST_P(EndedSessionTest, AScriptStopsAtTheLostSessionWithOneBoxAndOneLine)
{
    const testsupport::TestServer server = connectWindow();
    if (!server.missing.empty() || !window->IsConnected)
        return;
    const std::string id = firstValue(GetParam().sessionId);
    endTheSession(server, id);
    auto& config = GlobalSettings().Config;
    config.ContAfterErr = true;
    config.Servers[GetParam().kind].Terminator = ";";
    config.Servers[GetParam().kind].UseTerminator = true;
    window->Clearresult1->trigger();

    window->SetEditorText(std::string("SELECT 1") + (GetParam().kind == 9 ? " FROM rdb$database" : "")
        + ";\nSELECT 2;\nSELECT 3;\nSELECT 4");
    window->sb_execute->click();
    expectTheLossTold({});
    EXPECT_EQ(window->History->Count(), 0);

    dialogs.clearCalls();
    const QStringList before = window->ResultLines();
    window->sb_open->click();
    EXPECT_EQ(dialogs.texts("errorReport"),
        QStringList { platform::errorReportText(QString::fromLatin1(db::Connection::kSessionLost)) });
    EXPECT_EQ(window->ResultLines(), before + QStringList { QString::fromLatin1(db::Connection::kSessionLost) });

    expectDisconnectCloses();
}

// The rows of a query are half read when the session ends: the navigator's Last meets it, and
// the log says so after the failure's message; Disconnect then closes the dead session.
TEST_P(EndedSessionTest, AFetchThatFindsTheSessionGoneSaysSoInTheLog)
{
    const testsupport::TestServer server = connectWindow();
    if (!server.missing.empty() || !window->IsConnected)
        return;
    const std::string id = firstValue(GetParam().sessionId);
    window->SetEditorText(GetParam().manyRows);
    window->sb_open->click();
    ASSERT_TRUE(window->SDQuery1->isActive());
    ASSERT_FALSE(window->SDQuery1->allFetched());
    const QStringList before = window->ResultLines();
    endTheSession(server, id);

    window->DBNavigator1->button(views::RecordNavigator::nbLast)->click();
    QTest::qWait(50); // the failure is reported once the navigator is done
    expectTheLossTold(before);
    EXPECT_TRUE(window->SDQuery1->isIncomplete());

    expectDisconnectCloses();
}

// The server ended the session while a transaction was open. The client cannot know it before
// it asks, so Disconnect asks whether to commit: a roll back has nothing left to undo and is
// done; a commit fails, its message and the lost connection logged, since the work is gone.
// Either way Disconnect then closes the dead session, and a new connect works.
TEST_P(EndedSessionTest, DisconnectClosesASessionTheServerEnded)
{
    const EndingCase& c = GetParam();
    start();
    const testsupport::TestServer server = nameServer(c.kind, c.prefix);
    if (!server.missing.empty())
        return;
    for (const platform::Answer answer : { platform::Answer::No, platform::Answer::Yes }) {
        SCOPED_TRACE(answer == platform::Answer::Yes ? "commit" : "roll back");
        dialogs.answerLogin(loginOf(server));
        window->sb_connect->click();
        ASSERT_TRUE(window->IsConnected) << window->ResultLines().join('\n').toStdString();
        window->SDDatabase1->startTransaction();
        const std::string id = firstValue(c.sessionId);
        endTheSession(server, id);
        window->Clearresult1->trigger();
        dialogs.clearCalls();

        dialogs.answerConfirm(answer);
        window->sb_disconnect->click();
        EXPECT_FALSE(window->IsConnected);
        EXPECT_FALSE(window->SDDatabase1->isConnected());
        const QStringList lines = window->ResultLines();
        EXPECT_EQ(lines.last(), "Disconnect");
        if (answer == platform::Answer::No) {
            EXPECT_EQ(dialogs.count("errorReport"), 0) << dialogs.texts("errorReport").join('\n').toStdString();
            EXPECT_EQ(lines, QStringList({ "Ok", "Disconnect" }));
        } else {
            ASSERT_EQ(dialogs.count("errorReport"), 1);
            ASSERT_GE(lines.size(), 3);
            EXPECT_EQ(lines[lines.size() - 2], QString::fromLatin1(db::Connection::kSessionLost));
            EXPECT_FALSE(lines.contains(QStringLiteral("Ok")));
        }
    }
    dialogs.answerLogin(loginOf(server));
    window->sb_connect->click();
    ASSERT_TRUE(window->IsConnected);
}

INSTANTIATE_TEST_SUITE_P(Servers, EndedSessionTest,
    testing::Values(EndingCase { "PostgreSql", 8, "QUARVEL_PG", db::ServerType::PostgreSql,
                        "SELECT pg_backend_pid()", "SELECT pg_terminate_backend(", ", 5000)",
                        "SELECT n, repeat('x', 100) FROM generate_series(1, 3000000) AS s(n)" },
        EndingCase { "MySql3", 6, "QUARVEL_MYSQL", db::ServerType::MySql, "SELECT CONNECTION_ID()", "KILL ", "",
            "SELECT seq, REPEAT('x', 100) FROM seq_1_to_3000000" },
        EndingCase { "Firebird", 9, "QUARVEL_FB", db::ServerType::Firebird,
            "SELECT CURRENT_CONNECTION FROM rdb$database",
            "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ", "",
            "EXECUTE BLOCK RETURNS (n INTEGER) AS BEGIN n = 1; WHILE (n <= 3000000) DO BEGIN SUSPEND; "
            "n = n + 1; END END" }),
    [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

/// A real session whose close fails while the connection stays open, as a client may report
/// when the server refuses to end it; no test server refuses on demand.
class CloseRefusingSession final : public db::Session {
public:
    CloseRefusingSession(std::unique_ptr<db::Session> real, int& refusals)
        : real_(std::move(real))
        , refusals_(refusals)
    {
    }
    void close() override
    {
        if (refusals_ > 0) {
            --refusals_;
            throw db::Error("The server refused to end the session");
        }
        real_->close();
    }
    bool inTransaction() override { return real_->inTransaction(); }
    void startTransaction() override { real_->startTransaction(); }
    void commit() override { real_->commit(); }
    void rollback() override { real_->rollback(); }
    std::unique_ptr<db::Cursor> query(const std::string& sql) override { return real_->query(sql); }
    void execute(const std::string& sql) override { real_->execute(sql); }
    std::string serverVersionText() override { return real_->serverVersionText(); }
    db::Version serverVersion() override { return real_->serverVersion(); }
    db::Version clientVersion() override { return real_->clientVersion(); }
    void cancel() override { real_->cancel(); }

private:
    std::unique_ptr<db::Session> real_;
    int& refusals_;
};

// A close that fails goes to the error report only: no log line, and the window stays
// connected on a connection that still answers; the next Disconnect that works closes it.
TEST_F(ConnectTest, AFailedDisconnectIsReportedOnlyAndTheWindowStaysConnected)
{
    start();
    const testsupport::TestServer server = nameServer(8, "QUARVEL_PG");
    if (!server.missing.empty())
        return;
    int refusals = 1;
    window->SDDatabase1->setSessionOpener([&](db::ServerType type, const db::ConnectParams& params) {
        return std::make_unique<CloseRefusingSession>(db::openSession(type, params), refusals);
    });
    dialogs.answerLogin(loginOf(server));
    window->sb_connect->click();
    ASSERT_TRUE(window->IsConnected);
    const QStringList lines = window->ResultLines();
    const QString caption = window->windowTitle();

    window->sb_disconnect->click();
    EXPECT_EQ(dialogs.texts("errorReport"), QStringList({ "The server refused to end the session." }));
    EXPECT_EQ(window->ResultLines(), lines) << "nothing logged";
    EXPECT_TRUE(window->IsConnected);
    EXPECT_TRUE(window->sb_disconnect->isEnabled());
    EXPECT_FALSE(window->sb_connect->isEnabled());
    EXPECT_FALSE(window->cb_typ->isEnabled());
    EXPECT_EQ(window->windowTitle(), caption);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(firstValue("SELECT 41 + 1"), "42") << "the connection still answers";

    window->m_disconnect->trigger();
    EXPECT_FALSE(window->IsConnected);
    EXPECT_EQ(window->ResultLines().last(), "Disconnect");
    EXPECT_EQ(dialogs.count("errorReport"), 1);
}

} // namespace
