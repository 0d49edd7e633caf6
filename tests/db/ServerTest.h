#pragma once

#include "db/Connection.h"

#include "support/TestServers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/// A fixture for the tests of one backend against its test server: the server's login, a
/// connect to any remote name of it, and the first row of a query as text.
class ServerTest : public ::testing::Test {
protected:
    ServerTest(const char* envPrefix, db::ServerType type)
        : prefix_(envPrefix)
        , type_(type)
    {
    }

    void SetUp() override;

    std::unique_ptr<db::Connection> connect(const std::string& remote);
    /// With another login of the server's.
    std::unique_ptr<db::Connection> connect(
        const std::string& remote, const std::string& user, const std::string& password);
    /// A further variable of the server (PORT, DATABASE, SOCKET, ...).
    std::string serverValue(const std::string& name) const
    {
        return testsupport::testServerValue(prefix_, name);
    }

    /// The first row of a query, NULL as "NULL"; empty when there is no row.
    static std::vector<std::string> row(db::Connection& conn, const std::string& sql);
    /// The first value of a query's first row.
    static std::string value(db::Connection& conn, const std::string& sql);
    /// The message a statement fails with, or "(no failure)".
    static std::string failure(db::Connection& conn, const std::string& sql);

    testsupport::TestServer server_;

private:
    std::string prefix_;
    db::ServerType type_;
};
