// A result that the server fails in the middle, on every backend that delivers rows before the
// failure: the rows that came stay, the dataset says it is incomplete and hands the message to
// its owner once, nothing more is asked of the server, and a refresh runs the query afresh.
#include "db/Connection.h"
#include "db/Dataset.h"
#include "support/TestConnection.h"

#include <QObject>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

/// The row at which each query below fails (counting from 1): beyond the first block, so the
/// failure meets a fetch and not the query itself.
constexpr int kFailingRow = 2500;
constexpr int kRows = 5000;

struct Case {
    const char* name;
    db::ServerType type;
    const char* envPrefix;
    /// The remote name from the test server's variables (empty: the server's own REMOTE).
    std::string (*remote)();
    /// A query of kRows rows whose row kFailingRow fails, its first column counting from 1.
    const char* failing;
    /// A query of the same rows that does not fail.
    const char* whole;
    /// Part of the server's message for the failure.
    const char* errorText;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// clang-format off
const Case kCases[] = {
    {"PostgreSQL", db::ServerType::PostgreSql, "QUARVEL_PG", nullptr,
     "SELECT n, 1 / (n - 2500) AS q FROM generate_series(1, 5000) AS s(n)",
     "SELECT n, 1 AS q FROM generate_series(1, 5000) AS s(n)", "division by zero"},
    {"MariaDB", db::ServerType::MySql, "QUARVEL_MYSQL", nullptr,
     "SELECT seq AS n, (SELECT 1 UNION ALL SELECT 2 FROM DUAL WHERE seq >= 2500) AS q FROM seq_1_to_5000",
     "SELECT seq AS n, 1 AS q FROM seq_1_to_5000", "Subquery returns more than 1 row"},
    {"Firebird", db::ServerType::Firebird, "QUARVEL_FB", nullptr,
     "EXECUTE BLOCK RETURNS (n INTEGER, q INTEGER) AS BEGIN n = 1; WHILE (n <= 5000) DO BEGIN "
     "q = 1 / (n - 2500); SUSPEND; n = n + 1; END END",
     "EXECUTE BLOCK RETURNS (n INTEGER, q INTEGER) AS BEGIN n = 1; q = 1; WHILE (n <= 5000) DO BEGIN "
     "SUSPEND; n = n + 1; END END", "divide by zero"},
    // The SQLite driver reads a result row by row only when told to step.
    {"SqliteViaOdbc", db::ServerType::Ado, "QUARVEL_ODBC_SQLITE",
     testsupport::steppingSqliteConnectionString,
     "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 5000) "
     "SELECT n, CASE WHEN n < 2500 THEN 1 ELSE abs(-9223372036854775807 - 1) END AS q FROM s",
     "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 5000) SELECT n, 1 AS q FROM s",
     "integer overflow"},
    // psqlODBC reads a result through a cursor only when told to.
    {"PostgreSQLViaOdbc", db::ServerType::Ado, "QUARVEL_PG",
     [] { return "DRIVER={PostgreSQL Unicode};Servername=" + testsupport::testServerValue("QUARVEL_PG", "HOST")
                 + ";Port=" + testsupport::testServerValue("QUARVEL_PG", "PORT") + ";Database="
                 + testsupport::testServerValue("QUARVEL_PG", "DATABASE") + ";UseDeclareFetch=1;Fetch=500"; },
     "SELECT n, 1 / (n - 2500) AS q FROM generate_series(1, 5000) AS s(n)",
     "SELECT n, 1 AS q FROM generate_series(1, 5000) AS s(n)", "division by zero"},
};
// clang-format on

class CutOffResult : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        testsupport::TestServer server = testsupport::testServer(GetParam().envPrefix);
        if (!server.missing.empty())
            GTEST_FAIL() << server.missing;
        if (GetParam().remote)
            server.remote = GetParam().remote();
        connection_ = testsupport::connectTestServer(GetParam().type, server);
        dataset_ = std::make_unique<db::Dataset>(*connection_);
        QObject::connect(dataset_.get(), &db::Dataset::fetchFailed,
            [this](const std::string& message) { failures_.push_back(message); });
        QObject::connect(dataset_.get(), &db::Dataset::resultCutOff, [this] { ++cuts_; });
    }

    /// The first column of every row fetched, as numbers.
    std::vector<int> firstColumn() const
    {
        std::vector<int> values;
        for (std::size_t r = 0; r < dataset_->rowCount(); ++r)
            values.push_back(std::stoi(std::string(dataset_->cell(r, 0).text)));
        return values;
    }

    static std::vector<int> counting(int rows)
    {
        std::vector<int> values;
        for (int n = 1; n <= rows; ++n)
            values.push_back(n);
        return values;
    }

    /// Checks the dataset holds the rows before the failing one, as a cut-off result.
    void expectCutOff(std::size_t failuresBefore)
    {
        ASSERT_TRUE(dataset_->isActive());
        EXPECT_TRUE(dataset_->isIncomplete());
        EXPECT_TRUE(dataset_->allFetched());
        ASSERT_EQ(failures_.size(), failuresBefore + 1);
        EXPECT_NE(failures_.back().find(GetParam().errorText), std::string::npos) << failures_.back();
        EXPECT_EQ(dataset_->fetchError(), failures_.back());
        // The rows that came are the ones before the failure, in order; a driver may hold back a
        // few that came with the failure, never the first block.
        const std::vector<int> rows = firstColumn();
        EXPECT_GE(rows.size(), db::Dataset::kFirstBlock);
        EXPECT_LT(rows.size(), static_cast<std::size_t>(kFailingRow));
        EXPECT_EQ(rows, counting(static_cast<int>(rows.size())));
    }

    std::unique_ptr<db::Connection> connection_;
    std::unique_ptr<db::Dataset> dataset_;
    std::vector<std::string> failures_;
    int cuts_ = 0;
};

TEST_P(CutOffResult, KeepsItsRowsSaysSoOnceAndAsksNoMore)
{
    dataset_->setSql(GetParam().failing);
    ASSERT_NO_THROW(dataset_->open());
    EXPECT_FALSE(dataset_->isIncomplete());
    ASSERT_EQ(dataset_->rowCount(), db::Dataset::kFirstBlock);

    // The navigator's last record: fetches up to the failure, which is not thrown.
    ASSERT_NO_THROW(dataset_->last());
    expectCutOff(0);
    EXPECT_EQ(cuts_, 1);
    const std::size_t rows = dataset_->rowCount();
    EXPECT_EQ(dataset_->recNo(), rows - 1);
    EXPECT_TRUE(dataset_->eof());

    // Asking again fetches nothing and reports nothing.
    EXPECT_EQ(dataset_->fetchMore(1000), 0u);
    dataset_->next();
    dataset_->fetchAll();
    EXPECT_EQ(dataset_->rowCount(), rows);
    EXPECT_EQ(dataset_->recNo(), rows - 1);
    EXPECT_EQ(failures_.size(), 1u);
    EXPECT_EQ(cuts_, 1);

    // A refresh runs the query afresh: the same rows, the failure once more.
    dataset_->moveTo(10);
    ASSERT_NO_THROW(dataset_->refresh());
    EXPECT_FALSE(dataset_->isIncomplete()) << "the first block came whole";
    EXPECT_EQ(dataset_->recNo(), 10u);
    dataset_->fetchAll();
    expectCutOff(1);

    // Once the query no longer fails, a refresh gives the whole result.
    dataset_->setSql(GetParam().whole);
    dataset_->refresh();
    dataset_->fetchAll();
    EXPECT_FALSE(dataset_->isIncomplete());
    EXPECT_EQ(dataset_->fetchError(), "");
    EXPECT_EQ(firstColumn(), counting(kRows));
    EXPECT_EQ(failures_.size(), 2u);
}

TEST_P(CutOffResult, ClosingOrOpeningAnewEndsTheCutOffState)
{
    dataset_->setSql(GetParam().failing);
    dataset_->open();
    dataset_->fetchAll();
    ASSERT_TRUE(dataset_->isIncomplete());
    dataset_->close();
    EXPECT_FALSE(dataset_->isIncomplete());
    EXPECT_EQ(dataset_->fetchError(), "");

    dataset_->setSql(GetParam().whole);
    dataset_->open();
    dataset_->fetchAll();
    EXPECT_FALSE(dataset_->isIncomplete());
    EXPECT_EQ(dataset_->rowCount(), static_cast<std::size_t>(kRows));
}

TEST_P(CutOffResult, StoppingKeepsTheRowsWithoutAFailure)
{
    dataset_->setSql(GetParam().whole);
    dataset_->open();
    dataset_->stopFetching();
    EXPECT_TRUE(dataset_->isIncomplete());
    EXPECT_EQ(dataset_->fetchError(), "");
    EXPECT_EQ(cuts_, 1);
    EXPECT_TRUE(failures_.empty());
    dataset_->last();
    EXPECT_EQ(dataset_->rowCount(), db::Dataset::kFirstBlock);
    // The session serves the next statement.
    dataset_->setSql(GetParam().whole);
    dataset_->open();
    EXPECT_EQ(dataset_->cell(0, 0).text, "1");
}

// The rest handed on block by block, as a CSV file is written, and not kept in the dataset.
TEST_P(CutOffResult, ReadingTheRestHandsItOnWithoutKeepingIt)
{
    const auto readRest = [this](std::vector<int>& values) {
        return dataset_->readRest([&](const db::RowStore& block) {
            for (std::size_t r = 0; r < block.rows(); ++r)
                values.push_back(std::stoi(std::string(block.cell(r, 0).text)));
            return true;
        });
    };
    dataset_->setSql(GetParam().whole);
    dataset_->open();
    std::vector<int> rest;
    EXPECT_TRUE(readRest(rest));
    std::vector<int> all = firstColumn();
    all.insert(all.end(), rest.begin(), rest.end());
    EXPECT_EQ(all, counting(kRows));
    EXPECT_EQ(dataset_->rowCount(), db::Dataset::kFirstBlock) << "the rest is not kept";
    EXPECT_EQ(dataset_->cutOff(), db::Dataset::CutOff::ReadOut);
    EXPECT_EQ(cuts_, 1);
    EXPECT_TRUE(failures_.empty());

    // A failure on the way: the rows before it were handed on, and it is handed to the owner.
    dataset_->setSql(GetParam().failing);
    dataset_->open();
    rest.clear();
    EXPECT_FALSE(readRest(rest));
    EXPECT_EQ(dataset_->cutOff(), db::Dataset::CutOff::Failed);
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_NE(failures_[0].find(GetParam().errorText), std::string::npos) << failures_[0];
    all = firstColumn();
    all.insert(all.end(), rest.begin(), rest.end());
    EXPECT_LT(all.size(), static_cast<std::size_t>(kFailingRow));
    EXPECT_EQ(all, counting(static_cast<int>(all.size())));
}

INSTANTIATE_TEST_SUITE_P(Backends, CutOffResult, testing::ValuesIn(kCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
