#pragma once

// The ODBC backend's result: fetched in row arrays where every column has a known bounded
// size, row by row with bound buffers otherwise (a longer value is read whole with
// SQLGetData), or value by value where the driver allows nothing better.

#include "db/Session.h"
#include "odbc/OdbcApi.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace db::odbcbackend {

/// The statement handle a session's call is working on, for SQLCancel from another thread.
/// A handle is forgotten before it is freed, so a cancel never reaches a freed one.
///
/// Once a statement's rows flow, a fetch is not cancelled that way: a driver may end the
/// statement under the fetch that runs on it (SQLite's did, and crashed). The cancel then only
/// asks the fetch to end before its next row (stopAsked()). The first row, where a driver may
/// do the statement's whole work, is still cancelled.
class RunningStatement {
public:
    /// Marks stmt as running for the scope's life.
    class Scope {
    public:
        Scope(RunningStatement& running, SQLHSTMT stmt, bool cancellable = true)
            : running_(running)
        {
            running_.set(stmt, cancellable);
        }
        ~Scope() { running_.set(SQL_NULL_HSTMT, true); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        RunningStatement& running_;
    };

    void set(SQLHSTMT stmt, bool cancellable)
    {
        const std::lock_guard lock(mutex_);
        stmt_ = stmt;
        cancellable_ = cancellable;
        if (stmt != SQL_NULL_HSTMT)
            stopAsked_ = false;
    }
    /// A cancel came while a fetch ran.
    bool stopAsked() const { return stopAsked_.load(); }
    /// The rows of the running statement flow: from now on a cancel only asks.
    void rowsFlow()
    {
        const std::lock_guard lock(mutex_);
        cancellable_ = false;
    }
    /// Before stmt is freed.
    void forget(SQLHSTMT stmt)
    {
        const std::lock_guard lock(mutex_);
        if (stmt_ == stmt)
            stmt_ = SQL_NULL_HSTMT;
    }
    void cancel(const odbc::OdbcApi& api)
    {
        const std::lock_guard lock(mutex_);
        if (stmt_ == SQL_NULL_HSTMT)
            return;
        if (cancellable_)
            api.SQLCancel(stmt_);
        else
            stopAsked_ = true;
    }

private:
    std::mutex mutex_;
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
    bool cancellable_ = true;
    std::atomic<bool> stopAsked_ { false };
};

/// What a cursor needs of its session's connection.
class OdbcCursor;

struct StatementContext {
    std::shared_ptr<const odbc::OdbcApi> api;
    /// The session's open cursor, cleared by the cursor when it goes.
    std::shared_ptr<OdbcCursor*> active;
    std::shared_ptr<RunningStatement> running;
    SQLHDBC dbc = SQL_NULL_HDBC;
    /// SQL_GETDATA_EXTENSIONS of the driver.
    SQLUINTEGER getDataExtensions = 0;
    /// Whether a value of a fetched row array that did not fit its buffer can be read again
    /// (SQLSetPos to its row, then SQLGetData).
    bool positionedGetData = false;
};

class OdbcCursor final : public Cursor {
public:
    /// Takes an executed statement whose current result has columns.
    OdbcCursor(const StatementContext& context, SQLHSTMT stmt);
    ~OdbcCursor() override;

    const std::vector<Field>& fields() const override { return fields_; }
    bool fetch(RowStore& rows, std::size_t maxRows) override;

    /// Frees the statement now (the session closes under it); fetch then finds no rows.
    void release();
    /// The failure of a fetch that a cancel asked to end.
    static constexpr const char* kFetchStopped = "The fetch was stopped";

    /// RowArrays: many rows per fetch into bound buffers; a value longer than its buffer is
    /// read again (recoverable_) or cannot occur (every column of bounded size).
    /// BoundRows: one row per fetch into bound buffers, longer values read by SQLGetData.
    /// ValueByValue: SQLGetData for every value.
    enum class Mode { RowArrays, BoundRows, ValueByValue };
    Mode mode() const { return mode_; }

private:
    struct Column {
        SQLSMALLINT sqlType = 0;
        SQLULEN size = 0;
        SQLSMALLINT cType = SQL_C_CHAR;
        SQLLEN width = 0; ///< bytes per value in the bound buffer (with the terminator)
        std::vector<char> buffer;
        std::vector<SQLLEN> indicators;
    };

    void describe();
    void bind(std::size_t rowsPerFetch);
    bool fetchBlock(RowStore& rows, std::size_t maxRows);
    /// The next row or row array; false (and the statement freed) at the end.
    bool fetchNext();
    bool fetchValues(RowStore& rows, std::size_t maxRows);
    /// Reads one value whole with SQLGetData, in pieces that grow; false when it is NULL.
    bool readValue(SQLUSMALLINT column, SQLSMALLINT cType, std::string& value);
    /// The size of the piece after one of `piece` bytes that brought `got` of a value whose
    /// length the driver gave as `indicator` (SQL_NO_TOTAL when it cannot tell).
    static std::size_t nextPiece(
        std::size_t piece, SQLLEN indicator, std::size_t got, std::size_t terminator);
    static constexpr std::size_t kFirstPiece = 16384;
    /// A value that did not fit its bound buffer, read whole.
    bool readLongValue(std::size_t row, std::size_t column, std::string& value);
    [[noreturn]] void fail(const char* call, SQLRETURN rc) const;

    StatementContext context_;
    const odbc::OdbcApi& api_;
    SQLHSTMT stmt_;
    std::vector<Field> fields_;
    std::vector<Column> columns_;
    Mode mode_ = Mode::ValueByValue;
    bool recoverable_ = false;
    std::size_t rowsPerFetch_ = 1;
    std::vector<SQLUSMALLINT> rowStatus_;
    SQLULEN rowsFetched_ = 0;
    // Rows of the last block not yet handed out (a block may bring more than asked for).
    std::size_t blockRow_ = 0;
    std::size_t blockRows_ = 0;
    bool done_ = false;
    bool rowSeen_ = false; // the first row came: the rows flow
    std::string scratch_;
};

} // namespace db::odbcbackend
