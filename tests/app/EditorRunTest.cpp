// The editor and the runs together, in the main window on PostgreSQL and on SQLite through
// ODBC: the history keeps the text being typed.
#include "ConnectFixture.h"
#include "exec/TSqlHistory.h"
#include "views/SqlEditor.h"

#include <QAction>
#include <QComboBox>
#include <QEventLoop>
#include <QTimer>
#include <QToolButton>

namespace {

struct Server {
    const char* name;
    int kind;
    const char* prefix;
};

void PrintTo(const Server& server, std::ostream* out)
{
    *out << server.name;
}

const Server kServers[] = {
    { "PostgreSQL", 8, "QUARVEL_PG" },
    { "SqliteViaOdbc", 0, "QUARVEL_ODBC_SQLITE" },
};

class EditorRunTest : public apptest::ConnectTest, public testing::WithParamInterface<Server> {
protected:
    void SetUp() override
    {
        const std::string missing = testsupport::useTestOdbcConfiguration();
        if (!missing.empty())
            GTEST_FAIL() << missing;
        start();
        const Server& server = GetParam();
        const testsupport::TestServer test = testsupport::testServer(server.prefix);
        if (!test.missing.empty())
            GTEST_FAIL() << test.missing;
        if (server.kind == 0) {
            window->cb_datasources->setCurrentIndex(
                window->cb_datasources->findText(QString::fromStdString(test.remote)));
        } else {
            chooseKind(server.kind);
            window->e_database->setText(QString::fromStdString(test.remote));
        }
        dialogs.answerLogin(loginOf(test));
        window->sb_connect->click();
        ASSERT_TRUE(window->IsConnected) << window->ResultLines().join('\n').toStdString();
        window->Clearresult1->trigger();
    }

    /// Types into the emptied editor as the user does.
    void type(const char* text)
    {
        window->Clearinput1->trigger();
        window->PlusMemo1->setFocus();
        QTest::keyClicks(window->PlusMemo1, QString::fromUtf8(text));
    }

    /// "P" and "N" for the enabled history buttons, once the application went idle.
    std::string buttons() const
    {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        return std::string(window->a_Prev->isEnabled() ? "P" : "-") + (window->a_next->isEnabled() ? "N" : "-");
    }
};

TEST_P(EditorRunTest, SteppingBackKeepsTheTextBeingTyped)
{
    type("SELECT 1 AS ran");
    window->sb_open->click();
    ASSERT_EQ(window->ResultLines(), QStringList { "Ok" });
    type("SELECT 2 AS typed");
    EXPECT_EQ(buttons(), "P-");

    window->sb_prev->click();
    EXPECT_EQ(window->EditorText(), "SELECT 1 AS ran");
    EXPECT_EQ(buttons(), "-N") << "from the last entry on to the typed text";
    window->sb_next->click();
    EXPECT_EQ(window->EditorText(), "SELECT 2 AS typed");
    EXPECT_EQ(buttons(), "P-");
    EXPECT_EQ(window->History->Count(), 1) << "the typed text is no entry";
    EXPECT_EQ(dialogs.count("errorReport"), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, EditorRunTest, testing::ValuesIn(kServers),
    [](const testing::TestParamInfo<Server>& info) { return std::string(info.param.name); });

} // namespace
