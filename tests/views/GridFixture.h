#pragma once

// A query's dataset on the PostgreSQL test server behind a data source, for the grid tests.

#include "db/DataSource.h"
#include "db/Dataset.h"
#include "support/TestConnection.h"

#include <QtGlobal>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace gridtest {

class GridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const testsupport::TestServer server = testsupport::testServer("QUARVEL_PG");
        if (!server.missing.empty())
            GTEST_FAIL() << server.missing;
        connection = testsupport::connectTestServer(db::ServerType::PostgreSql, server);
        dataset = std::make_unique<db::Dataset>(*connection);
        source.setDataset(dataset.get());
    }

    void open(const std::string& sql)
    {
        dataset->setSql(sql);
        dataset->open();
    }

    /// n = 1..rows, with a text column and one that is NULL on every third row.
    static std::string series(int rows)
    {
        return "SELECT n, 'row ' || n AS label, CASE WHEN n % 3 = 0 THEN NULL ELSE n * 2 END AS maybe "
               "FROM generate_series(1, "
            + std::to_string(rows) + ") AS s(n)";
    }

    std::unique_ptr<db::Connection> connection;
    std::unique_ptr<db::Dataset> dataset;
    db::DataSource source;
};

/// Collects the warnings Qt prints (QAbstractItemModelTester reports through them) while it lives.
class WarningCollector {
public:
    WarningCollector()
    {
        current_ = this;
        previous_
            = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
                  if (type != QtDebugMsg && type != QtInfoMsg)
                      current_->warnings.push_back(text.toStdString());
              });
    }
    ~WarningCollector()
    {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    std::vector<std::string> warnings;

private:
    static inline WarningCollector* current_ = nullptr;
    QtMessageHandler previous_;
};

} // namespace gridtest
