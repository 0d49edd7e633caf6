// Passwords never show: after connects with a password on every path (the login dialog of each
// native kind, an ODBC data source, the connection-string kind with the login and with PWD in
// the string, and a connect that fails), a query and a failing command, the disconnect and the
// exit, the password is in none of the settings file, the results log, the caption, the error
// reports and the process's standard output and error.
#include "app/MainWindowFixture.h"
#include "support/TempDir.h"
#include "support/TestServers.h"
#include "views/SqlEditor.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstdio>
#include <fcntl.h>
#include <ostream>
#include <string>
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

struct SecretPath {
    const char* name;
    int kind;
    const char* prefix; ///< the test server
    /// What the user types into the server text, or the data source chosen for kind 0;
    /// "{remote}", "{user}", "{password}" and "{closed}" (a port where nothing listens) are filled in.
    const char* text;
    bool loginPassword; ///< the login dialog is given the password
    bool connects;
};

void PrintTo(const SecretPath& path, std::ostream* out)
{
    *out << path.name;
}

// clang-format off
const SecretPath kPaths[] = {
    {"PostgreSQLLogin", 8, "QUARVEL_PG", "{remote}", true, true},
    {"MySqlLogin", 6, "QUARVEL_MYSQL", "{remote}", true, true},
    {"FirebirdLogin", 9, "QUARVEL_FB", "{remote}", true, true},
    {"OdbcDataSourceLogin", 0, "QUARVEL_ODBC_PG", "{remote}", true, true},
    {"ConnectionStringLogin", 1, "QUARVEL_ODBC_STRING", "{remote}", true, true},
    {"ConnectionStringWithPwd", 1, "QUARVEL_ODBC_STRING", "{remote};UID={user};PWD={password}", false, true},
    {"ConnectionStringWithBracedPwd", 1, "QUARVEL_ODBC_STRING", "{remote};UID={user};PWD={{password}}", false, true},
    {"ConnectionStringWithPwdThatFails", 1, "QUARVEL_ODBC_STRING",
     "DRIVER={PostgreSQL Unicode};Servername=127.0.0.1;Port={closed};Database=quarvel;UID={user};PWD={password}",
     false, false},
    {"PostgreSQLLoginThatFails", 8, "QUARVEL_PG", "127.0.0.1:{closed}:quarvel", true, false},
};
// clang-format on

std::string filled(std::string text, const testsupport::TestServer& server, int closedPort)
{
    const std::pair<std::string, std::string> fields[]
        = { { "{remote}", server.remote }, { "{user}", server.user }, { "{password}", server.password },
              { "{closed}", std::to_string(closedPort) } };
    for (const auto& [field, value] : fields) {
        for (std::size_t at = text.find(field); at != std::string::npos;
             at = text.find(field, at + value.size()))
            text.replace(at, field.size(), value);
    }
    return text;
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

    /// Where the password was found, or the empty text.
    std::string whereFound(const std::string& haystack, const char* where) const
    {
        return haystack.find(server_.password) == std::string::npos ? std::string()
                                                                    : std::string(where) + " ";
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
    const std::string text = filled(path.text, server_, 1);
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

    EXPECT_EQ(
        whereFound(settingsFile, "settings") + whereFound(seen, "window") + whereFound(printed, "output"), "")
        << "the password was found there";
    // The server text the user typed is kept, without its password.
    if (path.kind != 0 && !path.loginPassword) {
        EXPECT_NE(settingsFile.find("UID="), std::string::npos) << settingsFile;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Secrets, testing::ValuesIn(kPaths), [](const auto& info) { return std::string(info.param.name); });

} // namespace
