#pragma once

// What the run tests share: the engines they run on, a host that records what a run asks of
// the window, a connection pair that records its transaction calls (and can be told to fail
// its roll back), and a table of the test's own on a real server.

#include "db/Connection.h"
#include "db/Dataset.h"
#include "exec/RunHost.h"
#include "exec/RunTarget.h"
#include "support/TestConnection.h"
#include "support/TableText.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace runtest {

struct Engine {
    const char* name;
    db::ServerType type;
    const char* envPrefix;
    /// The connection-string kind: COMMIT in a script and the roll back after a failure are
    /// asked of the connection without checking for an open transaction first.
    bool asksWithoutChecking = false;
    /// The connection string names the data source of envPrefix (DSN=...).
    bool dataSourceString = false;
};

inline void PrintTo(const Engine& engine, std::ostream* out)
{
    *out << engine.name;
}

inline const Engine kEngines[] = {
    { "PostgreSQL", db::ServerType::PostgreSql, "QUARVEL_PG" },
    { "MariaDB", db::ServerType::MySql, "QUARVEL_MYSQL" },
    { "SqliteViaOdbc", db::ServerType::Odbc, "QUARVEL_ODBC_SQLITE" },
    { "PostgreSQLViaOdbc", db::ServerType::Odbc, "QUARVEL_ODBC_PG" },
    { "MariaDBViaOdbc", db::ServerType::Odbc, "QUARVEL_ODBC_MYSQL" },
    { "ConnectionString", db::ServerType::Ado, "QUARVEL_ODBC_STRING", true },
    { "SqliteConnectionString", db::ServerType::Ado, "QUARVEL_ODBC_SQLITE", true, true },
    { "MariaDBConnectionString", db::ServerType::Ado, "QUARVEL_ODBC_MYSQL", true, true },
};

/// Records each call as one event: "page Grid", "wait", "log <line>", "repaint",
/// "box <message>", "report <message>", "lost", "unwait".
class RecordingHost final : public exec::RunHost {
public:
    std::vector<std::string> events;
    std::vector<std::string> log;
    std::vector<std::string> boxes;
    std::vector<std::string> reports;
    int waitDepth = 0;
    int lost = 0;
    /// Runs while the script error box is open.
    std::function<void(const std::string&)> onBox;
    /// The Stop as the run sees it: pressed from the stopAtRepaint-th repaint on.
    bool stop = false;
    int repaints = 0;
    int stopAtRepaint = -1;

    void showPage(Page page) override { events.push_back(page == Page::Grid ? "page Grid" : "page Result"); }
    void beginWait() override
    {
        ++waitDepth;
        events.push_back("wait");
    }
    void endWait() override
    {
        --waitDepth;
        events.push_back("unwait");
    }
    void addResultLine(const std::string& line) override
    {
        log.push_back(line);
        events.push_back("log " + line);
    }
    void processEvents() override
    {
        events.push_back("repaint");
        if (++repaints == stopAtRepaint)
            stop = true;
    }
    bool stopRequested() override { return stop; }
    void scriptError(const std::string& message) override
    {
        EXPECT_EQ(waitDepth, 1) << "the script error box opens during the run";
        boxes.push_back(message);
        events.push_back("box " + message);
        if (onBox)
            onBox(message);
    }
    void reportError(const std::string& message) override
    {
        EXPECT_EQ(waitDepth, 0) << "the error report comes after the cursor is restored";
        reports.push_back(message);
        events.push_back("report " + message);
    }
    void connectionLost() override
    {
        ++lost;
        events.push_back("lost");
    }
    void clear()
    {
        events.clear();
        log.clear();
        boxes.clear();
        reports.clear();
        lost = 0;
    }
};

/// The real pair, recording "start", "commit" and "rollback"; with failRollback set, a roll
/// back fails with that message instead of reaching the server. Its pipeline events are what
/// is sent ahead ("send BEGIN", "send <statement>", ...) and the calls the run makes ("make
/// BEGIN", "make <statement>", ...), in the order they happen.
class RecordingTarget final : public exec::DatabaseTarget {
public:
    using exec::DatabaseTarget::DatabaseTarget;
    std::vector<std::string> calls;
    std::vector<std::string> pipeline;
    std::string failRollback;
    /// Runs before each statement goes to the server.
    std::function<void(const std::string&)> onExecute;

    void startTransaction() override
    {
        calls.push_back("start");
        pipeline.push_back("make BEGIN");
        DatabaseTarget::startTransaction();
    }
    void commit() override
    {
        calls.push_back("commit");
        pipeline.push_back("make COMMIT");
        DatabaseTarget::commit();
    }
    void rollback() override
    {
        calls.push_back("rollback");
        pipeline.push_back("make ROLLBACK");
        if (!failRollback.empty())
            throw db::Error(failRollback);
        DatabaseTarget::rollback();
    }
    void prepare(const std::string& text) override
    {
        prepared_ = text;
        DatabaseTarget::prepare(text);
    }
    void execute() override
    {
        pipeline.push_back("make " + prepared_);
        if (onExecute)
            onExecute(prepared_);
        DatabaseTarget::execute();
    }
    bool sendAhead(db::AheadCall call, const std::string& sql) override
    {
        const char* tool = call == db::AheadCall::StartTransaction ? "BEGIN"
            : call == db::AheadCall::Commit                        ? "COMMIT"
                                                                   : "ROLLBACK";
        pipeline.push_back("send " + (call == db::AheadCall::Execute ? sql : std::string(tool)));
        return DatabaseTarget::sendAhead(call, sql);
    }
    /// How many calls were sent ahead.
    std::size_t sentAhead() const
    {
        return static_cast<std::size_t>(std::count_if(
            pipeline.begin(), pipeline.end(), [](const std::string& e) { return e.rfind("send ", 0) == 0; }));
    }

private:
    std::string prepared_;
};

/// A connection to an engine's test server, a dataset on it and the recording pair over
/// them, and a keyed table `n INTEGER PRIMARY KEY` of this test's own, empty at the start.
class ServerFixture {
public:
    explicit ServerFixture(const Engine& engine)
        : engine_(engine)
    {
    }
    ~ServerFixture()
    {
        // Closing rolls back what a test left open, so that the drop does not wait on its locks.
        target.reset();
        dataset.reset();
        connection.reset();
        dropTable();
    }

    /// Opens everything; returns what is missing when the server cannot be used.
    std::string open()
    {
        server_ = testsupport::testServer(engine_.envPrefix);
        if (!server_.missing.empty())
            return server_.missing;
        if (engine_.dataSourceString)
            server_.remote = "DSN=" + server_.remote;
        connection = connect();
        dataset = std::make_unique<db::Dataset>(*connection);
        target = std::make_unique<RecordingTarget>(*connection, *dataset);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        table = "run_"
            + std::to_string(std::hash<std::string> {}(std::string(info->test_suite_name()) + "."
                                 + info->name() + std::to_string(::getpid()))
                % 1000000000);
        execute("DROP TABLE IF EXISTS " + table);
        execute("CREATE TABLE " + table + " (n INTEGER PRIMARY KEY)");
        return {};
    }

    std::unique_ptr<db::Connection> connect(const std::string& clientLibrary = {}) const
    {
        return testsupport::connectTestServer(engine_.type, server_, clientLibrary);
    }

    /// A new session for the pair (through the given client library, empty: the backend's
    /// own), as after Disconnect and Connect.
    void reconnect(const std::string& clientLibrary = {})
    {
        target.reset();
        dataset.reset();
        connection = connect(clientLibrary);
        dataset = std::make_unique<db::Dataset>(*connection);
        target = std::make_unique<RecordingTarget>(*connection, *dataset);
    }

    /// The numbers in the table, read on a connection of their own, so only what was
    /// committed counts.
    std::vector<int> committedRows() const
    {
        std::vector<int> rows;
        for (const std::string& n : testsupport::firstColumnOnTestServer(
                 engine_.type, server_, "SELECT n FROM " + table + " ORDER BY n"))
            rows.push_back(std::stoi(n));
        return rows;
    }

    /// text with every "$T" replaced by the table's name.
    std::string sql(std::string text) const
    {
        return testsupport::withTable(std::move(text), table);
    }

    void execute(const std::string& text) const
    {
        db::Dataset ds(*connection);
        ds.setSql(text);
        ds.execSql();
    }

    std::unique_ptr<db::Connection> connection;
    std::unique_ptr<db::Dataset> dataset;
    std::unique_ptr<RecordingTarget> target;
    std::string table;

private:
    void dropTable()
    {
        if (table.empty())
            return;
        try {
            auto conn = connect();
            db::Dataset ds(*conn);
            ds.setSql("DROP TABLE " + table);
            ds.execSql();
        } catch (const std::exception&) {
            // A leftover table has a name of its own; it disturbs no later run.
        }
    }

    const Engine& engine_;
    testsupport::TestServer server_;
};

} // namespace runtest
