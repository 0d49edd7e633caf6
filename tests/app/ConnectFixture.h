#pragma once

#include "MainWindowFixture.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "platform/ErrorReport.h"
#include "support/QtPrinters.h"
#include "support/TableText.h"
#include "support/TestServers.h"
#include "support/TryAgainOnConflict.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <gmock/gmock.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace apptest {

/// The main window on the servers of scripts/test-servers.
class ConnectTest : public MainWindowTest {
protected:
    /// Chooses the kind and names the server as a user would; fails the test when the server
    /// is not there.
    testsupport::TestServer nameServer(int kind, const char* prefix)
    {
        testsupport::TestServer server = testsupport::testServer(prefix);
        if (!server.missing.empty()) {
            ADD_FAILURE() << server.missing;
            return server;
        }
        chooseKind(kind);
        window->e_database->setText(QString::fromStdString(server.remote));
        return server;
    }

    /// Starts the window and connects it to the test server of `prefix` as a user would: kind 0
    /// picks the server's ODBC data source, any other kind names the server. Fails the test (a
    /// fatal failure, for ASSERT_NO_FATAL_FAILURE) when the server is missing or the connect fails.
    void connectToTestServer(int kind, const char* prefix)
    {
        const std::string missing = testsupport::useTestOdbcConfiguration();
        if (!missing.empty())
            GTEST_FAIL() << missing;
        start();
        const testsupport::TestServer test = testsupport::testServer(prefix);
        if (!test.missing.empty())
            GTEST_FAIL() << test.missing;
        if (kind == 0) {
            window->cb_datasources->setCurrentIndex(
                window->cb_datasources->findText(QString::fromStdString(test.remote)));
        } else {
            chooseKind(kind);
            window->e_database->setText(QString::fromStdString(test.remote));
        }
        dialogs.answerLogin(loginOf(test));
        window->sb_connect->click();
        ASSERT_TRUE(window->IsConnected) << window->ResultLines().join('\n').toStdString();
        window->Clearresult1->trigger();
    }

    static platform::Login loginOf(const testsupport::TestServer& server)
    {
        return { QString::fromStdString(server.user), QString::fromStdString(server.password) };
    }

    /// The first value the open connection of the current kind returns for a query.
    std::string firstValue(const std::string& sql)
    {
        db::Dataset& dataset = window->KindDataset();
        dataset.setSql(sql);
        dataset.open();
        const std::string value(dataset.currentCell(0).text);
        dataset.close();
        return value;
    }

    QString connectionName() const { return QString::fromStdString(window->SDDatabase1->databaseName()); }

    /// After a native connect the log ends with "Connect", an empty line, the server's version
    /// text, an empty line and the two versions, as the connection reports them.
    void expectNativeConnectLines(const QStringList& log, int linesBefore = 0)
    {
        const QStringList lines = log.mid(linesBefore);
        ASSERT_GE(lines.size(), 6) << log.join('\n').toStdString();
        EXPECT_EQ(lines.mid(0, 2), QStringList({ "Connect", "" }));
        const QStringList versionText = QString::fromStdString(window->SDDatabase1->serverVersionText())
                                            .split(QRegularExpression("\r\n|\r|\n"));
        EXPECT_EQ(lines.mid(2, versionText.size()), versionText);
        EXPECT_EQ(lines.size(), 2 + versionText.size() + 3);
        EXPECT_EQ(lines[lines.size() - 3], "");
        const db::Version server = window->SDDatabase1->serverVersion();
        const db::Version client = window->SDDatabase1->clientVersion();
        EXPECT_EQ(
            lines[lines.size() - 2], QStringLiteral("Server %1.%2").arg(server.major).arg(server.minor));
        EXPECT_EQ(lines.last(), QStringLiteral("Client %1.%2").arg(client.major).arg(client.minor));
        EXPECT_GT(server.major, 0);
    }
};

/// The window connected to a test server, with a table of one INTEGER column n of the test's
/// own, dropped at the end once made.
class WindowTableTest : public ConnectTest {
protected:
    void TearDown() override
    {
        if (window && window->IsConnected && tableMade_)
            execute("DROP TABLE " + table_);
        ConnectTest::TearDown();
    }

    /// The table's name, made the test's own (its process and the kind).
    void nameTable(const std::string& prefix, int kind)
    {
        table_ = prefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(kind);
    }
    void makeTable()
    {
        execute("CREATE TABLE " + table_ + " (n INTEGER)");
        tableMade_ = true;
    }

    /// On the window's own connection, outside its runs.
    void execute(const std::string& sql) const
    {
        db::Dataset& dataset = window->KindDataset();
        dataset.close();
        dataset.setSql(sql);
        testsupport::execSqlTryingAgainOnConflict(dataset);
    }
    /// The table's values of n, in order.
    std::vector<std::string> rows() const
    {
        db::Dataset& dataset = window->KindDataset();
        dataset.close();
        dataset.setSql("SELECT n FROM " + table_ + " ORDER BY n");
        dataset.open();
        dataset.fetchAll();
        std::vector<std::string> values;
        for (std::size_t r = 0; r < dataset.rowCount(); ++r)
            values.emplace_back(dataset.cell(r, 0).text);
        dataset.close();
        return values;
    }
    /// text with every "$T" replaced by the test's table.
    std::string sql(std::string text) const { return testsupport::withTable(std::move(text), table_); }

    std::string table_;
    bool tableMade_ = false;
};

} // namespace apptest
