// Running a SQL file on real servers: what reaches the database (read back on a connection of
// its own), the results log, the error box and report, and what happens to a file that cannot
// be cut or read.
#include "RunFixture.h"

#include "MemoryBytes.h"
#include "exec/ScriptFile.h"
#include "exec/SqlRunner.h"
#include "exec/TScriptPars.h"
#include "exec/TSqlHistory.h"
#include "settings/TGlobal.h"
#include "support/TempDir.h"
#include "support/TestConnection.h"
#include "support/TableText.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr settings::ConnectionKind kKind = 8;

struct FileEngine {
    const char* name;
    db::ServerType type;
    const char* envPrefix;
    const char* keyType;
};

void PrintTo(const FileEngine& engine, std::ostream* out)
{
    *out << engine.name;
}

const FileEngine kFileEngines[] = {
    { "PostgreSQL", db::ServerType::PostgreSql, "QUARVEL_PG", "INTEGER" },
    { "MariaDB", db::ServerType::MySql, "QUARVEL_MYSQL", "INTEGER" },
    { "Firebird", db::ServerType::Firebird, "QUARVEL_FB", "INTEGER NOT NULL" },
    { "SqliteViaOdbc", db::ServerType::Odbc, "QUARVEL_ODBC_SQLITE", "INTEGER" },
};

// An expected log line that ends in "*" stands for every line that begins with what is before.
void expectLog(const std::vector<std::string>& got, const std::vector<std::string>& expected)
{
    bool same = got.size() == expected.size();
    for (std::size_t i = 0; same && i < got.size(); ++i) {
        const std::string& e = expected[i];
        same = !e.empty() && e.back() == '*' ? got[i].rfind(e.substr(0, e.size() - 1), 0) == 0 : got[i] == e;
    }
    if (same)
        return;
    std::string text = "log:\n";
    for (const std::string& line : got)
        text += "  " + line + "\n";
    text += "expected:\n";
    for (const std::string& line : expected)
        text += "  " + line + "\n";
    ADD_FAILURE() << text;
}

class FileRun : public testing::TestWithParam<FileEngine> {
protected:
    void SetUp() override
    {
        if (const std::string missing = testsupport::useTestOdbcConfiguration(); !missing.empty())
            GTEST_FAIL() << missing;
        server_ = testsupport::testServer(GetParam().envPrefix);
        if (!server_.missing.empty())
            GTEST_FAIL() << server_.missing;
        table_ = "file_run_" + std::to_string(::getpid()) + "_"
            + std::to_string(
                std::hash<std::string> {}(testing::UnitTest::GetInstance()->current_test_info()->name())
                % 1000);
        dropTable();
        execute("CREATE TABLE " + table_ + " (n " + GetParam().keyType + " PRIMARY KEY)");
        connection_ = testsupport::connectTestServer(GetParam().type, server_);
        dataset_ = std::make_unique<db::Dataset>(*connection_);
        target_ = std::make_unique<runtest::RecordingTarget>(*connection_, *dataset_);
        config.Servers[kKind].Terminator = ";";
        config.Servers[kKind].UseTerminator = true;
        config.ContAfterErr = true;
        config.AutoCommit = true;
    }

    void TearDown() override
    {
        target_.reset();
        dataset_.reset();
        connection_.reset();
        if (!table_.empty())
            dropTable();
    }

    void dropTable() const
    {
        try {
            execute("DROP TABLE " + table_);
        } catch (const db::Error&) {
            // None was there.
        }
    }

    void execute(const std::string& sql) const
    {
        testsupport::executeOnTestServer(GetParam().type, server_, sql);
    }

    std::vector<int> committedRows() const
    {
        std::vector<int> rows;
        for (const std::string& n : testsupport::firstColumnOnTestServer(
                 GetParam().type, server_, "SELECT n FROM " + table_ + " ORDER BY n"))
            rows.push_back(std::stoi(n));
        return rows;
    }

    /// text with every "$T" replaced by the table's name.
    std::string sql(std::string text) const
    {
        return testsupport::withTable(std::move(text), table_);
    }

    /// Runs the script as a file of the temporary folder.
    void runFile(const std::string& script)
    {
        path = dir_.file("script.sql");
        testsupport::writeFile(path, sql(script));
        runner.executeFile(path, exec::openScriptFile(path), *target_, config, kKind);
    }

    settings::TConfig config;
    exec::TScriptPars splitter;
    exec::TSqlHistory history;
    runtest::RecordingHost host;
    exec::SqlRunner runner { splitter, history, host };
    std::string path;

private:
    testsupport::TestServer server_;
    std::string table_;
    testsupport::TempDir dir_;
    std::unique_ptr<db::Connection> connection_;
    std::unique_ptr<db::Dataset> dataset_;

protected:
    std::unique_ptr<runtest::RecordingTarget> target_;
};

// Statement 3 fails on the key of statement 1; a comment line and a statement over two lines
// come before it.
const char* const kFailingInTheMiddle = "INSERT INTO $T VALUES (1);\r\n"
                                        "-- the second\r\n"
                                        "INSERT INTO $T\r\n  VALUES (2);\r\n"
                                        "INSERT INTO $T VALUES (1);\r\n"
                                        "INSERT INTO $T VALUES (3);\r\n"
                                        "INSERT INTO $T VALUES (4)\r\n";

TEST_P(FileRun, TheLogTellsOfTheFileItsFailuresAndTheSummary)
{
    runFile(kFailingInTheMiddle);
    expectLog(host.log, { "Run file " + path, "Statement 3, line 5: *", "5 statements, 1 failed, *" });
    EXPECT_EQ(committedRows(), (std::vector<int> { 1, 2, 3, 4 }));
    ASSERT_EQ(host.boxes.size(), 1u) << "the script error box, as for the editor's scripts";
    EXPECT_EQ("Statement 3, line 5: " + host.boxes[0], host.log[1]);
    EXPECT_TRUE(host.reports.empty());
    EXPECT_EQ(target_->calls,
        (std::vector<std::string> { "start", "commit", "start", "commit", "start", "rollback", "start",
            "commit", "start", "commit" }));
    EXPECT_EQ(history.Count(), 0u) << "a file run adds nothing to the history";
    EXPECT_EQ(host.waitDepth, 0);
}

TEST_P(FileRun, WithoutContinueAfterErrorTheRunEndsAtTheFailure)
{
    config.ContAfterErr = false;
    runFile(kFailingInTheMiddle);
    expectLog(host.log, { "Run file " + path, "Statement 3, line 5: *", "3 statements, 1 failed, *" });
    EXPECT_EQ(committedRows(), (std::vector<int> { 1, 2 }));
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0], host.boxes.at(0));
}

TEST_P(FileRun, ReportSqlIntoResultsWritesEachStatementAsAScriptDoes)
{
    config.Sql2Log = true;
    config.AutoCommit = false;
    runFile("INSERT INTO $T VALUES (1);\r\nINSERT INTO $T\r\n  VALUES (1)");
    const std::string sep = exec::SqlRunner::kSeparator;
    expectLog(host.log,
        { "Run file " + path, sep, sql("INSERT INTO $T VALUES (1)"), "Ok", sep,
            sql("INSERT INTO $T\r\n  VALUES (1)"), "Statement 2, line 2: *", "2 statements, 1 failed, *" });
    EXPECT_EQ(committedRows(), std::vector<int> { 1 });
}

// Found before anything runs: nothing runs, the log and the report say where.
TEST_P(FileRun, AnUnclosedStringRunsNothing)
{
    runFile("INSERT INTO $T VALUES (1);\r\nINSERT INTO $T VALUES (2);\r\n\r\nSELECT 'never closed;\r\n");
    expectLog(host.log, { "Run file " + path, "Unclosed string at line 4" });
    EXPECT_EQ(host.reports, std::vector<std::string> { "Unclosed string at line 4" });
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_TRUE(target_->calls.empty());
    EXPECT_EQ(committedRows(), std::vector<int> {});
}

TEST_P(FileRun, AFileThatCannotBeReadRunsNothing)
{
    const std::string missing = "/nonexistent/quarvel/script.sql";
    runner.executeFile(missing, exec::openScriptFile(missing), *target_, config, kKind);
    const std::string message = "Cannot read " + missing + ": No such file or directory";
    expectLog(host.log, { "Run file " + missing, message });
    EXPECT_EQ(host.reports, std::vector<std::string> { message });
    EXPECT_TRUE(target_->calls.empty());
}

// The disk gives out once the second statement has run, while the run reads the file further:
// the statements before ran and stay committed; the log says where the file stopped.
TEST_P(FileRun, AFileThatStopsBeingReadableEndsTheRunThere)
{
    auto memory = std::make_shared<testbytes::MemoryFile>();
    memory->bytes = sql("INSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (2);\n");
    // Comment lines past the first part the run reads, then two more statements.
    while (memory->bytes.size() < exec::ScriptFile::kPieceSize + 100000)
        memory->bytes += "-- padding that the run reads in its second part\n";
    memory->bytes += sql("INSERT INTO $T VALUES (3);\nINSERT INTO $T VALUES (4);\n");
    const std::size_t failAt = exec::ScriptFile::kPieceSize + 1000;
    const std::size_t line = 1
        + static_cast<std::size_t>(
            std::count(memory->bytes.begin(), memory->bytes.begin() + failAt - 1, '\n'));
    // Statements read ahead would be read before the failure.
    config.Pipeline = false;
    target_->onExecute = [&](const std::string& statement) {
        if (statement == sql("INSERT INTO $T VALUES (2)"))
            memory->failAt = failAt;
    };

    runner.executeFile("f.sql", testbytes::opener(memory), *target_, config, kKind);
    const std::string message = "Cannot read f.sql after line " + std::to_string(line)
        + ", before statement 3 of 4: Input/output error";
    expectLog(host.log, { "Run file f.sql", message, "2 statements, 0 failed, *" });
    EXPECT_EQ(host.reports, std::vector<std::string> { message });
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(committedRows(), (std::vector<int> { 1, 2 }));
}

// The Stop while a large file is read before its run: nothing runs, the log says so, and no
// error is reported.
TEST_P(FileRun, TheStopWhileTheFileIsReadRunsNothing)
{
    std::string script;
    while (script.size() < 40 * exec::ScriptFile::kPieceSize / 4)
        script += sql("INSERT INTO $T VALUES (1);\n");
    // The first repaint comes before the reading, the next on its way.
    host.stopAtRepaint = 2;
    runner.executeFile("f.sql", testbytes::memoryFile(script), *target_, config, kKind);
    expectLog(host.log, { "Run file f.sql", exec::SqlRunner::kStoppedReading });
    EXPECT_TRUE(host.reports.empty());
    EXPECT_TRUE(target_->calls.empty());
    EXPECT_EQ(committedRows(), std::vector<int> {});
    EXPECT_EQ(host.waitDepth, 0);
}

TEST_P(FileRun, WithoutTheTerminatorTheFileIsOneCommand)
{
    config.Servers[kKind].UseTerminator = false;
    runFile("INSERT INTO $T VALUES (7)");
    expectLog(host.log, { "Run file " + path, "1 statement, 0 failed, *" });
    EXPECT_EQ(committedRows(), std::vector<int> { 7 });
}

// What the server gets is the file's bytes: PostgreSQL tells where the CR LF stands in the text
// it runs.
TEST_P(FileRun, TheServerGetsTheStatementAsTheFileHasIt)
{
    if (GetParam().type != db::ServerType::PostgreSql)
        GTEST_SKIP() << "only PostgreSQL shows a statement's own text (current_query)";
    runFile("INSERT INTO $T\r\n  SELECT position(E'\\r\\n' IN current_query());\r\n");
    EXPECT_EQ(committedRows(), std::vector<int> { static_cast<int>(sql("INSERT INTO $T").size()) + 1 });
}

INSTANTIATE_TEST_SUITE_P(Engines, FileRun, testing::ValuesIn(kFileEngines),
    [](const testing::TestParamInfo<FileEngine>& info) { return std::string(info.param.name); });

} // namespace
