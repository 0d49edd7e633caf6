#pragma once

#include "db/Types.h"
#include "exec/StatementTarget.h"

#include <cstddef>

namespace db {
class Connection;
class Dataset;
} // namespace db

namespace exec {

/// The connection and dataset of the current server kind, as a run drives them. The
/// transaction calls throw db::Error. DatabaseTarget is the window's pair; a test may put a
/// connection that fails on purpose in its place.
class RunTarget : public StatementTarget {
public:
    virtual db::Dataset& dataset() = 0;
    /// The server ended the session or the link to it broke (db::Connection::sessionLost).
    virtual bool sessionLost() = 0;

    /// Sending statements ahead of the answers to the ones before them (db::Session has the
    /// rules). The defaults send nothing ahead.
    virtual bool canSendAhead() { return false; }
    virtual db::AheadKind aheadKind(const std::string& sql)
    {
        (void)sql;
        return db::AheadKind::None;
    }
    virtual bool sendAhead(db::AheadCall call, const std::string& sql)
    {
        (void)call;
        (void)sql;
        return false;
    }
    virtual std::size_t aheadCount() { return 0; }
    virtual void dropAhead(std::size_t count) { (void)count; }
};

/// A connection and a dataset on it.
class DatabaseTarget : public RunTarget {
public:
    DatabaseTarget(db::Connection& connection, db::Dataset& dataset)
        : connection_(connection)
        , dataset_(dataset)
    {
    }

    db::Dataset& dataset() override { return dataset_; }
    bool asksWithoutChecking() const override;
    bool inTransaction() override;
    bool sessionLost() override;
    void startTransaction() override;
    void commit() override;
    void rollback() override;
    void prepare(const std::string& text) override;
    void execute() override;
    bool canSendAhead() override;
    db::AheadKind aheadKind(const std::string& sql) override;
    bool sendAhead(db::AheadCall call, const std::string& sql) override;
    std::size_t aheadCount() override;
    void dropAhead(std::size_t count) override;

private:
    db::Connection& connection_;
    db::Dataset& dataset_;
};

} // namespace exec
