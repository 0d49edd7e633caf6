// The PostgreSQL backend, on libpq loaded at run time.
#include "db/Backends.h"
#include "db/ClientLibrary.h"
#include "db/SessionSupport.h"
#include "db/postgres/Libpq.h"
#include "db/postgres/PostgresAhead.h"
#include "db/postgres/PostgresPipeline.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace db {

namespace {

using postgres::Libpq;

const ClientLibraryInfo kLibpq { "PostgreSQL client library", "libpq.so.5", "libpq5" };

// Type OIDs of the built-in types (pg_type.dat); everything else is Other or Text.
FieldClass classOf(Oid type)
{
    switch (type) {
    case 20:
    case 21:
    case 23:
    case 26:
    case 28:
    case 5069:
        return FieldClass::Integer;
    case 1700:
    case 790:
        return FieldClass::Decimal;
    case 700:
    case 701:
        return FieldClass::Float;
    case 16:
        return FieldClass::Boolean;
    case 1082:
        return FieldClass::Date;
    case 1083:
    case 1266:
        return FieldClass::Time;
    case 1114:
    case 1184:
        return FieldClass::DateTime;
    case 17:
        return FieldClass::Binary;
    case 18:
    case 19:
    case 25:
    case 1042:
    case 1043:
    case 114:
    case 3802:
    case 142:
        return FieldClass::Text;
    default:
        return FieldClass::Other;
    }
}

constexpr Oid kBytea = 17;

// "150018" -> 15.18, "90624" -> 9.6 (the numbering changed with version 10).
Version versionFromNumber(int v)
{
    if (v >= 100000)
        return Version { static_cast<std::uint16_t>(v / 10000), static_cast<std::uint16_t>(v % 10000) };
    return Version { static_cast<std::uint16_t>(v / 10000), static_cast<std::uint16_t>((v / 100) % 100) };
}

void ignoreNotice(void*, const char*) { }

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// bytea arrives as text ("\x4142" in the hex output form); the cell holds the bytes.
// Hex is decoded here; the older escape form goes through libpq.
template <class Unescape>
std::string_view decodeBytea(std::string_view text, std::string& buffer, Unescape unescape)
{
    if (text.size() >= 2 && text[0] == '\\' && text[1] == 'x') {
        buffer.resize((text.size() - 2) / 2);
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            const int hi = hexDigit(text[2 + 2 * i]), lo = hexDigit(text[3 + 2 * i]);
            if (hi < 0 || lo < 0)
                return text;
            buffer[i] = static_cast<char>(hi * 16 + lo);
        }
        return buffer;
    }
    buffer = unescape(text);
    return buffer;
}

class PostgresSession;

class PostgresCursor final : public Cursor {
public:
    PostgresCursor(PostgresSession& session, std::vector<Field> fields, std::vector<bool> binary,
        PGresult* first, bool ended)
        : session_(&session)
        , fields_(std::move(fields))
        , binary_(std::move(binary))
        , pending_(first)
        , ended_(ended)
    {
    }
    ~PostgresCursor() override;

    const std::vector<Field>& fields() const override { return fields_; }
    bool fetch(RowStore& rows, std::size_t maxRows) override;

    // The session ended the result (another statement, or the session closed).
    void detach() { session_ = nullptr; }
    PGresult* takePending() { return std::exchange(pending_, nullptr); }
    bool ended() const { return ended_; }

private:
    void addRow(RowStore& rows, PGresult* res);

    PostgresSession* session_;
    std::vector<Field> fields_;
    std::vector<bool> binary_;
    PGresult* pending_;
    // The row set is complete (the end-of-rows result came); later statements' results may
    // still be on the wire.
    bool ended_;
    std::string bytes_;
};

class PostgresSession final : public Session {
public:
    PostgresSession(ClientLibrary library, PGconn* conn)
        : pq_(library)
        , conn_(conn)
        // Made once: PQcancel on it is safe from any thread, PQgetCancel beside a running
        // call is not.
        , cancel_(pq_.getCancel(conn_))
    {
        pq_.setNoticeProcessor(conn_, &ignoreNotice, nullptr);
    }
    ~PostgresSession() override
    {
        close();
        if (cancel_)
            pq_.freeCancel(cancel_);
    }

    void close() override
    {
        if (!conn_)
            return;
        pipeline_.abandon();
        finishCursor();
        pq_.finish(conn_);
        conn_ = nullptr;
    }

    // The server ignores a cancel request that finds its session idle; PQcancel returns once
    // the server has it, so a statement sent afterwards is never hit by it. What was sent ahead
    // is asked to stop too, each call as its answer is read.
    void cancel() override
    {
        pipeline_.cancelPending();
        sendCancel();
    }

    bool inTransaction() override
    {
        if (!conn_)
            return false;
        if (pipeline_.pending())
            return pipeline_.inTransaction();
        PGTransactionStatusType status = pq_.transactionStatus(conn_);
        if (status == PQTRANS_ACTIVE)
            status = statusBeforeCursor_;
        return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
    }

    void startTransaction() override { runCall(AheadCall::StartTransaction, "BEGIN"); }

    void commit() override
    {
        // A failed transaction block answers COMMIT with ROLLBACK and no error; the work is
        // gone, and reporting success would hide that.
        if (runCall(AheadCall::Commit, "COMMIT") == "ROLLBACK")
            throw Error("The transaction had failed; it was rolled back instead of committed");
    }

    void rollback() override { runCall(AheadCall::Rollback, "ROLLBACK"); }

    std::unique_ptr<Cursor> query(const std::string& sql) override;

    void execute(const std::string& sql) override { runCall(AheadCall::Execute, sql); }

    bool canSendAhead() const override { return conn_ && pipeline_.available(); }

    AheadKind aheadKind(const std::string& sql) override
    {
        return pipeline_.available() ? postgres::aheadKindOf(sql) : AheadKind::None;
    }

    bool sendAhead(AheadCall call, const std::string& sql) override
    {
        if (!conn_ || !pipeline_.available())
            return false;
        const AheadKind kind = call == AheadCall::Execute ? aheadKind(sql) : AheadKind::Ordinary;
        if (kind == AheadKind::None)
            throw std::logic_error("A text was sent ahead that can only go alone");
        if (!pipeline_.pending())
            finishCursor(); // a result still open in the grid ends first, as before any statement
        return pipeline_.send(call, sql, kind, pq_.transactionStatus(conn_));
    }

    std::size_t aheadCount() const override { return pipeline_.count(); }

    void dropAhead(std::size_t count) override { pipeline_.drop(count); }

    std::string serverVersionText() override
    {
        if (versionText_.empty()) {
            std::unique_ptr<Cursor> cursor = query("SELECT version()");
            RowStore rows(1);
            cursor->fetch(rows, 2); // the row and the end of the result, so nothing is left to cancel
            if (rows.rows() > 0)
                versionText_ = std::string(rows.cell(0, 0).text);
        }
        return versionText_;
    }
    Version serverVersion() override { return versionFromNumber(pq_.serverVersion(conn_)); }
    Version clientVersion() override { return versionFromNumber(pq_.libVersion()); }

    const Libpq& pq() const { return pq_; }

    // Reads the next result of the running statement; nullptr when it has ended.
    PGresult* nextResult() { return pq_.nextResult(conn_); }

    // The rows of the open cursor ended: the later results (further statements of the same
    // text) are read, and the first failure among them is thrown.
    void cursorEnded(PostgresCursor* cursor)
    {
        if (active_ != cursor)
            return;
        active_ = nullptr;
        cursor->detach();
        if (std::string error = drain(); !error.empty())
            fail(error);
    }

    // A failure's message as the error to throw: SessionLost once the connection is gone
    // (the server ended the session, or the link broke).
    [[noreturn]] void fail(const std::string& message) const
    {
        if (conn_ && pq_.status(conn_) != CONNECTION_OK)
            throw SessionLost(message);
        throw Error(message);
    }

    // The cursor goes away before its rows ended: the rest of the result is abandoned.
    void abandon(PostgresCursor* cursor)
    {
        if (active_ != cursor)
            return;
        finishCursor();
    }

private:
    void sendCancel()
    {
        if (!cancel_)
            return;
        char reason[256];
        pq_.cancel(cancel_, reason, sizeof reason);
    }

    void finishCursor()
    {
        if (!active_)
            return;
        PostgresCursor* cursor = std::exchange(active_, nullptr);
        cursor->detach();
        if (PGresult* pending = cursor->takePending())
            pq_.clear(pending);
        // Outside a transaction block the server is told to stop sending; inside one a
        // cancel would abort the user's whole transaction, so the remaining rows are read
        // and dropped instead.
        if (!cursor->ended() && statusBeforeCursor_ == PQTRANS_IDLE)
            sendCancel();
        drain();
    }

    // Reads every remaining result of the running statement; returns the first failure's
    // message (empty when none). Copy transfers, which this tool does not serve, are ended.
    std::string drain()
    {
        std::string error;
        while (PGresult* res = pq_.nextResult(conn_)) {
            const ExecStatusType status = pq_.resultStatus(res);
            if ((status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE
                    || status == PGRES_NONFATAL_ERROR)
                && error.empty())
                error = trimMessage(pq_.resultErrorMessage(res));
            pq_.clear(res);
            if (status == PGRES_COPY_IN || status == PGRES_COPY_BOTH) {
                pq_.putCopyEnd(conn_, "COPY from the client is not supported by this tool");
            } else if (status == PGRES_COPY_OUT) {
                char* buffer = nullptr;
                while (pq_.getCopyData(conn_, &buffer, 0) > 0)
                    pq_.freemem(buffer);
                if (buffer)
                    pq_.freemem(buffer);
            }
        }
        if (error.empty() && pq_.status(conn_) != CONNECTION_OK)
            error = trimMessage(pq_.errorMessage(conn_));
        return error;
    }

    // A call the run makes: the answer of the call sent ahead for it, else the call alone.
    std::string runCall(AheadCall call, const std::string& sql)
    {
        if (pipeline_.pending())
            if (std::optional<std::string> tag = pipeline_.take(call, sql))
                return *tag;
        return run(sql);
    }

    void send(const std::string& sql)
    {
        if (!conn_)
            throw Error("Database is not connected");
        // What was sent ahead and never asked for is read and dropped first.
        pipeline_.drop(pipeline_.count());
        finishCursor();
        statusBeforeCursor_ = pq_.transactionStatus(conn_);
        if (!pq_.sendQuery(conn_, sql.c_str()))
            fail(trimMessage(pq_.errorMessage(conn_)));
    }

    // Runs a text without a result; returns the command tag of its last statement.
    std::string run(const std::string& sql)
    {
        send(sql);
        std::string error;
        std::string tag;
        while (PGresult* res = pq_.nextResult(conn_)) {
            const ExecStatusType status = pq_.resultStatus(res);
            if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE) {
                if (error.empty())
                    error = trimMessage(pq_.resultErrorMessage(res));
            } else {
                tag = pq_.cmdStatus(res);
            }
            pq_.clear(res);
            if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
                if (std::string more = drain(); error.empty())
                    error = more;
                break;
            }
        }
        if (error.empty() && pq_.status(conn_) != CONNECTION_OK)
            error = trimMessage(pq_.errorMessage(conn_));
        if (!error.empty())
            fail(error);
        return tag;
    }

    friend class PostgresCursor;
    Libpq pq_;
    PGconn* conn_;
    PGcancel* cancel_;
    postgres::PostgresPipeline pipeline_ { pq_, conn_, [this] { sendCancel(); } };
    PostgresCursor* active_ = nullptr;
    PGTransactionStatusType statusBeforeCursor_ = PQTRANS_IDLE;
    std::string versionText_;
};

PostgresCursor::~PostgresCursor()
{
    if (session_)
        session_->abandon(this);
}

void PostgresCursor::addRow(RowStore& rows, PGresult* res)
{
    const Libpq& pq = session_->pq();
    rows.beginRow();
    const int n = static_cast<int>(fields_.size());
    for (int c = 0; c < n; ++c) {
        if (pq.getisnull(res, 0, c)) {
            rows.addNull();
            continue;
        }
        const char* text = pq.getvalue(res, 0, c);
        const std::size_t length = static_cast<std::size_t>(pq.getlength(res, 0, c));
        if (binary_[c]) {
            rows.addValue(decodeBytea(std::string_view(text, length), bytes_, [&](std::string_view escaped) {
                std::size_t size = 0;
                unsigned char* raw = pq.unescapeBytea(
                    reinterpret_cast<const unsigned char*>(std::string(escaped).c_str()), &size);
                std::string out(reinterpret_cast<const char*>(raw), size);
                pq.freemem(raw);
                return out;
            }));
        } else {
            rows.addValue(std::string_view(text, length));
        }
    }
    rows.endRow();
}

bool PostgresCursor::fetch(RowStore& rows, std::size_t maxRows)
{
    if (!session_)
        return false;
    const Libpq& pq = session_->pq();
    for (std::size_t i = 0; i < maxRows && !ended_; ++i) {
        PGresult* res = pending_ ? std::exchange(pending_, nullptr) : session_->nextResult();
        if (!res) {
            ended_ = true;
            break;
        }
        const ExecStatusType status = pq.resultStatus(res);
        if (status == PGRES_SINGLE_TUPLE) {
            addRow(rows, res);
            pq.clear(res);
            continue;
        }
        std::string error;
        if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE)
            error = trimMessage(pq.resultErrorMessage(res));
        else if (status == PGRES_TUPLES_OK && pq.ntuples(res) > 0)
            for (int r = 0; r < pq.ntuples(res); ++r)
                addRow(rows, res); // not reached in single-row mode; kept for safety
        pq.clear(res);
        ended_ = true;
        if (!error.empty()) {
            PostgresSession* session = session_;
            session->abandon(this);
            session->fail(error);
        }
    }
    if (ended_) {
        session_->cursorEnded(this);
        return false;
    }
    return true;
}

std::unique_ptr<Cursor> PostgresSession::query(const std::string& sql)
{
    send(sql);
    if (!pq_.setSingleRowMode(conn_)) {
        drain();
        throw Error("Cannot read the result row by row");
    }
    // The first result that carries a row description is the one shown; results of
    // statements before it (commands) only count for their errors.
    while (true) {
        PGresult* res = pq_.nextResult(conn_);
        if (!res) {
            if (pq_.status(conn_) != CONNECTION_OK)
                fail(trimMessage(pq_.errorMessage(conn_)));
            return std::make_unique<EmptyCursor>();
        }
        const ExecStatusType status = pq_.resultStatus(res);
        if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
            const int n = pq_.nfields(res);
            std::vector<Field> fields;
            std::vector<bool> binary;
            fields.reserve(n);
            for (int c = 0; c < n; ++c) {
                const Oid type = pq_.ftype(res, c);
                fields.push_back(Field { pq_.fname(res, c), classOf(type) });
                binary.push_back(type == kBytea);
            }
            const bool ended = status == PGRES_TUPLES_OK;
            if (ended)
                pq_.clear(res);
            auto cursor = std::make_unique<PostgresCursor>(
                *this, std::move(fields), std::move(binary), ended ? nullptr : res, ended);
            active_ = cursor.get();
            return cursor;
        }
        if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE) {
            std::string error = trimMessage(pq_.resultErrorMessage(res));
            pq_.clear(res);
            drain();
            fail(error);
        }
        pq_.clear(res);
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
            std::string error = drain();
            if (!error.empty())
                fail(error);
            return std::make_unique<EmptyCursor>();
        }
    }
}

// host:database, host:port:database, [v6]:port:database; anything with '=' or a URI prefix
// is a libpq connection string and passes as it is.
struct PgTarget {
    std::string conninfo; // when the remote name is a connection string or URI
    std::string host, port, database;
};

PgTarget parseRemote(const std::string& remote)
{
    PgTarget t;
    if (remote.find('=') != std::string::npos || remote.rfind("postgresql://", 0) == 0
        || remote.rfind("postgres://", 0) == 0) {
        t.conninfo = remote;
        return t;
    }
    std::string rest = remote;
    if (!rest.empty() && rest[0] == '[') {
        const auto close = rest.find(']');
        if (close != std::string::npos) {
            t.host = rest.substr(1, close - 1);
            rest = rest.substr(close + 1);
            if (!rest.empty() && rest[0] == ':')
                rest.erase(0, 1);
        }
    } else if (const auto colon = rest.find(':'); colon != std::string::npos) {
        t.host = rest.substr(0, colon);
        rest = rest.substr(colon + 1);
    } else {
        t.database = rest;
        return t;
    }
    if (const auto colon = rest.find(':');
        colon != std::string::npos && colon > 0 && rest.find_first_not_of("0123456789") == colon) {
        t.port = rest.substr(0, colon);
        rest = rest.substr(colon + 1);
    }
    t.database = rest;
    return t;
}

} // namespace

std::unique_ptr<Session> openPostgresSession(const ConnectParams& params)
{
    ClientLibrary library = ClientLibrary::load(kLibpq, params.clientLibrary);
    Libpq pq(library);

    const PgTarget target = parseRemote(params.remote);
    std::vector<const char*> keys;
    std::vector<std::string> values;
    auto add = [&](const char* key, const std::string& value) {
        if (!value.empty()) {
            keys.push_back(key);
            values.push_back(value);
        }
    };
    // Our defaults first, so that a connection string may override them; the login's user
    // and password after it, since the user typed them for this connect.
    add("client_encoding", "UTF8");
    add("fallback_application_name", "Quarvel");
    if (params.connectTimeoutSeconds > 0)
        add("connect_timeout", std::to_string(params.connectTimeoutSeconds));
    if (!target.conninfo.empty()) {
        add("dbname", target.conninfo);
    } else {
        add("host", target.host);
        add("port", target.port);
        add("dbname", target.database);
    }
    add("user", params.user);
    add("password", params.password);
    keys.push_back(nullptr);
    std::vector<const char*> valuePointers;
    for (const std::string& v : values)
        valuePointers.push_back(v.c_str());
    valuePointers.push_back(nullptr);

    PGconn* conn = pq.connectdbParams(keys.data(), valuePointers.data(), target.conninfo.empty() ? 0 : 1);
    for (std::size_t i = 0; i < values.size(); ++i)
        if (std::strcmp(keys[i], "password") == 0)
            std::fill(values[i].begin(), values[i].end(), '\0');
    if (!conn)
        throw Error("Out of memory while connecting");
    if (pq.status(conn) != CONNECTION_OK) {
        std::string message = trimMessage(pq.errorMessage(conn));
        pq.finish(conn);
        throw Error(message);
    }
    auto session = std::make_unique<PostgresSession>(std::move(library), conn);
    // Dates and times as ISO text whatever the server's default; the day-month order stays.
    const char* dateStyle = pq.parameterStatus(conn, "DateStyle");
    if (!dateStyle || std::strncmp(dateStyle, "ISO", 3) != 0) {
        const std::string order = dateStyle && std::strstr(dateStyle, "DMY") ? "DMY"
            : dateStyle && std::strstr(dateStyle, "YMD")                     ? "YMD"
                                                                             : "MDY";
        session->execute("SET DateStyle TO ISO, " + order);
    }
    return session;
}

} // namespace db
