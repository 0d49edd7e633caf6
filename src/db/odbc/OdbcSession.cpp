#include "db/Backends.h"
#include "db/Connection.h"
#include "db/SessionSupport.h"
#include "db/odbc/OdbcCursor.h"
#include "db/odbc/OdbcTargets.h"
#include "db/odbc/ScriptTransaction.h"
#include "odbc/ConnectionString.h"
#include "odbc/OdbcError.h"
#include "odbc/OdbcHandles.h"

#include <algorithm>
#include <cctype>

namespace db {

namespace odbcbackend {

namespace {

// The first two numbers of a version text ("15.00.0018", "10.11.19-MariaDB", "0.9998").
Version parseVersion(const std::string& text)
{
    unsigned long numbers[2] = { 0, 0 };
    std::size_t found = 0;
    for (std::size_t i = 0; i < text.size() && found < 2;) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            // Only the digits right after the first number's point count as its minor.
            if (found == 1 && text[i] != '.')
                break;
            ++i;
            continue;
        }
        std::size_t end = i;
        unsigned long value = 0;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) && value <= 0xFFFF)
            value = value * 10 + static_cast<unsigned long>(text[end++] - '0');
        numbers[found++] = std::min<unsigned long>(value, 0xFFFF);
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        i = end;
    }
    return { static_cast<std::uint16_t>(numbers[0]), static_cast<std::uint16_t>(numbers[1]) };
}

// Whether a failure on the handle came from a connection that is gone: a diagnostic record in
// SQLSTATE class 08 (connection exception), or the driver now reports the connection dead
// (MariaDB Connector/ODBC answers a KILL with 70100, which a cancelled query shares).
bool connectionGone(const odbc::OdbcApi& api, SQLHDBC dbc, SQLSMALLINT handleType, SQLHANDLE handle)
{
    for (const odbc::DiagnosticRecord& record : odbc::diagnosticRecords(api, handleType, handle))
        if (record.state.rfind("08", 0) == 0)
            return true;
    SQLUINTEGER dead = SQL_CD_FALSE;
    return odbc::succeeded(api.SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr))
        && dead == SQL_CD_TRUE;
}

// A result whose failures say when the connection is gone; the cursor itself reads rows only.
class WatchedCursor final : public Cursor {
public:
    WatchedCursor(std::unique_ptr<OdbcCursor> cursor, const StatementContext& context)
        : cursor_(std::move(cursor))
        , context_(context)
    {
    }

    const std::vector<Field>& fields() const override { return cursor_->fields(); }

    bool fetch(RowStore& rows, std::size_t maxRows) override
    {
        try {
            return cursor_->fetch(rows, maxRows);
        } catch (const SessionLost&) {
            throw;
        } catch (const Error& e) {
            if (connectionGone(*context_.api, context_.dbc, SQL_HANDLE_DBC, context_.dbc))
                throw SessionLost(e.what());
            throw;
        }
    }

private:
    std::unique_ptr<OdbcCursor> cursor_;
    StatementContext context_;
};

class OdbcSession final : public Session {
public:
    OdbcSession(
        std::shared_ptr<const odbc::OdbcApi> api, const ConnectTarget& target, const ConnectParams& params)
        : api_(std::move(api))
        , env_(*api_)
        , dbc_(env_)
    {
        dbc_.setLoginTimeout(params.connectTimeoutSeconds);
        try {
            if (target.connectionString.empty())
                dbc_.connect(target.dataSource, params.user, params.password);
            else
                dbc_.driverConnect(odbc::withLogin(target.connectionString, params.user, params.password));
        } catch (const odbc::Error& error) {
            throw Error(error.what());
        }
        context_.api = api_;
        context_.active = std::make_shared<OdbcCursor*>(nullptr);
        context_.running = running_;
        context_.dbc = dbc_.handle();
        api_->SQLGetInfo(dbc_.handle(), SQL_GETDATA_EXTENSIONS, &context_.getDataExtensions,
            sizeof context_.getDataExtensions, nullptr);
        context_.positionedGetData = canReadRowArraysAgain();
    }

    ~OdbcSession() override
    {
        try {
            close();
        } catch (const std::exception&) {
            // The handles are freed by their owners whatever the driver says.
        }
    }

    void close() override
    {
        endCursor();
        if (!dbc_.isConnected())
            return;
        if (toolTransaction_) {
            toolTransaction_ = false;
            api_->SQLEndTran(SQL_HANDLE_DBC, dbc_.handle(), SQL_ROLLBACK);
        } else if (scriptTransaction_) {
            try {
                execute("ROLLBACK");
            } catch (const Error&) {
                // Disconnecting ends the server's transaction as well.
            }
        }
        scriptTransaction_ = false;
        try {
            dbc_.disconnect();
        } catch (const odbc::Error& error) {
            throw Error(error.what());
        }
    }

    // ODBC cannot ask the server whether a transaction is open: the tool's own (the driver in
    // manual-commit mode), or one that a statement opened while the driver was in autocommit
    // mode, recognised by its text once it has run (ScriptTransaction.h).
    bool inTransaction() override { return toolTransaction_ || scriptTransaction_; }

    void startTransaction() override
    {
        requireConnected();
        if (inTransaction())
            throw Error(Connection::kTransactionActive);
        setAutocommit(false);
        toolTransaction_ = true;
    }

    void commit() override { endTransaction(SQL_COMMIT); }
    void rollback() override { endTransaction(SQL_ROLLBACK); }

    void cancel() override { running_->cancel(*api_); }

    std::unique_ptr<Cursor> query(const std::string& sql) override
    {
        SQLHSTMT stmt = run(sql);
        noteTransactionEffect(sql);
        RunningStatement::Scope running(*running_, stmt);
        // The first result that has columns is the query's; counts of statements before it
        // are passed over.
        SQLSMALLINT columns = 0;
        for (;;) {
            api_->SQLNumResultCols(stmt, &columns);
            if (columns > 0)
                break;
            const SQLRETURN rc = api_->SQLMoreResults(stmt);
            if (rc == SQL_NO_DATA)
                break;
            if (!odbc::succeeded(rc))
                failStatement(stmt, "SQLMoreResults", rc);
        }
        if (columns == 0) {
            running_->forget(stmt);
            api_->SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            return std::make_unique<EmptyCursor>();
        }
        auto cursor = std::make_unique<OdbcCursor>(context_, stmt);
        *context_.active = cursor.get();
        return std::make_unique<WatchedCursor>(std::move(cursor), context_);
    }

    void execute(const std::string& sql) override
    {
        SQLHSTMT stmt = run(sql);
        RunningStatement::Scope running(*running_, stmt);
        // Every result of a batch is stepped over, so an error in a later one is reported.
        for (;;) {
            const SQLRETURN rc = api_->SQLMoreResults(stmt);
            if (rc == SQL_NO_DATA)
                break;
            if (!odbc::succeeded(rc))
                failStatement(stmt, "SQLMoreResults", rc);
        }
        running_->forget(stmt);
        api_->SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        noteTransactionEffect(sql);
    }

    std::string serverVersionText() override
    {
        requireConnected();
        std::string text = dbc_.infoText(SQL_DBMS_NAME);
        const std::string version = dbc_.infoText(SQL_DBMS_VER);
        if (!version.empty())
            text += (text.empty() ? "" : " ") + version;
        const std::string driver = dbc_.infoText(SQL_DRIVER_NAME);
        if (!driver.empty())
            text += "\nODBC driver " + driver + " " + dbc_.infoText(SQL_DRIVER_VER);
        return text;
    }

    Version serverVersion() override
    {
        requireConnected();
        return parseVersion(dbc_.infoText(SQL_DBMS_VER));
    }

    Version clientVersion() override
    {
        requireConnected();
        return parseVersion(dbc_.infoText(SQL_DRIVER_VER));
    }

private:
    // Row arrays with values longer than their buffer need SQLSetPos and SQLGetData on the
    // fetched rows (SQL_GD_BLOCK). MariaDB Connector/ODBC 3.1 claims both but reads another
    // row, so only psqlODBC, which does it right, gets row arrays for such results; every
    // other driver fetches them row by row.
    bool canReadRowArraysAgain() const
    {
        SQLUSMALLINT setPos = SQL_FALSE;
        if (!(context_.getDataExtensions & SQL_GD_BLOCK) || !api_->SQLSetPos.resolved()
            || !odbc::succeeded(api_->SQLGetFunctions(dbc_.handle(), SQL_API_SQLSETPOS, &setPos))
            || setPos != SQL_TRUE)
            return false;
        std::string driver = dbc_.infoText(SQL_DRIVER_NAME);
        std::transform(
            driver.begin(), driver.end(), driver.begin(), [](unsigned char c) { return std::tolower(c); });
        return driver.find("psqlodbc") != std::string::npos;
    }

    void requireConnected() const
    {
        if (!dbc_.isConnected())
            throw Error(Connection::kNotConnected);
    }

    // The dataset ends its cursor before the next statement; should one still be open, it is
    // ended here, since many drivers allow only one active statement per connection.
    void endCursor()
    {
        if (context_.active && *context_.active) {
            (*context_.active)->release();
            *context_.active = nullptr;
        }
    }

    SQLHSTMT run(const std::string& sql)
    {
        requireConnected();
        endCursor();
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLRETURN rc = api_->SQLAllocHandle(SQL_HANDLE_STMT, dbc_.handle(), &stmt);
        if (!odbc::succeeded(rc))
            fail(SQL_HANDLE_DBC, dbc_.handle(), "SQLAllocHandle", rc);
        // The text is used as given: no escape-clause scanning by the driver.
        api_->SQLSetStmtAttr(stmt, SQL_ATTR_NOSCAN, reinterpret_cast<SQLPOINTER>(SQL_NOSCAN_ON), 0);
        const RunningStatement::Scope running(*running_, stmt);
        rc = api_->SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.data())),
            static_cast<SQLINTEGER>(sql.size()));
        // A searched UPDATE or DELETE that touches no row answers SQL_NO_DATA: not a failure.
        if (!odbc::succeeded(rc) && rc != SQL_NO_DATA)
            failStatement(stmt, "SQLExecDirect", rc);
        return stmt;
    }

    [[noreturn]] void failStatement(SQLHSTMT stmt, const char* call, SQLRETURN rc)
    {
        try {
            fail(SQL_HANDLE_STMT, stmt, call, rc);
        } catch (...) {
            running_->forget(stmt);
            api_->SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            throw;
        }
    }

    // The failure of a call on a handle of this connection, with every diagnostic record (read
    // before the driver is asked anything else, which would clear them).
    [[noreturn]] void fail(SQLSMALLINT handleType, SQLHANDLE handle, const char* call, SQLRETURN rc) const
    {
        const std::string message = odbc::failureText(*api_, handleType, handle, call, rc);
        if (connectionGone(*api_, dbc_.handle(), handleType, handle))
            throw SessionLost(message);
        throw Error(message);
    }

    void setAutocommit(bool on)
    {
        const SQLRETURN rc = api_->SQLSetConnectAttr(dbc_.handle(), SQL_ATTR_AUTOCOMMIT,
            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
            SQL_IS_UINTEGER);
        if (!odbc::succeeded(rc))
            fail(SQL_HANDLE_DBC, dbc_.handle(), "SQLSetConnectAttr", rc);
    }

    // The tool's transaction ends through the driver; one that a statement opened in
    // autocommit mode ends with the statement that the server knows for it.
    void endTransaction(SQLSMALLINT completion)
    {
        requireConnected();
        if (scriptTransaction_ && !toolTransaction_) {
            execute(completion == SQL_COMMIT ? "COMMIT" : "ROLLBACK");
            return;
        }
        if (!toolTransaction_)
            throw Error(Connection::kNoTransaction);
        const SQLRETURN rc = api_->SQLEndTran(SQL_HANDLE_DBC, dbc_.handle(), completion);
        bool lost = false;
        if (!odbc::succeeded(rc)) {
            // A connection that is gone took its transaction with it: the server discards
            // what was not committed, so a roll back has nothing left to do. A commit that
            // meets a lost connection stays a failure, since its outcome is unknown.
            const std::string message
                = odbc::failureText(*api_, SQL_HANDLE_DBC, dbc_.handle(), "SQLEndTran", rc);
            lost = connectionGone(*api_, dbc_.handle(), SQL_HANDLE_DBC, dbc_.handle());
            if (lost && completion == SQL_COMMIT)
                throw SessionLost(message);
            if (!lost)
                throw Error(message);
        }
        toolTransaction_ = false;
        scriptTransaction_ = false;
        // On a lost connection there is no mode left to set; the next statement says so.
        if (!lost)
            setAutocommit(true);
    }

    // After a statement that ran: one that opened a transaction in autocommit mode makes it
    // the session's; one that ended a transaction ends the tool's as well, whose driver would
    // otherwise go on in manual-commit mode and open the next one unseen.
    void noteTransactionEffect(const std::string& sql)
    {
        switch (transactionEffect(sql)) {
        case TransactionEffect::Begins:
            if (!toolTransaction_)
                scriptTransaction_ = true;
            break;
        case TransactionEffect::Ends:
            scriptTransaction_ = false;
            if (toolTransaction_) {
                toolTransaction_ = false;
                setAutocommit(true);
            }
            break;
        case TransactionEffect::None:
            break;
        }
    }

    std::shared_ptr<const odbc::OdbcApi> api_;
    odbc::Environment env_;
    odbc::DbcHandle dbc_;
    std::shared_ptr<RunningStatement> running_ = std::make_shared<RunningStatement>();
    StatementContext context_;
    bool toolTransaction_ = false;
    bool scriptTransaction_ = false;
};

} // namespace

} // namespace odbcbackend

std::unique_ptr<Session> openOdbcSession(ServerType type, const ConnectParams& params)
{
    std::shared_ptr<const odbc::OdbcApi> api = odbcbackend::loadClient(type, params);
    const odbcbackend::ConnectTarget target = odbcbackend::withConnectTimeout(
        *api, odbcbackend::connectTarget(*api, type, params), params.connectTimeoutSeconds);
    try {
        return std::make_unique<odbcbackend::OdbcSession>(std::move(api), target, params);
    } catch (const odbc::Error& error) {
        throw Error(error.what());
    }
}

} // namespace db
