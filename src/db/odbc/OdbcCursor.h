#pragma once

// The ODBC backend's result: fetched in row arrays where every column has a known bounded
// size, row by row with bound buffers otherwise (a longer value is read whole with
// SQLGetData), or value by value where the driver allows nothing better.

#include "db/Session.h"
#include "odbc/OdbcApi.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace db::odbcbackend {

/// The statement handle a session's call is working on, for SQLCancel from another thread.
/// A handle is forgotten before it is freed, so a cancel never reaches a freed one.
class RunningStatement {
public:
    /// Marks stmt as running for the scope's life.
    class Scope {
    public:
        Scope(RunningStatement& running, SQLHSTMT stmt)
            : running_(running)
        {
            running_.set(stmt);
        }
        ~Scope() { running_.set(SQL_NULL_HSTMT); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        RunningStatement& running_;
    };

    void set(SQLHSTMT stmt)
    {
        const std::lock_guard lock(mutex_);
        stmt_ = stmt;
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
        if (stmt_ != SQL_NULL_HSTMT)
            api.SQLCancel(stmt_);
    }

private:
    std::mutex mutex_;
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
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
    std::string scratch_;
};

} // namespace db::odbcbackend
