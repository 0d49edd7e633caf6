// Connecting through ODBC from the main window: the data sources that the test servers'
// hook registers (SQLite, PostgreSQL through psqlODBC, MariaDB through its ODBC driver) under
// "ODBC", and connection strings under "ADO", with the connection-string dialog.
#include "ConnectFixture.h"
#include "odbc/ConnectionStringDialog.h"
#include "settings/TGlobal.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class OdbcConnectTest : public apptest::ConnectTest {
protected:
    void SetUp() override
    {
        const std::string missing = testsupport::useTestOdbcConfiguration();
        if (!missing.empty())
            GTEST_FAIL() << missing;
    }

    /// The settings file as bytes, to look for what must never be there.
    std::string settingsBytes() const { return testsupport::readFile(file.path().toStdString()); }
};

struct DataSourceCase {
    const char* name;
    const char* prefix;
    const char* versionQuery;
    const char* versionStart;
};

void PrintTo(const DataSourceCase& c, std::ostream* os)
{
    *os << c.name;
}

class OdbcDataSourceTest : public OdbcConnectTest, public testing::WithParamInterface<DataSourceCase> { };

TEST_P(OdbcDataSourceTest, ConnectsToTheSelectedDataSourceAndDisconnects)
{
    const DataSourceCase& c = GetParam();
    const testsupport::TestServer server = testsupport::testServer(c.prefix);
    if (!server.missing.empty())
        GTEST_FAIL() << server.missing;
    start();
    QStringList names;
    for (int i = 0; i < window->cb_datasources->count(); ++i)
        names << window->cb_datasources->itemText(i);
    QStringList sorted = names;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, sorted) << "the list is kept sorted";
    EXPECT_EQ(window->cb_datasources->currentIndex(), -1) << "none selected at start";
    const int index = window->cb_datasources->findText(QString::fromStdString(server.remote));
    ASSERT_GE(index, 0) << names.join(", ").toStdString();
    window->cb_datasources->setCurrentIndex(index);

    dialogs.answerLogin(loginOf(server));
    window->sb_connect->click();
    ASSERT_TRUE(window->IsConnected) << window->ResultLines().join('\n').toStdString();
    EXPECT_EQ(window->windowTitle(),
        QStringLiteral("Quarvel ODBC - %1").arg(QString::fromStdString(server.remote)));
    EXPECT_EQ(dialogs.texts("login"), QStringList({ "" }));
    expectNativeConnectLines(window->ResultLines());
    EXPECT_THAT(firstValue(c.versionQuery), testing::StartsWith(c.versionStart));

    window->sb_disconnect->click();
    EXPECT_FALSE(window->IsConnected);
    EXPECT_EQ(window->ResultLines().last(), "Disconnect");
    EXPECT_EQ(dialogs.count("errorReport"), 0);
}

INSTANTIATE_TEST_SUITE_P(DataSources, OdbcDataSourceTest,
    testing::Values(DataSourceCase { "Sqlite", "QUARVEL_ODBC_SQLITE", "SELECT sqlite_version()", "3." },
        DataSourceCase { "PostgreSql", "QUARVEL_ODBC_PG", "SELECT version()", "PostgreSQL " },
        DataSourceCase { "MariaDb", "QUARVEL_ODBC_MYSQL", "SELECT VERSION()", "10." }),
    [](const testing::TestParamInfo<DataSourceCase>& info) { return std::string(info.param.name); });

TEST_F(OdbcConnectTest, AdoConnectWritesOnlyConnectAndAnEmptyLine)
{
    start();
    const testsupport::TestServer server = nameServer(1, "QUARVEL_ODBC_STRING");
    if (!server.missing.empty())
        return;
    window->AddResultLine(QStringLiteral("earlier"));
    dialogs.answerLogin(loginOf(server));
    window->sb_connect->click();
    ASSERT_TRUE(window->IsConnected) << window->ResultLines().join('\n').toStdString();
    EXPECT_TRUE(window->ADODatabase1->isConnected());
    EXPECT_FALSE(window->SDDatabase1->isConnected());
    EXPECT_EQ(window->ResultLines(), QStringList({ "earlier", "Connect", "" }));
    EXPECT_EQ(dialogs.calls()[0].caption, "") << "the ADO login names no database";
    EXPECT_EQ(firstValue("SELECT current_user"), server.user);

    window->sb_disconnect->click();
    EXPECT_FALSE(window->IsConnected);
    EXPECT_FALSE(window->ADODatabase1->isConnected());
    EXPECT_EQ(window->ResultLines(), QStringList({ "earlier", "Connect", "", "Disconnect" }));

    dialogs.answerLogin(loginOf(server));
    window->sb_connect->click();
    EXPECT_TRUE(window->IsConnected);
    EXPECT_EQ(dialogs.texts("login"), QStringList({ "", QString::fromStdString(server.user) }))
        << "the second login offers the confirmed user";
    window->sb_disconnect->click();

    finish();
    EXPECT_THAT(settingsBytes(), Not(HasSubstr(server.password))) << "the typed password is never stored";
    EXPECT_EQ(file.stored("ADO/connectionstring"), server.remote);
}

TEST_F(OdbcConnectTest, PasswordInTheConnectionStringServesTheRunOnly)
{
    start();
    const testsupport::TestServer server = nameServer(1, "QUARVEL_ODBC_STRING");
    if (!server.missing.empty())
        return;
    const QString withPassword = QString::fromStdString(server.remote + ";PWD={" + server.password + "}");
    window->e_database->setText(withPassword);
    dialogs.answerLogin(platform::Login { QString::fromStdString(server.user), QString() });
    window->sb_connect->click();
    ASSERT_TRUE(window->IsConnected) << window->ResultLines().join('\n').toStdString();
    EXPECT_EQ(window->windowTitle(),
        QStringLiteral("Quarvel ADO - %1;PWD=***").arg(QString::fromStdString(server.remote)));
    EXPECT_THAT(window->ResultLines().join('\n').toStdString(), Not(HasSubstr(server.password)));
    window->sb_disconnect->click();
    EXPECT_THAT(window->windowTitle().toStdString(), Not(HasSubstr(server.password)));

    finish();
    EXPECT_THAT(settingsBytes(), Not(HasSubstr(server.password)));
    EXPECT_EQ(file.stored("ADO/connectionstring"), server.remote);

    // The next run has the string without it, so the login's password is needed again.
    start();
    chooseKind(1);
    EXPECT_EQ(window->e_database->text().toStdString(), server.remote);
    dialogs.answerLogin(platform::Login { QString::fromStdString(server.user), QString() });
    window->sb_connect->click();
    EXPECT_FALSE(window->IsConnected);
    EXPECT_EQ(dialogs.count("errorReport"), 1);
}

/// The connection-string dialog as the user leaves it: OK or Cancel, after a look at it.
int answerConnectionStringDialog(QDialog& dialog, bool ok, std::string& shown)
{
    auto* editor = dynamic_cast<odbc::ConnectionStringDialog*>(&dialog);
    EXPECT_NE(editor, nullptr);
    if (!editor)
        return QDialog::Rejected;
    shown = editor->connectionString();
    return ok ? QDialog::Accepted : QDialog::Rejected;
}

TEST_F(OdbcConnectTest, ConnectionStringDialogEditsTheTextAndItsDriverServesTheRun)
{
    start();
    const testsupport::TestServer server = nameServer(1, "QUARVEL_ODBC_STRING");
    if (!server.missing.empty())
        return;
    const QString typed = window->e_database->text();

    // Cancel leaves the text as it was.
    std::string shown;
    dialogs.onExec([&](QDialog& dialog) { return answerConnectionStringDialog(dialog, false, shown); });
    window->sb_config->click();
    EXPECT_EQ(window->e_database->text(), typed);
    EXPECT_EQ(dialogs.calls().back().text, "OdbcConnectionString");

    // OK takes the dialog's string; the driver chosen there stays with the run.
    dialogs.onExec([&](QDialog& dialog) {
        EXPECT_TRUE(dialog.findChild<QRadioButton*>("rb_driver")->isChecked());
        EXPECT_EQ(dialog.findChild<QComboBox*>("cb_driver")->currentText(), "PostgreSQL Unicode");
        return answerConnectionStringDialog(dialog, true, shown);
    });
    window->sb_config->click();
    EXPECT_EQ(window->e_database->text().toStdString(), shown);
    EXPECT_THAT(shown, HasSubstr("DRIVER={PostgreSQL Unicode}"));

    // A string without its driver still reaches the server in this run.
    QString withoutDriver = window->e_database->text();
    withoutDriver.remove(QStringLiteral("DRIVER={PostgreSQL Unicode};"));
    ASSERT_FALSE(withoutDriver.contains(QLatin1String("DRIVER")));
    window->e_database->setText(withoutDriver);
    dialogs.answerLogin(loginOf(server));
    window->sb_connect->click();
    ASSERT_TRUE(window->IsConnected) << window->ResultLines().join('\n').toStdString();
    window->sb_disconnect->click();

    // The driver is not kept in the settings: the next run does not know it.
    restart();
    chooseKind(1);
    EXPECT_EQ(window->e_database->text(), withoutDriver);
    dialogs.answerLogin(loginOf(server));
    window->sb_connect->click();
    EXPECT_FALSE(window->IsConnected);
    EXPECT_EQ(dialogs.count("errorReport"), 1);
}

} // namespace
