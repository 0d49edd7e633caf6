#include "db/odbc/OdbcCursor.h"

#include "odbc/OdbcHandles.h"

#include <algorithm>
#include <optional>

namespace db::odbcbackend {

namespace {

// How each SQL type is classed, and the bytes its value takes as text (sign, point,
// exponent, fraction and terminator included): 0 where the text has no bound that a driver
// can be trusted on (texts, decimals, binary data).
struct TypeInfo {
    SQLSMALLINT sqlType;
    FieldClass fieldClass;
    SQLLEN textWidth;
};

const TypeInfo kTypes[] = {
    { SQL_BIT, FieldClass::Boolean, 8 },
    { SQL_TINYINT, FieldClass::Integer, 24 },
    { SQL_SMALLINT, FieldClass::Integer, 24 },
    { SQL_INTEGER, FieldClass::Integer, 24 },
    { SQL_BIGINT, FieldClass::Integer, 24 },
    { SQL_DECIMAL, FieldClass::Decimal, 0 },
    { SQL_NUMERIC, FieldClass::Decimal, 0 },
    { SQL_REAL, FieldClass::Float, 48 },
    { SQL_FLOAT, FieldClass::Float, 48 },
    { SQL_DOUBLE, FieldClass::Float, 48 },
    { SQL_TYPE_DATE, FieldClass::Date, 32 },
    { SQL_DATE, FieldClass::Date, 32 },
    { SQL_TYPE_TIME, FieldClass::Time, 48 },
    { SQL_TIME, FieldClass::Time, 48 },
    { SQL_TYPE_TIMESTAMP, FieldClass::DateTime, 48 },
    { SQL_TIMESTAMP, FieldClass::DateTime, 48 },
    { SQL_BINARY, FieldClass::Binary, 0 },
    { SQL_VARBINARY, FieldClass::Binary, 0 },
    { SQL_LONGVARBINARY, FieldClass::Binary, 0 },
    { SQL_CHAR, FieldClass::Text, 0 },
    { SQL_VARCHAR, FieldClass::Text, 0 },
    { SQL_LONGVARCHAR, FieldClass::Text, 0 },
    { SQL_WCHAR, FieldClass::Text, 0 },
    { SQL_WVARCHAR, FieldClass::Text, 0 },
    { SQL_WLONGVARCHAR, FieldClass::Text, 0 },
    { SQL_GUID, FieldClass::Other, 40 },
};

TypeInfo typeInfo(SQLSMALLINT sqlType)
{
    for (const TypeInfo& info : kTypes) {
        if (info.sqlType == sqlType)
            return info;
    }
    return { sqlType, FieldClass::Other, 0 };
}

bool isBinary(SQLSMALLINT sqlType)
{
    return sqlType == SQL_BINARY || sqlType == SQL_VARBINARY || sqlType == SQL_LONGVARBINARY;
}

// Rows per fetch in row arrays: about a megabyte of buffers, at most 1024 rows.
std::size_t rowsForWidth(SQLLEN rowWidth)
{
    const std::size_t rows = static_cast<std::size_t>(1024 * 1024 / std::max<SQLLEN>(rowWidth, 1));
    return std::clamp<std::size_t>(rows, 1, 1024);
}

} // namespace

OdbcCursor::OdbcCursor(const StatementContext& context, SQLHSTMT stmt)
    : context_(context)
    , api_(*context.api)
    , stmt_(stmt)
{
    try {
        describe();
    } catch (...) {
        release();
        throw;
    }
}

OdbcCursor::~OdbcCursor()
{
    if (context_.active && *context_.active == this)
        *context_.active = nullptr;
    release();
}

void OdbcCursor::release()
{
    if (stmt_ == SQL_NULL_HSTMT)
        return;
    // Freeing the statement ends a half-read result at once; the connection is free for the
    // next statement.
    if (context_.running)
        context_.running->forget(stmt_);
    api_.SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    stmt_ = SQL_NULL_HSTMT;
    done_ = true;
}

void OdbcCursor::fail(const char* call, SQLRETURN rc) const
{
    throw Error(odbc::failureText(api_, SQL_HANDLE_STMT, stmt_, call, rc));
}

void OdbcCursor::describe()
{
    SQLSMALLINT count = 0;
    SQLRETURN rc = api_.SQLNumResultCols(stmt_, &count);
    if (!odbc::succeeded(rc))
        fail("SQLNumResultCols", rc);
    fields_.resize(static_cast<std::size_t>(count));
    columns_.resize(static_cast<std::size_t>(count));
    bool allBounded = true;
    for (SQLSMALLINT i = 0; i < count; ++i) {
        std::string name(256, '\0');
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT decimals = 0;
        SQLSMALLINT nullable = 0;
        Column& column = columns_[static_cast<std::size_t>(i)];
        const auto describeColumn = [&] {
            return api_.SQLDescribeCol(stmt_, static_cast<SQLUSMALLINT>(i + 1),
                reinterpret_cast<SQLCHAR*>(name.data()), static_cast<SQLSMALLINT>(name.size()), &nameLength,
                &column.sqlType, &column.size, &decimals, &nullable);
        };
        rc = describeColumn();
        if (odbc::succeeded(rc) && nameLength >= static_cast<SQLSMALLINT>(name.size())) {
            name.assign(static_cast<std::size_t>(nameLength) + 1, '\0');
            rc = describeColumn();
        }
        if (!odbc::succeeded(rc))
            fail("SQLDescribeCol", rc);
        name.resize(std::min(name.find('\0'), name.size()));
        fields_[static_cast<std::size_t>(i)] = { std::move(name), typeInfo(column.sqlType).fieldClass };

        column.cType = isBinary(column.sqlType) ? SQL_C_BINARY : SQL_C_CHAR;
        column.width = typeInfo(column.sqlType).textWidth;
        if (column.width == 0)
            allBounded = false;
    }
    if (count == 0) {
        mode_ = Mode::ValueByValue;
        return;
    }
    if (allBounded || context_.positionedGetData)
        mode_ = Mode::RowArrays;
    else if (context_.getDataExtensions & SQL_GD_BOUND)
        mode_ = Mode::BoundRows;
    else
        mode_ = Mode::ValueByValue;
    recoverable_ = !allBounded && mode_ == Mode::RowArrays;

    // A first guess for the buffer of a value of unbounded size (text, decimal, binary): a
    // longer value is read whole later. Small, so many rows fit a row array and a driver that
    // pads the buffer (SQLite's) has little to pad.
    const SQLULEN cap = 256;
    SQLLEN rowWidth = 0;
    for (Column& column : columns_) {
        if (column.width == 0) {
            const SQLULEN guess
                = column.size == 0 ? cap : column.size * (column.cType == SQL_C_BINARY ? 1 : 4) + 1;
            column.width = static_cast<SQLLEN>(std::clamp<SQLULEN>(guess, 32, cap));
        }
        rowWidth += column.width + static_cast<SQLLEN>(sizeof(SQLLEN));
    }

    if (mode_ == Mode::RowArrays) {
        rowsPerFetch_ = rowsForWidth(rowWidth);
        // A driver without row arrays says so; it then fetches one row at a time.
        if (!odbc::succeeded(api_.SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_ARRAY_SIZE,
                reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(rowsPerFetch_)), 0)))
            rowsPerFetch_ = 1;
    }
    if (mode_ != Mode::ValueByValue)
        bind(rowsPerFetch_);
}

void OdbcCursor::bind(std::size_t rowsPerFetch)
{
    rowStatus_.assign(rowsPerFetch, SQL_ROW_NOROW);
    if (rowsPerFetch > 1) {
        api_.SQLSetStmtAttr(
            stmt_, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
        api_.SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_STATUS_PTR, rowStatus_.data(), 0);
        api_.SQLSetStmtAttr(stmt_, SQL_ATTR_ROWS_FETCHED_PTR, &rowsFetched_, 0);
    }
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        Column& column = columns_[i];
        column.buffer.assign(static_cast<std::size_t>(column.width) * rowsPerFetch, '\0');
        column.indicators.assign(rowsPerFetch, 0);
        const SQLRETURN rc = api_.SQLBindCol(stmt_, static_cast<SQLUSMALLINT>(i + 1), column.cType,
            column.buffer.data(), column.width, column.indicators.data());
        if (!odbc::succeeded(rc))
            fail("SQLBindCol", rc);
    }
}

std::size_t OdbcCursor::nextPiece(
    std::size_t piece, SQLLEN indicator, std::size_t got, std::size_t terminator)
{
    // What the driver says is left, when it says so, bounded so that a length it gets wrong
    // costs at most a piece eight times the last one; else twice the last piece.
    const std::size_t most = piece * 8;
    if (indicator == SQL_NO_TOTAL || indicator < 0 || static_cast<std::size_t>(indicator) <= got)
        return piece * 2;
    const std::size_t left = static_cast<std::size_t>(indicator) - got + terminator;
    return std::clamp(left, piece, most);
}

bool OdbcCursor::readValue(SQLUSMALLINT column, SQLSMALLINT cType, std::string& value)
{
    // A long value comes in pieces that grow, each read straight into the value: some drivers
    // go over the whole value again for every piece (SQLite's measures it), so pieces of one
    // size would make a long value cost the square of its length. The first piece goes to the
    // stack, so that a short value costs one copy.
    const std::size_t terminator = cType == SQL_C_BINARY ? 0 : 1;
    char first[kFirstPiece];
    std::size_t piece = sizeof first;
    value.clear();
    for (bool onStack = true;; onStack = false) {
        const std::size_t at = value.size();
        if (!onStack)
            value.resize(at + piece);
        char* into = onStack ? first : value.data() + at;
        SQLLEN indicator = 0;
        const SQLRETURN rc
            = api_.SQLGetData(stmt_, column, cType, into, static_cast<SQLLEN>(piece), &indicator);
        if (rc == SQL_NO_DATA || !odbc::succeeded(rc) || indicator == SQL_NULL_DATA)
            value.resize(at);
        if (rc == SQL_NO_DATA)
            return true;
        if (!odbc::succeeded(rc))
            fail("SQLGetData", rc);
        if (indicator == SQL_NULL_DATA)
            return false;
        const std::size_t room = piece - terminator;
        const std::size_t got
            = (indicator == SQL_NO_TOTAL || indicator < 0 || static_cast<std::size_t>(indicator) > room)
            ? room
            : static_cast<std::size_t>(indicator);
        if (onStack)
            value.assign(first, got);
        else
            value.resize(at + got);
        if (rc == SQL_SUCCESS)
            return true;
        piece = nextPiece(piece, indicator, got, terminator);
    }
}

bool OdbcCursor::readLongValue(std::size_t row, std::size_t column, std::string& value)
{
    const Column& bound = columns_[column];
    if (mode_ == Mode::RowArrays) {
        // Row arrays of bounded columns never get here unless a driver under-reports a size:
        // that is an error, not a value silently cut.
        if (!recoverable_)
            throw Error("The driver returned a value of column " + fields_[column].name
                + " longer than the size it reported for it");
        if (rowsPerFetch_ > 1) {
            const SQLRETURN rc = api_.SQLSetPos(
                stmt_, static_cast<SQLSETPOSIROW>(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE);
            if (!odbc::succeeded(rc))
                fail("SQLSetPos", rc);
        }
    }
    if (!readValue(static_cast<SQLUSMALLINT>(column + 1), bound.cType, value))
        return false;
    // What was read again must be the value whose start is in the buffer, never another row's.
    // (The length a driver gives for a long value is not trusted: SQLite's wraps.)
    const std::size_t kept = static_cast<std::size_t>(bound.width - (bound.cType == SQL_C_BINARY ? 0 : 1));
    const std::string_view start(bound.buffer.data() + row * static_cast<std::size_t>(bound.width), kept);
    if (value.size() < kept || value.compare(0, kept, start) != 0)
        throw Error("The ODBC driver gave back another value when column " + fields_[column].name
            + " was read again");
    return true;
}

bool OdbcCursor::fetch(RowStore& rows, std::size_t maxRows)
{
    if (done_)
        return false;
    std::optional<RunningStatement::Scope> running;
    if (context_.running)
        running.emplace(*context_.running, stmt_, !rowSeen_);
    return mode_ == Mode::ValueByValue ? fetchValues(rows, maxRows) : fetchBlock(rows, maxRows);
}

bool OdbcCursor::fetchNext()
{
    if (context_.running && context_.running->stopAsked())
        throw Error(kFetchStopped);
    const SQLRETURN rc = api_.SQLFetch(stmt_);
    if (rc == SQL_NO_DATA) {
        release();
        return false;
    }
    if (!odbc::succeeded(rc))
        fail("SQLFetch", rc);
    if (!rowSeen_ && context_.running)
        context_.running->rowsFlow();
    rowSeen_ = true;
    return true;
}

bool OdbcCursor::fetchValues(RowStore& rows, std::size_t maxRows)
{
    for (std::size_t n = 0; n < maxRows; ++n) {
        if (!fetchNext())
            return false;
        rows.beginRow();
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (readValue(static_cast<SQLUSMALLINT>(i + 1), columns_[i].cType, scratch_))
                rows.addValue(scratch_);
            else
                rows.addNull();
        }
        rows.endRow();
    }
    return true;
}

bool OdbcCursor::fetchBlock(RowStore& rows, std::size_t maxRows)
{
    std::size_t handed = 0;
    while (handed < maxRows) {
        if (blockRow_ == blockRows_) {
            rowsFetched_ = 0;
            if (!fetchNext())
                return false;
            blockRows_ = rowsPerFetch_ > 1 ? static_cast<std::size_t>(rowsFetched_) : 1;
            blockRow_ = 0;
            if (blockRows_ == 0) {
                release();
                return false;
            }
        }
        for (; blockRow_ < blockRows_ && handed < maxRows; ++blockRow_) {
            if (rowsPerFetch_ > 1
                && (rowStatus_[blockRow_] == SQL_ROW_NOROW || rowStatus_[blockRow_] == SQL_ROW_DELETED))
                continue;
            if (rowsPerFetch_ > 1 && rowStatus_[blockRow_] == SQL_ROW_ERROR)
                fail("SQLFetch", SQL_ERROR);
            rows.beginRow();
            for (std::size_t i = 0; i < columns_.size(); ++i) {
                Column& column = columns_[i];
                const SQLLEN indicator = column.indicators[blockRow_];
                if (indicator == SQL_NULL_DATA) {
                    rows.addNull();
                    continue;
                }
                const SQLLEN room = column.width - (column.cType == SQL_C_BINARY ? 0 : 1);
                if (indicator == SQL_NO_TOTAL || indicator > room) {
                    if (readLongValue(blockRow_, i, scratch_))
                        rows.addValue(scratch_);
                    else
                        rows.addNull();
                    continue;
                }
                rows.addValue(std::string_view(
                    column.buffer.data() + blockRow_ * static_cast<std::size_t>(column.width),
                    static_cast<std::size_t>(indicator)));
            }
            rows.endRow();
            ++handed;
        }
    }
    return true;
}

} // namespace db::odbcbackend
