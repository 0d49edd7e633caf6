#pragma once

#include "ConnectFixture.h"
#include "support/TestConnection.h"

#include <QLineEdit>
#include <QToolButton>
#include <string>

namespace apptest {

/// The main window on a test server as the result tests reach it: a kind, the server's login,
/// and e_database's text (the server's REMOTE unless the engine names another).
class ResultWindowTest : public ConnectTest {
protected:
    /// Looks the server up, the ODBC configuration first for the connection-string kind; fails
    /// the test when the server is not there.
    void findServer(int kind, const char* prefix, std::string (*remote)())
    {
        kind_ = kind;
        if (kind == kAdo)
            testsupport::useTestOdbcConfiguration();
        server_ = testsupport::testServer(prefix);
        if (!server_.missing.empty())
            GTEST_FAIL() << server_.missing;
        if (remote)
            server_.remote = remote();
    }

    /// Starts the window and connects as a user does.
    void connectWindow()
    {
        start();
        chooseKind(kind_);
        window->e_database->setText(QString::fromStdString(server_.remote));
        dialogs.answerLogin(loginOf(server_));
        window->sb_connect->click();
        ASSERT_TRUE(window->IsConnected) << window->ResultLines().join('\n').toStdString();
    }

    /// Runs the text as a query, which must succeed; the dialogs' calls start afresh.
    void runQuery(const std::string& query)
    {
        window->SetEditorText(query);
        window->sb_open->click();
        ASSERT_EQ(window->ResultLines().last(), "Ok") << dialogs.texts("errorReport").join('|').toStdString();
        dialogs.clearCalls();
    }

    static constexpr int kAdo = 1;
    testsupport::TestServer server_;

private:
    int kind_ = 0;
};

} // namespace apptest
