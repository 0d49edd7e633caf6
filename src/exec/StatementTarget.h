#pragma once

#include <string>

namespace exec {

/// What one statement of a script does to the connection of the current kind: the tool's
/// transaction calls and the statement itself. The run's target does the work; the pipeline
/// runs the same statement steps over a target of its own that only notes what the work would
/// be, so the two never differ. The transaction calls throw db::Error.
class StatementTarget {
public:
    virtual ~StatementTarget() = default;

    /// The connection-string kind: its connection is asked to commit (a COMMIT in a script)
    /// and to roll back (after a failed statement) without asking first whether a
    /// transaction is open; the other kinds ask.
    virtual bool asksWithoutChecking() const = 0;
    virtual bool inTransaction() = 0;
    virtual void startTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    /// Closes the dataset and gives it the text (every statement of a script, the tool's too).
    virtual void prepare(const std::string& text) = 0;
    /// Executes the prepared text without a result.
    virtual void execute() = 0;
};

} // namespace exec
