// Passwords never show: after connects with a password on every path (the login dialog of each
// native kind, an ODBC data source, the connection-string kind with the login and with PWD in
// the string, PostgreSQL texts with the password in any form libpq reads, and connects that
// fail, some with messages that quote the text), a query and a failing command, the disconnect
// and the exit, the password is in none of the settings file, the results log, the caption, the
// error reports and the process's standard output and error. The settings file is its owner's
// alone.
#include "app/ConnectFixture.h"
#include "support/TempDir.h"
#include "support/TestServers.h"
#include "views/SqlEditor.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstdio>
#include <fcntl.h>
#include <libpq-fe.h>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// Sends the process's standard output and error into a file while it lives.
class CapturedOutput {
public:
    CapturedOutput()
        : path_(dir_.file("output.txt"))
    {
        std::fflush(stdout);
        std::fflush(stderr);
        savedOut_ = ::dup(1);
        savedErr_ = ::dup(2);
        const int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, 1);
        ::dup2(file, 2);
        ::close(file);
    }
    ~CapturedOutput() { stop(); }
    /// Restores both and returns what was written meanwhile.
    std::string stop()
    {
        if (savedOut_ >= 0) {
            std::fflush(stdout);
            std::fflush(stderr);
            ::dup2(savedOut_, 1);
            ::dup2(savedErr_, 2);
            ::close(savedOut_);
            ::close(savedErr_);
            savedOut_ = savedErr_ = -1;
        }
        return testsupport::readFile(path_);
    }

private:
    testsupport::TempDir dir_;
    std::string path_;
    int savedOut_ = -1;
    int savedErr_ = -1;
};

/// A password that only the server texts carry, for the connects that fail.
constexpr const char* kTextPassword = "Tx7pQ9zRw";
const QString kWithheldNote = QStringLiteral(
    "The PostgreSQL server text will not be saved: its password cannot be left out of it without "
    "changing the rest.");

struct SecretPath {
    const char* name;
    int kind;
    const char* prefix; ///< the test server
    /// What the user types into the server text, or the data source chosen for kind 0;
    /// "{remote}", "{host}", "{port}", "{database}", "{user}", "{password}", "{text password}"
    /// and "{closed}" (a port where nothing listens) are filled in.
    const char* text;
    bool loginPassword; ///< the login dialog is given the password
    bool connects;
    /// A part of the text that the settings keep; nullptr: they keep nothing of it, and the
    /// log says so once.
    const char* kept;
};

void PrintTo(const SecretPath& path, std::ostream* out)
{
    *out << path.name;
}

// clang-format off
const SecretPath kPaths[] = {
    {"PostgreSQLLogin", 8, "QUARVEL_PG", "{remote}", true, true, "{remote}"},
    {"MySqlLogin", 6, "QUARVEL_MYSQL", "{remote}", true, true, "{remote}"},
    {"FirebirdLogin", 9, "QUARVEL_FB", "{remote}", true, true, "{remote}"},
    {"OdbcDataSourceLogin", 0, "QUARVEL_ODBC_PG", "{remote}", true, true, ""},
    {"ConnectionStringLogin", 1, "QUARVEL_ODBC_STRING", "{remote}", true, true, "{remote}"},
    {"ConnectionStringWithPwd", 1, "QUARVEL_ODBC_STRING", "{remote};UID={user};PWD={password}", false, true,
     "UID={user}"},
    {"ConnectionStringWithBracedPwd", 1, "QUARVEL_ODBC_STRING", "{remote};UID={user};PWD={{password}}", false, true,
     "UID={user}"},
    {"ConnectionStringWithPwdThatFails", 1, "QUARVEL_ODBC_STRING",
     "DRIVER={PostgreSQL Unicode};Servername=127.0.0.1;Port={closed};Database=quarvel;UID={user};PWD={password}",
     false, false, "UID={user}"},
    {"PostgreSQLLoginThatFails", 8, "QUARVEL_PG", "127.0.0.1:{closed}:quarvel", true, false,
     "127.0.0.1:{closed}:quarvel"},
    // libpq decodes the keywords of a URI as well as its values.
    {"PostgreSQLUriEncodedKeyword", 8, "QUARVEL_PG",
     "postgresql://{user}@{host}:{port}/{database}?pass%77ord={password}", false, true,
     "postgresql://{user}@{host}:{port}/{database}"},
    {"PostgreSQLUriEncodedFirstLetter", 8, "QUARVEL_PG",
     "postgresql://{user}@{host}:{port}/{database}?sslmode=disable&%70assword={password}", false, true,
     "postgresql://{user}@{host}:{port}/{database}?sslmode=disable"},
    {"PostgreSQLUriPasswordInTheUserPart", 8, "QUARVEL_PG",
     "postgresql://{user}:{password}@{host}:{port}/{database}", false, true,
     "postgresql://{user}@{host}:{port}/{database}"},
    // A '/' in the password, no database part and an '@' after it: the login's password serves.
    {"PostgreSQLUriSlashInAPassword", 8, "QUARVEL_PG",
     "postgresql://{host}:{port}?dbname={database}&password=pa/{text password}&sslmode=disable"
     "&application_name=me@work", true, true, "application_name=me@work"},
    // Messages of libpq that quote the text, password and all.
    {"PostgreSQLUriBadPercentToken", 8, "QUARVEL_PG",
     "postgresql://{user}:{text password}%zz@{host}:{port}/{database}", false, false, nullptr},
    {"PostgreSQLUpperCaseScheme", 8, "QUARVEL_PG",
     "POSTGRESQL://{user}:{text password}@{host}:{port}/{database}?sslmode=disable", false, false, nullptr},
    {"PostgreSQLPasswordWithABlank", 8, "QUARVEL_PG",
     "host={host} port={port} dbname={database} user={user} password=ab {text password}", false, false, nullptr},
};
// clang-format on

std::string filled(
    std::string text, const char* prefix, const testsupport::TestServer& server, int closedPort)
{
    const std::pair<std::string, std::string> fields[]
        = { { "{remote}", server.remote }, { "{host}", testsupport::testServerValue(prefix, "HOST") },
              { "{port}", testsupport::testServerValue(prefix, "PORT") },
              { "{database}", testsupport::testServerValue(prefix, "DATABASE") }, { "{user}", server.user },
              { "{password}", server.password }, { "{text password}", kTextPassword },
              { "{closed}", std::to_string(closedPort) } };
    for (const auto& [field, value] : fields) {
        for (std::size_t at = text.find(field); at != std::string::npos;
             at = text.find(field, at + value.size()))
            text.replace(at, field.size(), value);
    }
    return text;
}

// The options libpq reads from a text, or nothing when it refuses the text.
std::optional<std::map<std::string, std::string>> libpqOptions(const std::string& text)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(text.c_str(), &error);
    PQfreemem(error);
    if (!options)
        return std::nullopt;
    std::map<std::string, std::string> set;
    for (const PQconninfoOption* option = options; option->keyword; ++option)
        if (option->val)
            set[option->keyword] = option->val;
    PQconninfoFree(options);
    return set;
}

class Secrets : public apptest::MainWindowTest, public testing::WithParamInterface<SecretPath> {
protected:
    void SetUp() override
    {
        // Before the window: it reads the ODBC data sources at its creation.
        if (const std::string missing = testsupport::useTestOdbcConfiguration(); !missing.empty())
            GTEST_FAIL() << missing;
        server_ = testsupport::testServer(GetParam().prefix);
        if (!server_.missing.empty())
            GTEST_FAIL() << server_.missing;
        ASSERT_GE(server_.password.size(), 8u) << "the test needs a password worth looking for";
    }

    /// Where a password was found, or the empty text.
    std::string whereFound(const std::string& haystack, const char* where) const
    {
        for (const std::string& password : { server_.password, std::string(kTextPassword) })
            if (haystack.find(password) != std::string::npos)
                return std::string(where) + " ";
        return {};
    }

    testsupport::TestServer server_;
};

TEST_P(Secrets, NoPasswordInTheSettingsTheLogTheCaptionOrTheOutput)
{
    const SecretPath& path = GetParam();
    CapturedOutput output;
    std::string seen; // every caption and log text on the way

    start();
    chooseKind(path.kind);
    const std::string text = filled(path.text, path.prefix, server_, 1);
    if (path.kind == 0)
        window->cb_datasources->setCurrentIndex(
            window->cb_datasources->findText(QString::fromStdString(text)));
    else
        window->e_database->setText(QString::fromStdString(text));
    seen += window->windowTitle().toStdString() + "\n";

    dialogs.answerLogin(platform::Login { QString::fromStdString(server_.user),
        path.loginPassword ? QString::fromStdString(server_.password) : QString() });
    window->m_connect->trigger();
    EXPECT_EQ(window->IsConnected, path.connects) << window->ResultLines().join('|').toStdString();
    seen += window->windowTitle().toStdString() + "\n";
    if (window->IsConnected) {
        window->PlusMemo1->setText(QStringLiteral("SELECT 1"));
        window->m_open->trigger();
        window->PlusMemo1->setText(QStringLiteral("SELECT * FROM no_such_table_here"));
        window->m_execute->trigger();
        seen += window->windowTitle().toStdString() + "\n";
        window->m_disconnect->trigger();
        EXPECT_FALSE(window->IsConnected);
    }
    seen += window->windowTitle().toStdString() + "\n";
    seen += window->Memo1->toPlainText().toStdString() + "\n";
    finish();
    for (const QString& report : dialogs.texts("errorReport"))
        seen += report.toStdString() + "\n";
    for (const QString& box : dialogs.texts("scriptError"))
        seen += box.toStdString() + "\n";
    const std::string printed = output.stop();
    const std::string settingsFile = testsupport::readFile(file.path().toStdString());
    ASSERT_FALSE(settingsFile.empty()) << "the settings were saved";
    struct stat info { };
    ASSERT_EQ(::stat(file.path().toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the settings file is its owner's alone";

    EXPECT_EQ(
        whereFound(settingsFile, "settings") + whereFound(seen, "window") + whereFound(printed, "output"), "")
        << "the password was found there:\n"
        << seen;
    if (!path.connects && !path.kept) {
        EXPECT_THAT(dialogs.texts("errorReport").join('\n').toStdString(), testing::HasSubstr("***"))
            << "the message that quoted the password shows it masked";
    }
    // The server text the user typed is kept without its password, or not at all.
    const QStringList lines = QString::fromStdString(seen).split('\n');
    const std::string stored = file.stored(
        QString::fromLatin1(settings::ConnectionKindNames[path.kind]) + QStringLiteral("/connectionstring"));
    if (path.kind == 0) {
        EXPECT_EQ(stored, "");
    } else if (path.kept) {
        EXPECT_THAT(stored, testing::HasSubstr(filled(path.kept, path.prefix, server_, 1)));
        EXPECT_FALSE(lines.contains(kWithheldNote));
    } else {
        EXPECT_EQ(stored, "");
        EXPECT_EQ(lines.count(kWithheldNote), 1) << seen;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Secrets, testing::ValuesIn(kPaths), [](const auto& info) { return std::string(info.param.name); });

class SecretsOnPostgres : public apptest::ConnectTest {
protected:
    void SetUp() override
    {
        server_ = testsupport::testServer("QUARVEL_PG");
        if (!server_.missing.empty())
            GTEST_FAIL() << server_.missing;
    }
    testsupport::TestServer server_;
};

// Without its password the text still says everything else it said: libpq reads the same
// options from what the settings keep, and after a restart the kept text, with the login's
// password, reaches the same server, database and application name.
TEST_F(SecretsOnPostgres, TheKeptTextGivesEveryOptionButThePassword)
{
    const std::string typed
        = filled("postgresql://{host}:{port}?dbname={database}&password=pa/{text password}"
                 "&sslmode=disable&application_name=me@work",
            "QUARVEL_PG", server_, 1);
    start();
    chooseKind(8);
    window->e_database->setText(QString::fromStdString(typed));
    finish();

    const std::string kept = file.stored("PostgreSQL/connectionstring");
    auto wanted = libpqOptions(typed);
    ASSERT_TRUE(wanted);
    wanted->erase("password");
    EXPECT_EQ(libpqOptions(kept), wanted) << kept;

    start();
    chooseKind(8);
    EXPECT_EQ(window->e_database->text().toStdString(), kept);
    dialogs.answerLogin(loginOf(server_));
    window->m_connect->trigger();
    ASSERT_TRUE(window->IsConnected) << window->ResultLines().join('|').toStdString();
    EXPECT_EQ(firstValue("SELECT current_setting('application_name') || ' ' || current_database()"),
        "me@work " + testsupport::testServerValue("QUARVEL_PG", "DATABASE"));
}

} // namespace
