/*
 * Connects backend tests to their server and turns query results into plain strings they can
 * compare. SetUp must run before the short connect, which takes the login from server_. NULL, a
 * missing row and a statement that did not fail each come back as fixed words or an empty list.
 */
#include "ServerTest.h"

#include "Contract.h"
#include "db/Dataset.h"

void ServerTest::SetUp()
{
    server_ = testsupport::testServer(prefix_);
    if (!server_.missing.empty())
        GTEST_FAIL() << server_.missing;
}

std::unique_ptr<db::Connection> ServerTest::connect(const std::string& remote)
{
    return connect(remote, server_.user, server_.password);
}

std::unique_ptr<db::Connection> ServerTest::connect(
    const std::string& remote, const std::string& user, const std::string& password)
{
    auto conn = std::make_unique<db::Connection>();
    conn->setServerType(type_);
    conn->setRemoteDatabase(remote);
    conn->setUserName(user);
    conn->setPassword(password);
    conn->open();
    return conn;
}

std::vector<std::string> ServerTest::row(db::Connection& conn, const std::string& sql)
{
    db::Dataset ds(conn);
    ds.setSql(sql);
    ds.open();
    std::vector<std::string> values;
    // The isEmpty test keeps cell(0, c) from being asked for when the query has fields but no row.
    for (std::size_t c = 0; c < ds.fields().size() && !ds.isEmpty(); ++c)
        values.push_back(ds.cell(0, c).isNull ? "NULL" : std::string(ds.cell(0, c).text));
    return values;
}

std::string ServerTest::value(db::Connection& conn, const std::string& sql)
{
    const std::vector<std::string> values = row(conn, sql);
    return values.empty() ? "(no row)" : values[0];
}

std::string ServerTest::failure(db::Connection& conn, const std::string& sql)
{
    // Only db::Error counts as the statement's failure; another kind of exception goes on to the
    // test.
    try {
        contract::execute(conn, sql);
    } catch (const db::Error& e) {
        return e.what();
    }
    return "(no failure)";
}
