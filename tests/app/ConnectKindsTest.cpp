// The server kinds in the main window and the connect paths that end before a server is
// reached: the kind table, the connection name, the login questions, cancelled logins, missing
// names, the wait cursor, and passwords kept out of the caption and the settings.
#include "MainWindowFixture.h"
#include "app/RandomDatabaseName.h"
#include "app/ServerTextSecrets.h"
#include "db/Connection.h"
#include "platform/ErrorReport.h"
#include "platform/QtDialogs.h"
#include "settings/TGlobal.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <cfloat>
#include <gmock/gmock.h>

namespace {

using apptest::MainWindowTest;
using db::ServerType;

struct KindCase {
    const char* name;
    int kind;
    bool listShown;
    bool editShown;
    bool configShown;
    ServerType serverType; // of SDDatabase1 after choosing the kind from "PostgreSQL"
};

void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

class KindTableTest : public MainWindowTest, public testing::WithParamInterface<KindCase> { };

TEST_P(KindTableTest, ShowsTheControlsAndSetsTheServerTypeOfTheKind)
{
    const KindCase& c = GetParam();
    start();
    chooseKind(8);
    chooseKind(c.kind);
    EXPECT_EQ(window->Kind, c.kind);
    EXPECT_EQ(window->cb_datasources->isVisible(), c.listShown);
    EXPECT_EQ(window->e_database->isVisible(), c.editShown);
    EXPECT_EQ(window->sb_config->isVisible(), c.configShown);
    EXPECT_EQ(window->SDDatabase1->serverType(), c.serverType);
    const bool ado = c.kind == 1;
    EXPECT_EQ(&window->KindConnection(), ado ? window->ADODatabase1 : window->SDDatabase1);
    EXPECT_EQ(window->ADODatabase1->serverType(), ServerType::Ado);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindTableTest,
    testing::Values(KindCase { "ODBC", 0, true, false, true, ServerType::Odbc },
        KindCase { "ADO_LeavesTheNativeTypeAsItWas", 1, false, true, true, ServerType::PostgreSql },
        KindCase { "MsSql", 2, false, true, false, ServerType::SqlServer },
        KindCase { "Oracle", 3, false, true, false, ServerType::Oracle },
        KindCase { "Interbase", 4, false, true, false, ServerType::Interbase },
        KindCase { "DB2", 5, false, true, false, ServerType::Db2 },
        KindCase { "MySql3", 6, false, true, false, ServerType::MySql },
        KindCase { "Sybase", 7, false, true, false, ServerType::Sybase },
        KindCase { "PostgreSql", 8, false, true, false, ServerType::PostgreSql },
        KindCase { "Firebird", 9, false, true, false, ServerType::Firebird }),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, StartsOnOdbcWithTheNativeConnectionNamedByARandomNumber)
{
    start();
    EXPECT_EQ(window->SDDatabase1->serverType(), ServerType::Odbc);
    const QString name = QString::fromStdString(window->SDDatabase1->databaseName());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^(0|[1-9][0-9]{0,5}|1000000)$")).match(name).hasMatch())
        << name.toStdString();
    EXPECT_FALSE(window->SDDatabase1->isConnected());
    EXPECT_FALSE(window->ADODatabase1->isConnected());
    EXPECT_TRUE(window->ADODatabase1->userName().empty());
}

struct NameCase {
    const char* name;
    double fraction;
    const char* text;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class DatabaseNameTest : public testing::TestWithParam<NameCase> { };

TEST_P(DatabaseNameTest, RoundsAMillionTimesTheFractionHalfToEven)
{
    EXPECT_EQ(app::databaseNameFor(GetParam().fraction), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Fractions, DatabaseNameTest,
    testing::Values(NameCase { "Zero", 0.0, "0" }, NameCase { "HalfToZero", 5e-7, "0" },
        NameCase { "OneAndAHalfUp", 1.5e-6, "2" }, NameCase { "TwoAndAHalfDown", 2.5e-6, "2" },
        NameCase { "ThreeAndAHalfUp", 3.5e-6, "4" }, NameCase { "BelowAHalf", 0.5000005, "500000" },
        NameCase { "EvenHalfInTheMiddle", 0.1234565, "123456" },
        NameCase { "LastHalfUpToTheMillion", 0.9999995, "1000000" },
        NameCase { "LargestFraction", 1.0 - DBL_EPSILON / 2, "1000000" }),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(RandomFraction, StaysBelowOne)
{
    for (int i = 0; i < 10000; ++i) {
        const double f = app::randomFraction();
        ASSERT_GE(f, 0.0);
        ASSERT_LT(f, 1.0);
    }
}

struct BlankCase {
    const char* name;
    QString text;
    bool blank;
};

void PrintTo(const BlankCase& c, std::ostream* os)
{
    *os << c.name;
}

class IsBlankTest : public testing::TestWithParam<BlankCase> { };

TEST_P(IsBlankTest, IgnoresBlanksAndControlCharacters)
{
    EXPECT_EQ(Tf_sql::IsBlank(GetParam().text), GetParam().blank);
}

INSTANTIATE_TEST_SUITE_P(Texts, IsBlankTest,
    testing::Values(BlankCase { "Empty", QString(), true },
        BlankCase { "Blanks", QStringLiteral("   "), true },
        BlankCase { "TabsAndBreaks", QStringLiteral("\t\r\n "), true },
        BlankCase { "ControlCharacters", QStringLiteral("\x01\x1f\x7f"), true },
        BlankCase { "NameBetweenBlanks", QStringLiteral("  Sales  "), false },
        BlankCase { "NoBreakSpace", QString(QChar(0x00A0)), false },
        BlankCase { "SingleLetter", QStringLiteral("x"), false }),
    [](const testing::TestParamInfo<BlankCase>& info) { return std::string(info.param.name); });

/// The connect and disconnect paths that need no server.
class ConnectWithoutServerTest : public MainWindowTest {
protected:
    QString connectionName() const { return QString::fromStdString(window->SDDatabase1->databaseName()); }

    void expectDisconnected()
    {
        EXPECT_FALSE(window->IsConnected);
        EXPECT_TRUE(window->sb_connect->isEnabled());
        EXPECT_FALSE(window->sb_disconnect->isEnabled());
        EXPECT_FALSE(window->SDDatabase1->isConnected());
        EXPECT_FALSE(window->ADODatabase1->isConnected());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the cursor is restored";
    }
};

struct MissingCase {
    const char* name;
    int kind;
    const char* text;
};

void PrintTo(const MissingCase& c, std::ostream* os)
{
    *os << c.name;
}

class MissingNameTest : public ConnectWithoutServerTest, public testing::WithParamInterface<MissingCase> { };

TEST_P(MissingNameTest, FailsBeforeTheLogin)
{
    start();
    window->cb_datasources->addItems({ "Sales", "Stock" });
    window->cb_datasources->setCurrentIndex(-1);
    if (GetParam().kind != 0) {
        chooseKind(GetParam().kind);
        window->e_database->setText(QString::fromLatin1(GetParam().text));
    }
    window->sb_connect->click();
    EXPECT_EQ(window->ResultLines(), QStringList({ "Name of remote database missing" }));
    EXPECT_EQ(dialogs.texts("errorReport"), QStringList({ "Name of remote database missing." }));
    EXPECT_EQ(dialogs.calls().front().caption, "Quarvel");
    EXPECT_EQ(dialogs.count("login"), 0);
    expectDisconnected();
}

INSTANTIATE_TEST_SUITE_P(Kinds, MissingNameTest,
    testing::Values(MissingCase { "OdbcNoneSelected", 0, "" }, MissingCase { "PostgreSqlEmpty", 8, "" },
        MissingCase { "FirebirdEmpty", 9, "" }),
    [](const testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

TEST_F(ConnectWithoutServerTest, CancelledNativeLoginFailsNamingTheConnection)
{
    start();
    chooseKind(6);
    window->e_database->setText(QStringLiteral("127.0.0.1:1:nothing"));
    dialogs.answerLogin(std::nullopt);
    dialogs.answerLogin(std::nullopt);
    window->sb_connect->click();
    window->m_connect->trigger();

    const QString message = QStringLiteral("Cannot connect to database '%1'").arg(connectionName());
    EXPECT_EQ(window->ResultLines(), QStringList({ message, message }));
    EXPECT_EQ(dialogs.texts("errorReport"), QStringList({ message + ".", message + "." }));
    ASSERT_EQ(dialogs.count("login"), 2);
    for (const auto& call : dialogs.calls()) {
        if (call.kind != "login")
            continue;
        EXPECT_EQ(call.caption, connectionName()) << "the line after \"Database:\"";
        EXPECT_EQ(call.text, "") << "no user name typed yet in this run";
    }
    expectDisconnected();
}

TEST_F(ConnectWithoutServerTest, CancelledAdoLoginDoesNothing)
{
    start();
    chooseKind(1);
    window->e_database->setText(QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=db1"));
    const QString caption = window->windowTitle();
    dialogs.answerLogin(std::nullopt);
    window->sb_connect->click();

    ASSERT_EQ(dialogs.calls().size(), 1u) << "only the login is asked";
    EXPECT_EQ(dialogs.calls()[0].kind, "login");
    EXPECT_EQ(dialogs.calls()[0].caption, "") << "no database name";
    EXPECT_EQ(dialogs.calls()[0].text, "") << "no user yet";
    EXPECT_TRUE(window->ResultLines().isEmpty());
    EXPECT_EQ(window->windowTitle(), caption);
    expectDisconnected();
}

TEST_F(ConnectWithoutServerTest, SecondAdoLoginOffersTheUserConfirmedAtTheFirst)
{
    start();
    chooseKind(1);
    window->e_database->setText(QStringLiteral("DRIVER={Quarvel Test No Such Driver}"));
    dialogs.answerLogin(platform::Login { QStringLiteral("scott"), QStringLiteral("tiger") });
    dialogs.answerLogin(std::nullopt);
    window->sb_connect->click();

    ASSERT_EQ(window->ResultLines().size(), 1) << "the failure's message";
    const QString message = window->ResultLines()[0];
    EXPECT_FALSE(message.isEmpty());
    EXPECT_FALSE(message.contains(QLatin1String("tiger")));
    EXPECT_EQ(dialogs.texts("errorReport"), QStringList({ platform::errorReportText(message) }));
    expectDisconnected();

    window->sb_connect->click();
    EXPECT_EQ(dialogs.texts("login"), QStringList({ "", "scott" }));
    EXPECT_EQ(window->ResultLines().size(), 1) << "the cancelled second login writes nothing";
}

/// The real login dialog on the scripted seam: login goes to the Qt dialogs, every other
/// question to the script.
class RealLoginDialogs final : public platform::Dialogs {
public:
    explicit RealLoginDialogs(testsupport::ScriptedDialogs& script)
        : script_(script)
    {
    }
    platform::Answer confirm(QWidget* p, const QString& c, const QString& t) override
    {
        return script_.confirm(p, c, t);
    }
    void warning(QWidget* p, const QString& t) override { script_.warning(p, t); }
    void errorReport(QWidget* p, const QString& c, const QString& t) override
    {
        script_.errorReport(p, c, t);
    }
    void scriptError(QWidget* p, const QString& t) override { script_.scriptError(p, t); }
    std::optional<platform::Login> login(QWidget* p, const QString& d, const QString& u) override
    {
        return qt_.login(p, d, u);
    }
    std::optional<QString> openFile(QWidget* p, const platform::FileOpenRequest& r) override
    {
        return script_.openFile(p, r);
    }
    std::optional<QString> saveFile(QWidget* p, const platform::FileRequest& r) override
    {
        return script_.saveFile(p, r);
    }
    std::optional<QFont> chooseFont(QWidget* p, const QFont& f) override { return script_.chooseFont(p, f); }
    int exec(QDialog& d) override { return script_.exec(d); }
    void openExternal(const QUrl& u) override { script_.openExternal(u); }

private:
    testsupport::ScriptedDialogs& script_;
    platform::QtDialogs qt_;
};

/// Acts on the login dialog once it is up, then closes it with OK or Cancel.
void whenLoginShows(const std::function<bool(QDialog&)>& act)
{
    QTimer::singleShot(10, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "LoginDialog") {
            whenLoginShows(act);
            return;
        }
        const bool ok = act(*dialog);
        dialog->findChild<QPushButton*>(ok ? "OK" : "Cancel")->click();
    });
}

TEST_F(ConnectWithoutServerTest, SecondAdoLoginPutsTheFocusInThePassword)
{
    module_.emplace(file.store());
    RealLoginDialogs real(dialogs);
    window = std::make_unique<Tf_sql>(real);
    window->show();
    chooseKind(1);
    window->e_database->setText(QStringLiteral("DRIVER={Quarvel Test No Such Driver}"));

    bool firstSeen = false;
    whenLoginShows([&](QDialog& login) {
        firstSeen = true;
        EXPECT_EQ(login.windowTitle(), "Database Login");
        EXPECT_EQ(login.findChild<QLabel*>("DatabaseName")->text(), "");
        EXPECT_EQ(login.focusWidget(), login.findChild<QLineEdit*>("UserName"));
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor)
            << "the user is asked, not kept waiting";
        login.findChild<QLineEdit*>("UserName")->setText(QStringLiteral("scott"));
        login.findChild<QLineEdit*>("Password")->setText(QStringLiteral("tiger"));
        return true;
    });
    window->sb_connect->click();
    ASSERT_TRUE(firstSeen);
    EXPECT_EQ(dialogs.count("errorReport"), 1) << "no such driver";

    bool secondSeen = false;
    whenLoginShows([&](QDialog& login) {
        secondSeen = true;
        EXPECT_EQ(login.findChild<QLineEdit*>("UserName")->text(), "scott");
        EXPECT_EQ(login.findChild<QLineEdit*>("Password")->text(), "") << "the password is asked again";
        EXPECT_EQ(login.focusWidget(), login.findChild<QLineEdit*>("Password"));
        return false;
    });
    window->sb_connect->click();
    ASSERT_TRUE(secondSeen);
    EXPECT_EQ(dialogs.count("errorReport"), 1);
    EXPECT_EQ(window->ResultLines().size(), 1);
    expectDisconnected();
    window.reset();
}

// The wait cursor shows from the start of a connect, pending messages are handled right after
// it is set and again after it is restored, and the error box comes with the cursor restored.
TEST_F(ConnectWithoutServerTest, WaitCursorAndMessagePointsFrameTheConnect)
{
    start();
    chooseKind(8);
    window->e_database->setText(QStringLiteral("127.0.0.1:1:nothing"));
    bool postedBefore = false;
    bool postedDuring = false;
    std::vector<std::string> seen;
    dialogs.onEveryCall([&](const testsupport::DialogCall& call) {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        const bool waiting = cursor && cursor->shape() == Qt::WaitCursor;
        if (call.kind == "login") {
            EXPECT_TRUE(waiting);
            EXPECT_TRUE(postedBefore) << "messages are handled once the cursor shows";
            QTimer::singleShot(0, window.get(), [&] { postedDuring = true; });
        } else if (call.kind == "errorReport") {
            EXPECT_EQ(cursor, nullptr);
            EXPECT_TRUE(postedDuring) << "messages are handled after the cursor is restored";
        }
        seen.push_back(call.kind);
    });
    dialogs.answerLogin(std::nullopt);
    QTimer::singleShot(0, window.get(), [&] { postedBefore = true; });
    window->sb_connect->click();
    EXPECT_EQ(seen, (std::vector<std::string> { "login", "errorReport" }));
    expectDisconnected();
}

// Connect lets window messages through at its start and end. A second click on Connect and a
// close that were queued by then do not run inside it: there is one login and one failure, and
// the window stays; once the Connect is over, a close closes it.
TEST_F(ConnectWithoutServerTest, AQueuedSecondConnectOrCloseDoesNotRunInsideAConnect)
{
    start();
    chooseKind(8);
    window->e_database->setText(QStringLiteral("127.0.0.1:1:nothing"));
    dialogs.answerLogin(std::nullopt);
    bool closed = true;
    QTimer::singleShot(0, window.get(), [&] {
        window->sb_connect->click();
        window->m_connect->trigger();
        closed = window->close();
    });
    window->sb_connect->click();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(dialogs.count("login"), 1);
    EXPECT_EQ(dialogs.count("errorReport"), 1);
    EXPECT_EQ(window->ResultLines(),
        QStringList({ window->SDDatabase1->cannotConnect(window->SDDatabase1->databaseName()).c_str() }));
    expectDisconnected();
    EXPECT_TRUE(window->close());
}

struct SecretCase {
    const char* name;
    app::SecretForm form;
    std::string text;
    std::string masked;
    std::string stored;
    bool withheld = false; ///< nothing of the text is stored
};

void PrintTo(const SecretCase& c, std::ostream* os)
{
    *os << c.name;
}

class ServerTextSecretTest : public testing::TestWithParam<SecretCase> { };

TEST_P(ServerTextSecretTest, MasksThePasswordAndLeavesItOutOfTheStoredText)
{
    EXPECT_EQ(app::maskedServerText(GetParam().form, GetParam().text), GetParam().masked);
    const app::StorableText stored = app::storableServerText(GetParam().form, GetParam().text);
    EXPECT_EQ(stored.text, GetParam().stored);
    EXPECT_EQ(stored.withheld, GetParam().withheld);
}

using app::SecretForm;

INSTANTIATE_TEST_SUITE_P(Texts, ServerTextSecretTest,
    testing::Values(SecretCase { "OdbcPwdLast", SecretForm::OdbcAttributes, "DSN=x;UID=me;PWD=secret",
                        "DSN=x;UID=me;PWD=***", "DSN=x;UID=me" },
        SecretCase { "OdbcPasswordFirst", SecretForm::OdbcAttributes, "Password=abc;DSN=x",
            "Password=***;DSN=x", "DSN=x" },
        SecretCase { "OdbcAnyCaseAndBlanks", SecretForm::OdbcAttributes, "DSN=x; pWd = s3 ;UID=me",
            "DSN=x; pWd =***;UID=me", "DSN=x;UID=me" },
        SecretCase { "OdbcBracedWithSemicolonAndBrace", SecretForm::OdbcAttributes,
            "DRIVER={PostgreSQL Unicode};PWD={a;b}}c};UID=me", "DRIVER={PostgreSQL Unicode};PWD=***;UID=me",
            "DRIVER={PostgreSQL Unicode};UID=me" },
        SecretCase { "OdbcUnclosedBraceHidesTheRest", SecretForm::OdbcAttributes, "DSN=x;PWD={open;UID=me",
            "DSN=x;PWD=***", "DSN=x" },
        SecretCase {
            "OdbcTwoPasswords", SecretForm::OdbcAttributes, "PWD=1;Password=2", "PWD=***;Password=***", "" },
        SecretCase {
            "OdbcEmptyPassword", SecretForm::OdbcAttributes, "DSN=x;PWD=", "DSN=x;PWD=***", "DSN=x" },
        SecretCase { "OdbcLookalikesKept", SecretForm::OdbcAttributes,
            "DSN=pwd;PWDX=1;UID=PWD=", "DSN=pwd;PWDX=1;UID=PWD=", "DSN=pwd;PWDX=1;UID=PWD=" },
        SecretCase { "OdbcPwdInsideABracedValueKept", SecretForm::OdbcAttributes, "DSN={a;PWD=b}",
            "DSN={a;PWD=b}", "DSN={a;PWD=b}" },
        SecretCase { "ServerNameKept", SecretForm::OdbcAttributes, "db1\\SQLEXPRESS:sales",
            "db1\\SQLEXPRESS:sales", "db1\\SQLEXPRESS:sales" },
        SecretCase { "LibpqKeyword", SecretForm::Libpq, "host=db1 password=secret dbname=x",
            "host=db1 password=*** dbname=x", "host=db1 dbname=x" },
        SecretCase { "LibpqQuotedWithEscapes", SecretForm::Libpq, "password = 'a b\\' c' dbname=x",
            "password = *** dbname=x", "dbname=x" },
        SecretCase { "LibpqUnclosedQuoteHidesTheRest", SecretForm::Libpq, "dbname=x password='a dbname=y",
            "dbname=x password=***", "", true },
        SecretCase { "UriUserPassword", SecretForm::Libpq, "postgresql://me:secret@db1/sales?sslmode=require",
            "postgresql://me:***@db1/sales?sslmode=require", "postgresql://me@db1/sales?sslmode=require" },
        SecretCase { "UriParameter", SecretForm::Libpq, "postgres://db1/sales?password=x&sslmode=require",
            "postgres://db1/sales?password=***&sslmode=require", "postgres://db1/sales?sslmode=require" },
        SecretCase { "UriOnlyParameter", SecretForm::Libpq, "postgresql://db1/sales?password=x",
            "postgresql://db1/sales?password=***", "postgresql://db1/sales" },
        SecretCase { "LibpqKeywordGluedToAQuotedPassword", SecretForm::Libpq,
            "password='s e'user=me dbname=x", "password=*** user=me dbname=x", "user=me dbname=x" },
        SecretCase { "UriQuestionMarkInThePassword", SecretForm::Libpq,
            "postgresql://me:pa?ss@db1/sales?password=x", "postgresql://me:***@db1/sales?password=***",
            "postgresql://me@db1/sales" },
        SecretCase { "UriUserWithoutPassword", SecretForm::Libpq, "postgresql://me@db1:5433/sales",
            "postgresql://me@db1:5433/sales", "postgresql://me@db1:5433/sales" },
        SecretCase { "ShortFormKept", SecretForm::Libpq, "127.0.0.1:5433:sales", "127.0.0.1:5433:sales",
            "127.0.0.1:5433:sales" },
        SecretCase { "UriEncodedKeyword", SecretForm::Libpq,
            "postgresql://me@db1/sales?pass%77ord=PW&sslmode=disable",
            "postgresql://me@db1/sales?pass%77ord=***&sslmode=disable",
            "postgresql://me@db1/sales?sslmode=disable" },
        SecretCase { "UriEncodedFirstLetter", SecretForm::Libpq, "postgresql://db1/sales?%70assword=PW",
            "postgresql://db1/sales?%70assword=***", "postgresql://db1/sales" },
        SecretCase { "UriEncodedPassword", SecretForm::Libpq, "postgresql://me:p%40ss@db1/sales",
            "postgresql://me:***@db1/sales", "postgresql://me@db1/sales" },
        SecretCase { "LibpqEscapedBlankBeforeTheLastPassword", SecretForm::Libpq, "host=a\\  password=x",
            "host=a\\  password=***", "host=a\\ " },
        SecretCase { "SslKeyPassPhrase", SecretForm::Libpq, "host=db1 sslpassword=PW sslkey=k",
            "host=db1 sslpassword=*** sslkey=k", "host=db1 sslkey=k" },
        // The '/' in the password kept libpq from reading "me@work" as the end of a user part.
        SecretCase { "UriSlashInAPasswordWithoutAPath", SecretForm::Libpq,
            "postgresql://127.0.0.1:5432?dbname=quarvel&password=pa/"
            "ss&sslmode=require&application_name=me@work",
            "postgresql://"
            "127.0.0.1:5432?dbname=quarvel&password=***&sslmode=require&application_name=me@work",
            "postgresql://127.0.0.1:5432/?dbname=quarvel&sslmode=require&application_name=me@work" },
        // Texts libpq refuses: what looks meant as a password is masked, and nothing is stored.
        SecretCase { "UriBadPercentInThePassword", SecretForm::Libpq, "postgresql://me:PW%zz@db1/sales",
            "postgresql://me:***@db1/sales", "", true },
        SecretCase { "UpperCaseScheme", SecretForm::Libpq, "POSTGRESQL://me:PW@db1/sales?sslmode=disable",
            "POSTGRESQL://me:***@db1/sales?sslmode=disable", "", true },
        SecretCase { "PasswordWithABlank", SecretForm::Libpq, "host=db1 password=ab PW dbname=x",
            "host=db1 password=***", "", true },
        SecretCase { "EncodedKeywordInPairs", SecretForm::Libpq, "host=db1 Pass%77ord=PW",
            "host=db1 Pass%77ord=***", "", true },
        SecretCase { "RefusedWithoutAPasswordKept", SecretForm::Libpq, "host=db1 colour=blue",
            "host=db1 colour=blue", "host=db1 colour=blue" },
        SecretCase { "NoSecretsInAServerAddress", SecretForm::None, "PWD=x", "PWD=x", "PWD=x" }),
    [](const testing::TestParamInfo<SecretCase>& info) { return std::string(info.param.name); });

struct MessageCase {
    const char* name;
    app::SecretForm form;
    std::string text; ///< the server text
    std::string password; ///< typed at the login
    std::string message;
    std::string shown;
};

void PrintTo(const MessageCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConnectSecretsTest : public testing::TestWithParam<MessageCase> { };

TEST_P(ConnectSecretsTest, AMessageShowsEveryPasswordOfTheConnectMasked)
{
    app::ConnectSecrets secrets;
    secrets.addServerText(GetParam().form, GetParam().text);
    secrets.addPassword(GetParam().password);
    EXPECT_EQ(secrets.masked(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Messages, ConnectSecretsTest,
    testing::Values(MessageCase { "LoginPassword", SecretForm::None, "db1:shop", "s3cr",
                        "Access denied: s3cr, s3cr!", "Access denied: ***, ***!" },
        MessageCase { "LoginPasswordBracedForTheDriver", SecretForm::OdbcAttributes, "DSN=x", "a}b",
            "bad string DSN=x;PWD={a}}b}", "bad string DSN=x;PWD=***" },
        MessageCase { "OdbcBracedPassword", SecretForm::OdbcAttributes, "DSN=x;PWD={a;b}", "",
            "login failed for a;b in {a;b}", "login failed for *** in ***" },
        MessageCase { "LibpqDecodedPassword", SecretForm::Libpq, "postgresql://me:p%40ss@db1", "",
            "p@ss or p%40ss", "*** or ***" },
        MessageCase { "LibpqBadPercentToken", SecretForm::Libpq, "postgresql://me:PW%zz@db1/sales", "",
            "invalid percent-encoded token: \"PW%zz\"", "invalid percent-encoded token: \"***\"" },
        MessageCase { "LibpqUpperCaseScheme", SecretForm::Libpq,
            "POSTGRESQL://me:PW@db1/sales?sslmode=disable", "",
            "invalid connection option \"POSTGRESQL://me:PW@db1/sales?sslmode\"",
            "invalid connection option \"POSTGRESQL://me:***@db1/sales?sslmode\"" },
        // A word of a password typed with a blank is masked where it stands alone, not inside
        // other words.
        MessageCase { "LibpqWordOfAPasswordWithABlank", SecretForm::Libpq, "host=db1 password=ab PW dbname=x",
            "", "missing \"=\" after \"PW\" in connection info string; PWD",
            "missing \"=\" after \"***\" in connection info string; PWD" }),
    [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, PasswordInAConnectionStringStaysOutOfCaptionAndSettings)
{
    const QString typed = QStringLiteral("DRIVER={PostgreSQL Unicode};UID=me;PWD={s3;cret};DATABASE=sales");
    const QString kept = QStringLiteral("DRIVER={PostgreSQL Unicode};UID=me;DATABASE=sales");
    start();
    chooseKind(1);
    window->e_database->setText(typed);
    window->SetConnectedState(true);
    EXPECT_EQ(
        window->windowTitle(), "Quarvel ADO - DRIVER={PostgreSQL Unicode};UID=me;PWD=***;DATABASE=sales");
    window->SetConnectedState(false);

    // Within the run the text comes back as typed; the settings hold it without the password.
    chooseKind(8);
    EXPECT_EQ(settings::GlobalSettings().ConnectionStrings[1], kept.toStdString());
    chooseKind(1);
    EXPECT_EQ(window->e_database->text(), typed);
    EXPECT_FALSE(window->windowTitle().contains(QLatin1String("s3")));
    EXPECT_EQ(window->DatabaseText(), typed) << "the connect of this run still uses it";

    // Ended on the ADO kind: the text goes to the settings at the window's end, also without it.
    finish();
    EXPECT_EQ(file.stored("ADO/connectionstring"), kept.toStdString());
    start();
    chooseKind(1);
    EXPECT_EQ(window->e_database->text(), kept);
}

TEST_F(MainWindowTest, ServerTextWithoutAPasswordIsStoredAsTyped)
{
    start();
    chooseKind(1);
    window->e_database->setText(QStringLiteral("DSN=Sales;UID=me"));
    chooseKind(8);
    window->e_database->setText(QStringLiteral("host=db1 password=pg dbname=x"));
    chooseKind(6);
    window->e_database->setText(QStringLiteral("db1:shop"));
    finish();
    EXPECT_EQ(file.stored("ADO/connectionstring"), "DSN=Sales;UID=me");
    EXPECT_EQ(file.stored("PostgreSQL/connectionstring"), "host=db1 dbname=x");
    EXPECT_EQ(file.stored("MySQL 3/connectionstring"), "db1:shop");
}

} // namespace

namespace {

struct AbsentServerCase {
    const char* name;
    int kind;
    const char* text;
    const char* says; ///< a part of the message
};

void PrintTo(const AbsentServerCase& c, std::ostream* os)
{
    *os << c.name;
}

class AbsentServerTest : public ConnectWithoutServerTest,
                         public testing::WithParamInterface<AbsentServerCase> { };

// The kinds that no server serves here (MS SQL and Sybase through FreeTDS on a closed port,
// Oracle and DB2 without their client) fail as a user sees it: after the login, with a message
// that says why, logged and reported.
TEST_P(AbsentServerTest, FailsAfterTheLoginWithTheReason)
{
    const AbsentServerCase& c = GetParam();
    start();
    chooseKind(c.kind);
    window->e_database->setText(QString::fromLatin1(c.text));
    dialogs.answerLogin(platform::Login { QStringLiteral("sa"), QStringLiteral("secret") });
    window->sb_connect->click();
    const QString message = window->Memo1->toPlainText().trimmed();
    EXPECT_THAT(message.toStdString(), testing::HasSubstr(c.says));
    EXPECT_EQ(dialogs.texts("errorReport"), QStringList({ platform::errorReportText(message) }));
    EXPECT_EQ(dialogs.count("login"), 1);
    expectDisconnected();
}

INSTANTIATE_TEST_SUITE_P(Kinds, AbsentServerTest,
    testing::Values(AbsentServerCase { "MsSqlClosedPort", 2, "127.0.0.1,1:master", "Unable to connect" },
        AbsentServerCase { "SybaseClosedPort", 7, "127.0.0.1,1", "Unable to connect" },
        AbsentServerCase {
            "OracleWithoutItsDriver", 3, "//127.0.0.1:1/XE", "No Oracle ODBC driver is installed" },
        AbsentServerCase { "Db2WithoutItsLibrary", 5, "SAMPLE", "libdb2.so.1" }),
    [](const testing::TestParamInfo<AbsentServerCase>& info) { return std::string(info.param.name); });

} // namespace
