#pragma once

// The calls a PostgreSQL session sends ahead in libpq's pipeline mode, and their answers.
#include "db/Session.h"
#include "db/postgres/Libpq.h"

#include <atomic>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace db::postgres {

/// Sends calls ahead and hands out their answers in the order sent. Each call but a
/// StartTransaction ends with a sync, so that a statement outside a transaction block is an
/// implicit transaction of its own, as when it is sent alone; a StartTransaction shares the
/// sync of the statement after it, whose failure then leaves the block failed on the server
/// until the commit sent after it ends the block.
///
/// The session is in pipeline mode exactly while calls are pending; it leaves it when the last
/// answer is taken or the connection fails, and its other work goes on as before.
class PostgresPipeline {
public:
    /// `cancel` asks the server to stop the statement it runs (libpq's cancel request).
    PostgresPipeline(const Libpq& pq, PGconn* const& conn, std::function<void()> cancel)
        : pq_(pq)
        , conn_(conn)
        , cancel_(std::move(cancel))
    {
    }

    bool available() const { return pq_.hasPipeline(); }
    bool pending() const { return !calls_.empty(); }
    std::size_t count() const { return calls_.size(); }

    /// Sends a call ahead. `status` is the server's transaction state when nothing is pending
    /// yet (the state later answers are tracked from). False when the connection failed.
    bool send(AheadCall call, const std::string& sql, AheadKind kind, PGTransactionStatusType status);

    /// The answer to the first pending call, which must be `call` (with the same text for
    /// Execute; a Rollback may take a Commit sent for a block that failed): the command tag of
    /// its statement. Throws db::Error with the server's message when it failed (SessionLost when
    /// the connection is gone with it), and
    /// std::logic_error when the calls are taken out of the order sent. Nothing when the
    /// connection was lost before the answer came: every pending call is then forgotten, and
    /// the caller makes the call alone, which meets the lost connection as it would have.
    std::optional<std::string> take(AheadCall call, const std::string& sql);

    /// Reads and drops the first `count` answers.
    void drop(std::size_t count);

    /// Forgets every pending call and leaves pipeline mode (the connection is closing or lost).
    void abandon();

    /// A Stop: each pending call is asked to stop as its answer is read, so that what was sent
    /// ahead is dropped as far as the server has not run it yet. The one call that may come
    /// from another thread; it lasts until nothing is pending.
    void cancelPending() { cancelled_ = true; }

    /// The transaction state after the answers taken so far.
    bool inTransaction() const { return block_ != Block::Idle; }

private:
    enum class Block { Idle, Open, Failed };
    struct Call {
        AheadCall call;
        std::string sql;
        AheadKind kind;
        bool synced;
    };
    struct Answer {
        std::string tag;
        std::string error;
        bool skipped = false; // an earlier call of its sync failed, so the server did not run it
        bool answered = false; // a result came
    };

    std::optional<Answer> readFirst();
    void readResults(Answer& answer);
    void settle(const Call& call, const Answer& answer);
    void leaveWhenDone();

    const Libpq& pq_;
    PGconn* const& conn_;
    std::function<void()> cancel_;
    std::atomic<bool> cancelled_ { false };
    std::deque<Call> calls_;
    Block block_ = Block::Idle;
    bool inPipelineMode_ = false;
};

} // namespace db::postgres
