// The MySQL backend, on MariaDB Connector/C loaded at run time.
#include "db/AnswerSpin.h"
#include "db/Backends.h"
#include "db/ClientLibrary.h"
#include "db/SessionSupport.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <mutex>
#include <utility>
#include <vector>

namespace db {

namespace {

const ClientLibraryInfo kConnector { "MariaDB client library", "libmariadb.so.3", "libmariadb3" };

struct Connector {
    explicit Connector(const ClientLibrary& lib)
        : init(lib.function<decltype(&::mysql_init)>("mysql_init"))
        , options(lib.function<decltype(&::mysql_options)>("mysql_options"))
        , realConnect(lib.function<decltype(&::mysql_real_connect)>("mysql_real_connect"))
        , error(lib.function<decltype(&::mysql_error)>("mysql_error"))
        , errnum(lib.function<decltype(&::mysql_errno)>("mysql_errno"))
        , close(lib.function<decltype(&::mysql_close)>("mysql_close"))
        , realQuery(lib.function<decltype(&::mysql_real_query)>("mysql_real_query"))
        , sendQuery(lib.function<decltype(&::mysql_send_query)>("mysql_send_query"))
        , readQueryResult(lib.function<decltype(&::mysql_read_query_result)>("mysql_read_query_result"))
        , getSocket(lib.function<decltype(&::mysql_get_socket)>("mysql_get_socket"))
        , useResult(lib.function<decltype(&::mysql_use_result)>("mysql_use_result"))
        , fieldCount(lib.function<decltype(&::mysql_field_count)>("mysql_field_count"))
        , numFields(lib.function<decltype(&::mysql_num_fields)>("mysql_num_fields"))
        , fetchFields(lib.function<decltype(&::mysql_fetch_fields)>("mysql_fetch_fields"))
        , fetchRow(lib.function<decltype(&::mysql_fetch_row)>("mysql_fetch_row"))
        , fetchLengths(lib.function<decltype(&::mysql_fetch_lengths)>("mysql_fetch_lengths"))
        , freeResult(lib.function<decltype(&::mysql_free_result)>("mysql_free_result"))
        , moreResults(lib.function<decltype(&::mysql_more_results)>("mysql_more_results"))
        , nextResult(lib.function<decltype(&::mysql_next_result)>("mysql_next_result"))
        , serverInfo(lib.function<decltype(&::mysql_get_server_info)>("mysql_get_server_info"))
        , serverVersion(lib.function<decltype(&::mysql_get_server_version)>("mysql_get_server_version"))
        , clientVersion(lib.function<decltype(&::mysql_get_client_version)>("mysql_get_client_version"))
        , commit(lib.function<decltype(&::mysql_commit)>("mysql_commit"))
        , rollback(lib.function<decltype(&::mysql_rollback)>("mysql_rollback"))
        , getInfo(lib.optionalFunction<decltype(&::mariadb_get_infov)>("mariadb_get_infov"))
        , threadId(lib.function<decltype(&::mysql_thread_id)>("mysql_thread_id"))
    {
    }
    decltype(&::mysql_init) init;
    decltype(&::mysql_options) options;
    decltype(&::mysql_real_connect) realConnect;
    decltype(&::mysql_error) error;
    decltype(&::mysql_errno) errnum;
    decltype(&::mysql_close) close;
    decltype(&::mysql_real_query) realQuery;
    decltype(&::mysql_send_query) sendQuery;
    decltype(&::mysql_read_query_result) readQueryResult;
    decltype(&::mysql_get_socket) getSocket;
    decltype(&::mysql_use_result) useResult;
    decltype(&::mysql_field_count) fieldCount;
    decltype(&::mysql_num_fields) numFields;
    decltype(&::mysql_fetch_fields) fetchFields;
    decltype(&::mysql_fetch_row) fetchRow;
    decltype(&::mysql_fetch_lengths) fetchLengths;
    decltype(&::mysql_free_result) freeResult;
    decltype(&::mysql_more_results) moreResults;
    decltype(&::mysql_next_result) nextResult;
    decltype(&::mysql_get_server_info) serverInfo;
    decltype(&::mysql_get_server_version) serverVersion;
    decltype(&::mysql_get_client_version) clientVersion;
    decltype(&::mysql_commit) commit;
    decltype(&::mysql_rollback) rollback;
    decltype(&::mariadb_get_infov) getInfo; // Connector/C 3 only; older clients lack it
    decltype(&::mysql_thread_id) threadId;
};

// Character set 63 is "binary": the bytes of BLOB, BINARY and VARBINARY columns.
constexpr unsigned kBinaryCharset = 63;

FieldClass classOf(const MYSQL_FIELD& f)
{
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
    case MYSQL_TYPE_BIT:
        return FieldClass::Integer;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return FieldClass::Decimal;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return FieldClass::Float;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return FieldClass::Date;
    case MYSQL_TYPE_TIME:
        return FieldClass::Time;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return FieldClass::DateTime;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
        return f.charsetnr == kBinaryCharset ? FieldClass::Binary : FieldClass::Text;
    case MYSQL_TYPE_JSON:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
        return FieldClass::Text;
    case MYSQL_TYPE_GEOMETRY:
        return FieldClass::Binary;
    default:
        return FieldClass::Other;
    }
}

// "101119" -> 10.11; "30320" -> 3.3.
Version versionFromNumber(unsigned long v)
{
    return Version { static_cast<std::uint16_t>(v / 10000), static_cast<std::uint16_t>((v / 100) % 100) };
}

class MySqlSession;

class MySqlCursor final : public Cursor {
public:
    MySqlCursor(MySqlSession& session, MYSQL_RES* result, std::vector<Field> fields, std::vector<bool> bits)
        : session_(&session)
        , result_(result)
        , fields_(std::move(fields))
        , bits_(std::move(bits))
    {
    }
    ~MySqlCursor() override;

    const std::vector<Field>& fields() const override { return fields_; }
    bool fetch(RowStore& rows, std::size_t maxRows) override;

    // The session ends the result: frees it, which reads and drops the rows still on the wire.
    MYSQL_RES* detach()
    {
        session_ = nullptr;
        return std::exchange(result_, nullptr);
    }

private:
    MySqlSession* session_;
    MYSQL_RES* result_;
    std::vector<Field> fields_;
    std::vector<bool> bits_;
};

class MySqlSession final : public Session {
public:
    MySqlSession(const ClientLibrary& library, MYSQL* mysql)
        : api_(library)
        , mysql_(mysql)
    {
    }
    ~MySqlSession() override { close(); }

    void close() override
    {
        if (!mysql_)
            return;
        finishCursor();
        api_.close(mysql_);
        mysql_ = nullptr;
        const std::lock_guard lock(killerMutex_);
        if (killer_)
            api_.close(std::exchange(killer_, nullptr));
    }

    // The second connection that stops this one's statements: opened with the same login at
    // connect, since the password is not kept for later. It reconnects by itself after the
    // server dropped it for being idle. Without it (the server refused a second connection)
    // a statement cannot be stopped and runs to its end.
    void setKiller(MYSQL* killer)
    {
        killer_ = killer;
        threadId_ = api_.threadId(mysql_);
    }

    void cancel() override
    {
        const std::lock_guard lock(killerMutex_);
        if (!killer_)
            return;
        const std::string kill = "KILL QUERY " + std::to_string(threadId_);
        if (api_.realQuery(killer_, kill.data(), kill.size()) == 0) {
            if (MYSQL_RES* res = api_.useResult(killer_))
                api_.freeResult(res);
        }
    }

    bool inTransaction() override
    {
        // The last status the server sent stays with the handle after the session has ended.
        if (!mysql_ || gone_)
            return false;
        unsigned int status = 0;
        if (api_.getInfo && api_.getInfo(mysql_, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0)
            return (status & SERVER_STATUS_IN_TRANS) != 0;
        return ownTransaction_;
    }

    void startTransaction() override
    {
        run("START TRANSACTION");
        ownTransaction_ = true;
    }
    void commit() override
    {
        finishCursor();
        if (api_.commit(mysql_))
            fail();
        ownTransaction_ = false;
    }
    void rollback() override
    {
        finishCursor();
        // A session that the server ended (or lost) took its transaction with it: the server
        // discards what was not committed, so there is nothing left to roll back.
        if (api_.rollback(mysql_) && !sessionGone())
            fail();
        ownTransaction_ = false;
    }

    std::unique_ptr<Cursor> query(const std::string& sql) override;
    void execute(const std::string& sql) override { run(sql); }

    std::string serverVersionText() override
    {
        if (versionText_.empty()) {
            versionText_ = api_.serverInfo(mysql_);
            auto cursor = query("SELECT @@version_comment");
            RowStore rows(1);
            cursor->fetch(rows, 1);
            if (rows.rows() == 1 && !rows.cell(0, 0).isNull && !rows.cell(0, 0).text.empty()) {
                versionText_ += '\n';
                versionText_ += rows.cell(0, 0).text;
            }
        }
        return versionText_;
    }
    Version serverVersion() override { return versionFromNumber(api_.serverVersion(mysql_)); }
    // What the library reports of itself: Debian's Connector/C 3.3 answers with the server
    // series it was built with (10.11).
    Version clientVersion() override { return versionFromNumber(api_.clientVersion()); }

    const Connector& api() const { return api_; }
    [[noreturn]] void fail()
    {
        if (sessionGone())
            throw SessionLost(api_.error(mysql_));
        throw Error(api_.error(mysql_));
    }

    // The rows of the open cursor ended (or failed): the results of any further statements of
    // the same text are read; the first failure among them is thrown.
    void cursorEnded(MySqlCursor* cursor)
    {
        if (active_ != cursor)
            return;
        active_ = nullptr;
        if (MYSQL_RES* res = cursor->detach())
            api_.freeResult(res);
        drainResults();
    }

    void abandon(MySqlCursor* cursor)
    {
        if (active_ == cursor)
            finishCursor();
    }

private:
    void finishCursor()
    {
        if (!active_)
            return;
        MySqlCursor* cursor = std::exchange(active_, nullptr);
        if (MYSQL_RES* res = cursor->detach())
            api_.freeResult(res);
        try {
            drainResults();
        } catch (const Error&) {
            // Failures of statements after the abandoned result are dropped with it.
        }
    }

    void send(const std::string& sql)
    {
        finishCursor();
        // mysql_real_query in its two halves, with a short spin for the answer between them.
        if (api_.sendQuery(mysql_, sql.data(), sql.size()))
            fail();
        spinUntilReadable(static_cast<int>(api_.getSocket(mysql_)));
        if (api_.readQueryResult(mysql_))
            fail();
    }

    // Reads and drops every further result of the running text; throws the first failure.
    void drainResults()
    {
        while (api_.moreResults(mysql_)) {
            const int next = api_.nextResult(mysql_);
            if (next > 0)
                fail();
            if (next < 0)
                break;
            if (MYSQL_RES* res = api_.useResult(mysql_))
                api_.freeResult(res);
        }
    }

    void run(const std::string& sql)
    {
        send(sql);
        if (MYSQL_RES* res = api_.useResult(mysql_)) {
            // The rows are read to their end: a failure may come in their place (a statement
            // stopped by KILL QUERY, a value the server cannot compute), and the text fails then.
            while (api_.fetchRow(res)) { }
            const bool failed = api_.errnum(mysql_) != 0;
            api_.freeResult(res);
            if (failed)
                fail();
        } else if (api_.fieldCount(mysql_) > 0) {
            fail();
        }
        drainResults();
    }

    // Whether the last failure says that the session has ended: the server killed it or the
    // connection to it is lost. Remembered, since later failures may say less.
    bool sessionGone()
    {
        switch (api_.errnum(mysql_)) {
        case ER_CONNECTION_KILLED:
        case CR_SERVER_GONE_ERROR:
        case CR_SERVER_LOST:
            gone_ = true;
            break;
        default:
            break;
        }
        return gone_;
    }

    friend class MySqlCursor;
    Connector api_;
    MYSQL* mysql_;
    MySqlCursor* active_ = nullptr;
    bool ownTransaction_ = false;
    bool gone_ = false;
    std::string versionText_;
    std::mutex killerMutex_;
    MYSQL* killer_ = nullptr;
    unsigned long threadId_ = 0;
};

MySqlCursor::~MySqlCursor()
{
    if (session_)
        session_->abandon(this);
}

bool MySqlCursor::fetch(RowStore& rows, std::size_t maxRows)
{
    if (!session_)
        return false;
    const Connector& api = session_->api();
    const std::size_t n = fields_.size();
    std::string bitText;
    for (std::size_t i = 0; i < maxRows; ++i) {
        MYSQL_ROW row = api.fetchRow(result_);
        if (!row) {
            MySqlSession* session = session_;
            const bool failed = api.errnum(session->mysql_) != 0;
            const bool lost = failed && session->sessionGone();
            std::string error = failed ? api.error(session->mysql_) : "";
            if (lost)
                throw SessionLost(error); // nothing more can be read of the results after it
            session->cursorEnded(this);
            if (failed)
                throw Error(error);
            return false;
        }
        const unsigned long* lengths = api.fetchLengths(result_);
        rows.beginRow();
        for (std::size_t c = 0; c < n; ++c) {
            if (!row[c]) {
                rows.addNull();
            } else if (bits_[c]) {
                // BIT values arrive as their bytes, most significant first; shown as the number.
                unsigned long long value = 0;
                for (unsigned long b = 0; b < lengths[c]; ++b)
                    value = (value << 8) | static_cast<unsigned char>(row[c][b]);
                bitText = std::to_string(value);
                rows.addValue(bitText);
            } else {
                rows.addValue(std::string_view(row[c], lengths[c]));
            }
        }
        rows.endRow();
    }
    return true;
}

std::unique_ptr<Cursor> MySqlSession::query(const std::string& sql)
{
    send(sql);
    // The first result with columns is the one shown; commands before it only count for
    // their failures.
    while (true) {
        if (MYSQL_RES* res = api_.useResult(mysql_)) {
            const unsigned n = api_.numFields(res);
            const MYSQL_FIELD* f = api_.fetchFields(res);
            std::vector<Field> fields;
            std::vector<bool> bits;
            for (unsigned c = 0; c < n; ++c) {
                fields.push_back(Field { std::string(f[c].name, f[c].name_length), classOf(f[c]) });
                bits.push_back(f[c].type == MYSQL_TYPE_BIT);
            }
            auto cursor = std::make_unique<MySqlCursor>(*this, res, std::move(fields), std::move(bits));
            active_ = cursor.get();
            return cursor;
        }
        if (api_.fieldCount(mysql_) > 0)
            fail();
        if (!api_.moreResults(mysql_))
            return std::make_unique<EmptyCursor>();
        const int next = api_.nextResult(mysql_);
        if (next > 0)
            fail();
        if (next < 0)
            return std::make_unique<EmptyCursor>();
    }
}

// host:database, host:port:database, [v6]:port:database, /socket/path[:database].
struct MySqlTarget {
    std::string host, socket, database;
    unsigned port = 0;
};

MySqlTarget parseRemote(const std::string& remote)
{
    MySqlTarget t;
    std::string rest = remote;
    if (!rest.empty() && rest[0] == '/') {
        const auto colon = rest.find(':');
        t.socket = rest.substr(0, colon);
        if (colon != std::string::npos)
            t.database = rest.substr(colon + 1);
        return t;
    }
    if (!rest.empty() && rest[0] == '[') {
        const auto close = rest.find(']');
        t.host = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        rest = close == std::string::npos ? "" : rest.substr(close + 1);
        if (!rest.empty() && rest[0] == ':')
            rest.erase(0, 1);
    } else if (const auto colon = rest.find(':'); colon != std::string::npos) {
        t.host = rest.substr(0, colon);
        rest = rest.substr(colon + 1);
    } else {
        t.host = rest;
        return t;
    }
    if (const auto colon = rest.find(':');
        colon != std::string::npos && colon > 0 && rest.find_first_not_of("0123456789") == colon) {
        t.port = static_cast<unsigned>(std::stoul(rest.substr(0, colon)));
        rest = rest.substr(colon + 1);
    }
    t.database = rest;
    return t;
}

} // namespace

std::unique_ptr<Session> openMySqlSession(const ConnectParams& params)
{
    ClientLibrary library = ClientLibrary::load(kConnector, params.clientLibrary);
    Connector api(library);

    MYSQL* mysql = api.init(nullptr);
    if (!mysql)
        throw Error("Out of memory while connecting");
    auto session = std::make_unique<MySqlSession>(library, mysql);
    const MySqlTarget target = parseRemote(params.remote);
    const auto connect = [&](MYSQL* handle, unsigned long flags) {
        if (params.connectTimeoutSeconds > 0) {
            const unsigned timeout = static_cast<unsigned>(params.connectTimeoutSeconds);
            api.options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
        }
        api.options(handle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        auto text = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
        return api.realConnect(handle, text(target.host), text(params.user), params.password.c_str(),
                   text(target.database), target.port, text(target.socket), flags)
            != nullptr;
    };
    if (!connect(mysql, CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS))
        session->fail();
    if (MYSQL* killer = api.init(nullptr)) {
        const my_bool reconnect = 1;
        api.options(killer, MYSQL_OPT_RECONNECT, &reconnect);
        if (connect(killer, 0))
            session->setKiller(killer);
        else
            api.close(killer);
    }
    return session;
}

} // namespace db
