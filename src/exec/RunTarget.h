#pragma once

namespace db {
class Connection;
class Dataset;
} // namespace db

namespace exec {

/// The connection and dataset of the current server kind, as a run drives them. The
/// transaction calls throw db::Error. DatabaseTarget is the window's pair; a test may put a
/// connection that fails on purpose in its place.
class RunTarget {
public:
    virtual ~RunTarget() = default;

    virtual db::Dataset& dataset() = 0;
    /// The connection-string kind: its connection is asked to commit (a COMMIT in a script)
    /// and to roll back (after a failed statement) without asking first whether a
    /// transaction is open; the other kinds ask.
    virtual bool asksWithoutChecking() const = 0;
    virtual bool inTransaction() = 0;
    /// The server ended the session or the link to it broke (db::Connection::sessionLost).
    virtual bool sessionLost() = 0;
    virtual void startTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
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

private:
    db::Connection& connection_;
    db::Dataset& dataset_;
};

} // namespace exec
