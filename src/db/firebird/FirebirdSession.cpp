// The Interbase and Firebird backend, on the Firebird client's interface API (libfbclient
// loaded at run time; only fb_get_master_interface is resolved, the rest are interfaces).
//
// Every statement runs in a transaction here. Without one the tool started, a command runs in
// its own that is committed at once (or rolled back when it fails), and a query keeps its own
// until its rows are read or its result is closed. A script's SET TRANSACTION starts the
// transaction that the tool then reports and commits.
#include "db/Backends.h"
#include "db/ClientLibrary.h"
#include "db/SessionSupport.h"
#include "db/firebird/FirebirdStopper.h"

#include <firebird/Interface.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace db {

namespace {

using namespace Firebird;

const ClientLibraryInfo kFbClient { "Firebird client library", "libfbclient.so.2", "libfbclient2" };

constexpr unsigned kDialect = 3;
constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUnicodeFss = 3;
constexpr unsigned kCharsetUtf8 = 4;

// Read committed, reading the last committed version; a lock held by another connection is
// waited for, but at most 30 seconds, so the window is never frozen for good behind it.
const unsigned char kTpb[] = { isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
    isc_tpb_wait, isc_tpb_lock_timeout, 1, 30 };

// How the values of one output column are turned into text.
struct Column {
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charset = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

FieldClass classOf(const Column& c)
{
    switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return c.scale < 0 ? FieldClass::Decimal : FieldClass::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldClass::Float;
    case SQL_TYPE_DATE:
        return FieldClass::Date;
    case SQL_TYPE_TIME:
        return FieldClass::Time;
    case SQL_TIMESTAMP:
        return FieldClass::DateTime;
    case SQL_BOOLEAN:
        return FieldClass::Boolean;
    case SQL_TEXT:
    case SQL_VARYING:
        return c.charset == kCharsetOctets ? FieldClass::Binary : FieldClass::Text;
    case SQL_BLOB:
        return c.subType == 1 ? FieldClass::Text : FieldClass::Binary;
    default:
        return FieldClass::Other;
    }
}

// An integer with `scale` digits after the point, exactly ("-0.05" for -5 at scale -2).
void appendScaled(std::string& out, std::int64_t value, int scale)
{
    const bool negative = value < 0;
    std::uint64_t magnitude
        = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    if (scale > 0) {
        digits.append(static_cast<std::size_t>(scale), '0');
    } else if (scale < 0) {
        const std::size_t decimals = static_cast<std::size_t>(-scale);
        if (digits.size() <= decimals)
            digits.insert(0, decimals + 1 - digits.size(), '0');
        digits.insert(digits.size() - decimals, 1, '.');
    }
    if (negative)
        out += '-';
    out += digits;
}

void appendTwo(std::string& out, unsigned v)
{
    out += static_cast<char>('0' + v / 10 % 10);
    out += static_cast<char>('0' + v % 10);
}

// "13:45:06", with the ten-thousandths after a point when there are any (trailing zeros dropped).
void appendTime(std::string& out, unsigned h, unsigned m, unsigned s, unsigned fractions)
{
    appendTwo(out, h);
    out += ':';
    appendTwo(out, m);
    out += ':';
    appendTwo(out, s);
    if (fractions) {
        char digits[5];
        for (int i = 3; i >= 0; --i, fractions /= 10)
            digits[i] = static_cast<char>('0' + fractions % 10);
        int n = 4;
        while (n > 0 && digits[n - 1] == '0')
            --n;
        out += '.';
        out.append(digits, static_cast<std::size_t>(n));
    }
}

void appendDate(std::string& out, unsigned y, unsigned m, unsigned d)
{
    if (y < 1000)
        out += std::string(y < 10 ? 3 : y < 100 ? 2 : 1, '0');
    out += std::to_string(y);
    out += '-';
    appendTwo(out, m);
    out += '-';
    appendTwo(out, d);
}

template <class T> void appendFloat(std::string& out, T value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Whole characters of UTF-8 text, at most `count` of them: a CHAR column arrives padded to its
// length in bytes (four per character), and keeps only the padding of its declared length.
std::size_t utf8Prefix(const char* text, std::size_t bytes, std::size_t count)
{
    std::size_t i = 0;
    for (std::size_t chars = 0; i < bytes && chars < count; ++chars) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    }
    return std::min(i, bytes);
}

// "LI-V3.0.11.33637 Firebird 3.0" -> 3.0; "WI-V6.5..." -> 6.5.
Version versionFromText(const std::string& text)
{
    const auto v = text.find("-V");
    if (v == std::string::npos)
        return {};
    unsigned major = 0, minor = 0;
    const char* p = text.c_str() + v + 2;
    const char* end = text.c_str() + text.size();
    auto r = std::from_chars(p, end, major);
    if (r.ptr < end && *r.ptr == '.')
        std::from_chars(r.ptr + 1, end, minor);
    return Version { static_cast<std::uint16_t>(major), static_cast<std::uint16_t>(minor) };
}

class FirebirdSession;

class VersionLines final : public IVersionCallbackImpl<VersionLines, ThrowStatusWrapper> {
public:
    void callback(ThrowStatusWrapper*, const char* text)
    {
        if (!lines.empty())
            lines += '\n';
        lines += text;
    }
    std::string lines;
};

class FirebirdCursor final : public Cursor {
public:
    FirebirdCursor(FirebirdSession& session, std::vector<Field> fields, std::vector<Column> columns)
        : session_(&session)
        , fields_(std::move(fields))
        , columns_(std::move(columns))
    {
    }
    ~FirebirdCursor() override;

    const std::vector<Field>& fields() const override { return fields_; }
    bool fetch(RowStore& rows, std::size_t maxRows) override;

    // A result set to read, or a single row already in the buffer (a procedure's outputs).
    IStatement* statement = nullptr;
    IResultSet* resultSet = nullptr;
    IMessageMetadata* metadata = nullptr;
    ITransaction* transaction = nullptr; // the transaction reads happen in
    bool ownTransaction = false; // started for this query: committed when it ends
    bool singleRowPending = false;
    std::vector<unsigned char> buffer;

    void detach() { session_ = nullptr; }

private:
    void addRow(RowStore& rows);
    FirebirdSession* session_;
    std::vector<Field> fields_;
    std::vector<Column> columns_;
    std::string text_;
};

class FirebirdSession final : public Session {
public:
    FirebirdSession(IMaster* master, IAttachment* attachment)
        : master_(master)
        , util_(master->getUtilInterface())
        , status_(master->getStatus())
        , attachment_(attachment)
    {
    }
    ~FirebirdSession() override
    {
        try {
            close();
        } catch (const Error&) {
            if (attachment_)
                attachment_->release();
        }
        status_.dispose();
    }

    void close() override
    {
        if (!attachment_)
            return;
        if (stopper_)
            stopper_->close();
        finishCursor();
        try {
            if (transaction_) {
                transaction_->rollback(&status_);
                transaction_ = nullptr;
            }
            attachment_->detach(&status_);
        } catch (const FbException& e) {
            // An attachment that the server has already ended (killed, shut down, the link
            // lost) cannot be rolled back or detached, and never will be: closing it is done
            // once the client lets go of it. Any other failure leaves it open.
            if (!attachmentGone(e.getStatus()))
                throw Error(format(e.getStatus()));
            if (transaction_)
                std::exchange(transaction_, nullptr)->release();
            attachment_->release();
        }
        attachment_ = nullptr;
    }

    bool inTransaction() override { return transaction_ != nullptr; }

    void setStopper(std::unique_ptr<firebird::Stopper> stopper) { stopper_ = std::move(stopper); }

    // From the Stop's thread: through the stopper where there is one. Otherwise (an Interbase
    // server, a login without the right to stop statements, the second attachment refused or
    // lost) the cancel on the attachment itself, with a status of its own, since the session's
    // is the running call's; and only to a call that an earlier ask already found running, so
    // that it never meets the call's own request on the wire (see firebird::Stopper). The Stop
    // asks again while the call goes on.
    void cancel() override
    {
        if (!attachment_)
            return;
        if (stopper_ && stopper_->stopRunningStatement())
            return;
        const std::uint64_t call = calls_.load(std::memory_order_relaxed);
        if (call != askedCall_) {
            askedCall_ = call;
            return;
        }
        CheckStatusWrapper status(master_->getStatus());
        attachment_->cancelOperation(&status, fb_cancel_raise);
        status.dispose();
    }

    void startTransaction() override
    {
        finishCursor();
        guarded([&] { transaction_ = attachment_->startTransaction(&status_, sizeof kTpb, kTpb); });
    }
    void commit() override
    {
        finishCursor();
        if (transaction_)
            guarded([&] { transaction_->commit(&status_); });
        transaction_ = nullptr;
    }
    void rollback() override
    {
        finishCursor();
        if (transaction_)
            guarded([&] { transaction_->rollback(&status_); });
        transaction_ = nullptr;
    }

    std::unique_ptr<Cursor> query(const std::string& sql) override { return run(sql, true); }
    void execute(const std::string& sql) override { run(sql, false); }

    std::string serverVersionText() override
    {
        if (versionText_.empty()) {
            VersionLines lines;
            guarded([&] { util_->getFbVersion(&status_, attachment_, &lines); });
            versionText_ = lines.lines;
        }
        return versionText_;
    }

    Version serverVersion() override
    {
        // The Firebird version where the server knows it; the Interbase-compatible one otherwise.
        for (unsigned char item : { static_cast<unsigned char>(isc_info_firebird_version),
                 static_cast<unsigned char>(isc_info_version) }) {
            const unsigned char items[] = { item, isc_info_end };
            unsigned char answer[512] = {};
            try {
                guarded([&] { attachment_->getInfo(&status_, sizeof items, items, sizeof answer, answer); });
            } catch (const Error&) {
                continue;
            }
            // item, 2-byte length, 1, count, then per version a length byte and its text
            if (answer[0] != item || answer[4] == 0)
                continue;
            const std::string text(
                reinterpret_cast<const char*>(answer + 6), std::min<std::size_t>(answer[5], 500));
            const Version v = versionFromText(text);
            if (v.major)
                return v;
        }
        return {};
    }

    Version clientVersion() override
    {
        const unsigned v = util_->getClientVersion();
        return Version { static_cast<std::uint16_t>(v >> 8), static_cast<std::uint16_t>(v & 0xFF) };
    }

    IUtil* util() const { return util_; }
    ThrowStatusWrapper& status() { return status_; }
    IAttachment* attachment() const { return attachment_; }

    // Runs f; a failure reported through the status becomes db::Error with the whole message,
    // SessionLost when it says that the attachment is gone.
    template <class F> void guarded(F f)
    {
        // Only this thread writes it: a plain store, no locked increment.
        calls_.store(calls_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        try {
            f();
        } catch (const FbException& e) {
            if (attachmentGone(e.getStatus()))
                throw SessionLost(format(e.getStatus()));
            throw Error(format(e.getStatus()));
        }
    }

    // Whether a failure says that the server has ended the attachment.
    static bool attachmentGone(IStatus* status)
    {
        const ISC_STATUS* errors = status->getErrors();
        for (std::size_t at = 0; errors[at] != isc_arg_end;) {
            if (errors[at] == isc_arg_gds) {
                switch (errors[at + 1]) {
                case isc_att_shutdown:
                case isc_shutdown:
                case isc_network_error:
                case isc_net_read_err:
                case isc_net_write_err:
                case isc_lost_db_connection:
                    return true;
                default:
                    break;
                }
            }
            // Each entry is a type and its value; a counted string has a length as well.
            at += errors[at] == isc_arg_cstring ? 3 : 2;
        }
        return false;
    }

    std::string format(IStatus* status) const
    {
        char text[4096];
        const unsigned n = util_->formatStatus(text, sizeof text, status);
        return trimMessage(std::string(text, std::min<unsigned>(n, sizeof text)).c_str());
    }

    // Ends the cursor's result and, when it had a transaction of its own, that transaction:
    // committed after a complete read, so a procedure opened as a query keeps what it did.
    void endCursor(FirebirdCursor* cursor, bool commitOwn)
    {
        if (active_ == cursor)
            active_ = nullptr;
        cursor->detach();
        std::string error;
        bool lost = false;
        auto attempt = [&](auto step) {
            try {
                guarded(step);
            } catch (const Error& e) {
                if (error.empty())
                    error = e.what();
                lost = lost || dynamic_cast<const SessionLost*>(&e) != nullptr;
            }
        };
        if (cursor->resultSet)
            attempt([&] { std::exchange(cursor->resultSet, nullptr)->close(&status_); });
        if (cursor->statement)
            attempt([&] { std::exchange(cursor->statement, nullptr)->free(&status_); });
        if (cursor->metadata)
            std::exchange(cursor->metadata, nullptr)->release();
        if (cursor->ownTransaction && cursor->transaction) {
            ITransaction* t = std::exchange(cursor->transaction, nullptr);
            bool committed = false;
            if (commitOwn && error.empty())
                attempt([&] {
                    t->commit(&status_);
                    committed = true;
                });
            // A commit can fail (deferred metadata work, constraints); the transaction is then
            // still open and holds its locks until it is rolled back.
            if (!committed)
                attempt([&] { t->rollback(&status_); });
        }
        if (!error.empty() && commitOwn) {
            if (lost)
                throw SessionLost(error);
            throw Error(error);
        }
    }

private:
    void finishCursor()
    {
        if (active_) {
            try {
                endCursor(active_, true);
            } catch (const Error&) {
                // Nothing of an abandoned read is worth a failure of the next statement.
            }
        }
    }

    std::unique_ptr<Cursor> run(const std::string& sql, bool wantRows);
    std::unique_ptr<FirebirdCursor> describe(IStatement* statement);

    IMaster* master_;
    IUtil* util_;
    ThrowStatusWrapper status_;
    IAttachment* attachment_;
    ITransaction* transaction_ = nullptr; // the one the tool or a script started
    FirebirdCursor* active_ = nullptr;
    std::string versionText_;
    std::unique_ptr<firebird::Stopper> stopper_; // none: refused, or the login may not stop
    std::atomic<std::uint64_t> calls_ { 0 }; // each client call counts itself
    std::uint64_t askedCall_ = ~std::uint64_t(0); // the call the last cancel found running
};

FirebirdCursor::~FirebirdCursor()
{
    if (session_)
        session_->endCursor(this, false);
}

void FirebirdCursor::addRow(RowStore& rows)
{
    IUtil* util = session_->util();
    const unsigned char* base = buffer.data();
    rows.beginRow();
    for (const Column& c : columns_) {
        if (*reinterpret_cast<const short*>(base + c.nullOffset) == -1) {
            rows.addNull();
            continue;
        }
        const unsigned char* p = base + c.offset;
        text_.clear();
        switch (c.type) {
        case SQL_TEXT: {
            const char* s = reinterpret_cast<const char*>(p);
            std::size_t n = c.length;
            if (c.charset == kCharsetUtf8)
                n = utf8Prefix(s, n, c.length / 4);
            else if (c.charset == kCharsetUnicodeFss)
                n = utf8Prefix(s, n, c.length / 3);
            rows.addValue(std::string_view(s, n));
            continue;
        }
        case SQL_VARYING: {
            const auto n = *reinterpret_cast<const unsigned short*>(p);
            rows.addValue(std::string_view(reinterpret_cast<const char*>(p + 2), n));
            continue;
        }
        case SQL_SHORT:
            appendScaled(text_, *reinterpret_cast<const short*>(p), c.scale);
            break;
        case SQL_LONG:
            appendScaled(text_, *reinterpret_cast<const int*>(p), c.scale);
            break;
        case SQL_INT64:
            appendScaled(text_, *reinterpret_cast<const std::int64_t*>(p), c.scale);
            break;
        case SQL_FLOAT:
            appendFloat(text_, *reinterpret_cast<const float*>(p));
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            appendFloat(text_, *reinterpret_cast<const double*>(p));
            break;
        case SQL_BOOLEAN:
            text_ = *p ? "TRUE" : "FALSE";
            break;
        case SQL_TYPE_DATE: {
            unsigned y, m, d;
            util->decodeDate(*reinterpret_cast<const ISC_DATE*>(p), &y, &m, &d);
            appendDate(text_, y, m, d);
            break;
        }
        case SQL_TYPE_TIME: {
            unsigned h, mi, s, f;
            util->decodeTime(*reinterpret_cast<const ISC_TIME*>(p), &h, &mi, &s, &f);
            appendTime(text_, h, mi, s, f);
            break;
        }
        case SQL_TIMESTAMP: {
            const auto* ts = reinterpret_cast<const ISC_TIMESTAMP*>(p);
            unsigned y, m, d, h, mi, s, f;
            util->decodeDate(ts->timestamp_date, &y, &m, &d);
            util->decodeTime(ts->timestamp_time, &h, &mi, &s, &f);
            appendDate(text_, y, m, d);
            text_ += ' ';
            appendTime(text_, h, mi, s, f);
            break;
        }
        case SQL_BLOB: {
            // The whole blob, read segment by segment into the row.
            ISC_QUAD id = *reinterpret_cast<const ISC_QUAD*>(p);
            rows.addValue({});
            session_->guarded([&] {
                IBlob* blob
                    = session_->attachment()->openBlob(&session_->status(), transaction, &id, 0, nullptr);
                char segment[32768];
                try {
                    while (true) {
                        unsigned got = 0;
                        const int r = blob->getSegment(&session_->status(), sizeof segment, segment, &got);
                        if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT)
                            break;
                        rows.appendToValue(std::string_view(segment, got));
                    }
                } catch (...) {
                    blob->release();
                    throw;
                }
                blob->close(&session_->status());
            });
            continue;
        }
        default:
            text_ = "(type " + std::to_string(c.type) + ")";
            break;
        }
        rows.addValue(text_);
    }
    rows.endRow();
}

bool FirebirdCursor::fetch(RowStore& rows, std::size_t maxRows)
{
    if (!session_)
        return false;
    FirebirdSession* session = session_;
    bool more = true;
    try {
        for (std::size_t i = 0; i < maxRows; ++i) {
            if (singleRowPending) {
                singleRowPending = false;
                addRow(rows);
                more = false;
                break;
            }
            if (!resultSet) {
                more = false;
                break;
            }
            int r = IStatus::RESULT_NO_DATA;
            session->guarded([&] { r = resultSet->fetchNext(&session->status(), buffer.data()); });
            if (r != IStatus::RESULT_OK) {
                more = false;
                break;
            }
            addRow(rows);
        }
    } catch (const Error&) {
        session->endCursor(this, false);
        throw;
    }
    if (!more)
        session->endCursor(this, true);
    return more;
}

std::unique_ptr<FirebirdCursor> FirebirdSession::describe(IStatement* statement)
{
    std::vector<Field> fields;
    std::vector<Column> columns;
    IMessageMetadata* meta = nullptr;
    guarded([&] {
        meta = statement->getOutputMetadata(&status_);
        const unsigned n = meta->getCount(&status_);
        for (unsigned i = 0; i < n; ++i) {
            Column c;
            c.type = meta->getType(&status_, i) & ~1u;
            c.subType = meta->getSubType(&status_, i);
            c.scale = meta->getScale(&status_, i);
            c.length = meta->getLength(&status_, i);
            c.charset = meta->getCharSet(&status_, i);
            c.offset = meta->getOffset(&status_, i);
            c.nullOffset = meta->getNullOffset(&status_, i);
            const char* alias = meta->getAlias(&status_, i);
            fields.push_back(Field { alias && *alias ? alias : meta->getField(&status_, i), classOf(c) });
            columns.push_back(c);
        }
    });
    auto cursor = std::make_unique<FirebirdCursor>(*this, std::move(fields), std::move(columns));
    cursor->metadata = meta;
    cursor->statement = statement;
    if (meta)
        guarded([&] { cursor->buffer.resize(meta->getMessageLength(&status_)); });
    return cursor;
}

std::unique_ptr<Cursor> FirebirdSession::run(const std::string& sql, bool wantRows)
{
    if (!attachment_)
        throw Error("Database is not connected");
    finishCursor();

    ITransaction* own = nullptr;
    ITransaction* tra = transaction_;
    IStatement* statement = nullptr;
    // Frees the prepared statement and commits the transaction of its own; a failed commit
    // leaves `own` set, for the rollback below.
    auto cleanUp = [&] {
        if (statement)
            std::exchange(statement, nullptr)->free(&status_);
        if (own) {
            own->commit(&status_);
            own = nullptr;
        }
    };
    try {
        guarded([&] {
            if (!tra)
                tra = own = attachment_->startTransaction(&status_, sizeof kTpb, kTpb);
            statement = attachment_->prepare(&status_, tra, static_cast<unsigned>(sql.size()), sql.c_str(),
                kDialect, IStatement::PREPARE_PREFETCH_METADATA);
        });
        unsigned type = 0;
        guarded([&] { type = statement->getType(&status_); });

        switch (type) {
        case isc_info_sql_stmt_start_trans:
            // The script starts a transaction: it becomes the one this connection reports.
            if (transaction_)
                throw Error("A transaction is already active");
            guarded([&] {
                cleanUp();
                transaction_ = attachment_->execute(&status_, nullptr, static_cast<unsigned>(sql.size()),
                    sql.c_str(), kDialect, nullptr, nullptr, nullptr, nullptr);
            });
            return std::make_unique<EmptyCursor>();
        case isc_info_sql_stmt_commit:
        case isc_info_sql_stmt_rollback:
            guarded([&] { cleanUp(); });
            if (type == isc_info_sql_stmt_commit)
                commit();
            else
                rollback();
            return std::make_unique<EmptyCursor>();
        default:
            break;
        }

        std::unique_ptr<FirebirdCursor> cursor = describe(statement);
        statement = nullptr; // the cursor holds it now
        cursor->transaction = tra;
        const bool hasRows = !cursor->fields().empty();
        const bool isSelect = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
        if (hasRows && isSelect) {
            // A query run as a command is opened and closed unread (a plain execute would ask
            // for a single row).
            guarded([&] {
                cursor->resultSet
                    = cursor->statement->openCursor(&status_, tra, nullptr, nullptr, cursor->metadata, 0);
            });
        } else {
            guarded([&] {
                cursor->statement->execute(&status_, tra, nullptr, nullptr,
                    hasRows ? cursor->metadata : nullptr, hasRows ? cursor->buffer.data() : nullptr);
            });
            cursor->singleRowPending = hasRows && wantRows;
        }
        cursor->ownTransaction = own != nullptr;
        own = nullptr;
        if (!wantRows || !hasRows) {
            endCursor(cursor.get(), true);
            return std::make_unique<EmptyCursor>();
        }
        active_ = cursor.get();
        return cursor;
    } catch (const Error&) {
        auto quietly = [&](auto step) {
            try {
                guarded(step);
            } catch (const Error&) {
                // The first failure is the one to report.
            }
        };
        if (statement)
            quietly([&] { std::exchange(statement, nullptr)->free(&status_); });
        if (own)
            quietly([&] { std::exchange(own, nullptr)->rollback(&status_); });
        throw;
    }
}

} // namespace

std::unique_ptr<Session> openFirebirdSession(ServerType type, const ConnectParams& params)
{
    ClientLibrary library = ClientLibrary::load(kFbClient, params.clientLibrary);
    using MasterFn = IMaster* (*)();
    IMaster* master = library.function<MasterFn>("fb_get_master_interface")();

    ThrowStatusWrapper status(master->getStatus());
    IUtil* util = master->getUtilInterface();
    IXpbBuilder* dpb = nullptr;
    const auto started = std::chrono::steady_clock::now();
    try {
        dpb = util->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        if (!params.user.empty())
            dpb->insertString(&status, isc_dpb_user_name, params.user.c_str());
        if (!params.password.empty())
            dpb->insertString(&status, isc_dpb_password, params.password.c_str());
        dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
        if (params.connectTimeoutSeconds > 0)
            dpb->insertInt(&status, isc_dpb_connect_timeout, params.connectTimeoutSeconds);
        IProvider* provider = master->getDispatcher();
        IAttachment* attachment = nullptr;
        try {
            attachment = provider->attachDatabase(
                &status, params.remote.c_str(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
        } catch (...) {
            provider->release();
            throw;
        }
        auto session = std::make_unique<FirebirdSession>(master, attachment);
        // The Stop's own attachment, with the same login: Firebird servers only (an Interbase
        // one has no monitoring tables); without it the Stop sends the cancel alone.
        if (type == ServerType::Firebird) {
            CheckStatusWrapper quiet(master->getStatus());
            IAttachment* stopper = provider->attachDatabase(
                &quiet, params.remote.c_str(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
            const bool attached = (quiet.getState() & IStatus::STATE_ERRORS) == 0 && stopper;
            quiet.dispose();
            if (attached) {
                // A first stop, with nothing running, tells whether the login may stop its
                // statements (SYSDBA, the owner, RDB$ADMIN); if not, the attachment goes.
                auto owned = std::make_unique<firebird::Stopper>(
                    master, stopper, firebird::attachmentId(master, attachment));
                if (owned->stopRunningStatement())
                    session->setStopper(std::move(owned));
            }
        }
        provider->release();
        dpb->dispose();
        dpb = nullptr;
        status.dispose();
        return session;
    } catch (const FbException& e) {
        char text[4096];
        const unsigned n = util->formatStatus(text, sizeof text, e.getStatus());
        std::string message = trimMessage(std::string(text, std::min<unsigned>(n, sizeof text)).c_str());
        // A server that takes the connection and then never answers is reported by the client,
        // once the connect timeout has run out, as "connection rejected by remote interface",
        // which it did not do; the user is told what happened instead.
        const ISC_STATUS* errors = e.getStatus()->getErrors();
        const auto timeout = std::chrono::seconds(params.connectTimeoutSeconds);
        if (params.connectTimeoutSeconds > 0 && errors[0] == isc_arg_gds && errors[1] == isc_connect_reject
            && std::chrono::steady_clock::now() - started >= timeout - std::chrono::milliseconds(100))
            message = "No answer from the server at " + params.remote + " within "
                + std::to_string(params.connectTimeoutSeconds) + " seconds";
        if (dpb)
            dpb->dispose();
        status.dispose();
        throw Error(message);
    }
}

} // namespace db
