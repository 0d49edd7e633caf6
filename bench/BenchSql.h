#pragma once

#include "db/Connection.h"
#include "db/Dataset.h"

#include <memory>
#include <string>

namespace bench {

/// A connection of the benchmark's own beside the window's, for setting up and checking.
inline std::unique_ptr<db::Connection> openConnection(
    db::ServerType type, const std::string& remote, const std::string& user, const std::string& password)
{
    auto conn = std::make_unique<db::Connection>();
    conn->setServerType(type);
    conn->setRemoteDatabase(remote);
    conn->setUserName(user);
    conn->setPassword(password);
    conn->open();
    return conn;
}

/// Runs a text without a result on that connection.
inline void execute(db::Connection& conn, const std::string& sql)
{
    db::Dataset ds(conn);
    ds.setSql(sql);
    ds.execSql();
}

} // namespace bench
