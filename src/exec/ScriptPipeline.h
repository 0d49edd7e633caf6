#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace settings {
struct TConfig;
}

namespace exec {

class RunTarget;
class ScriptStatements;

/// Sends a script's statements ahead of the answers to the ones before them, where the target
/// can (the PostgreSQL pipeline) and "Pipeline scripts" is on, without changing what the
/// server does or what the run reports: the script loop runs each statement as ever, and its
/// calls take the answers of what was sent ahead for them.
///
/// The rule: the calls of a statement (Autocommit's BEGIN and COMMIT, the statement, the tool's
/// COMMIT or ROLLBACK) are worked out by the loop's own statement steps over the state the
/// statement will meet. The statement about to run may be sent with all its calls at once.
/// A later one is sent ahead only with "Continue after error" on, and only while every
/// statement still waiting for its answer ends outside a transaction block whatever its outcome
/// (a failure outside a block is its own implicit transaction; inside Autocommit's block the
/// COMMIT sent after it ends the failed block): then each later statement meets no open block,
/// whatever the answers, and none is sent into a failed block. A statement that the target can
/// only run alone (see db::AheadKind) stops the sending until the run gets there.
class ScriptPipeline {
public:
    ScriptPipeline(RunTarget& target, ScriptStatements& statements, const settings::TConfig& config);
    /// Reads and drops what was sent ahead and never asked for (the run ended early).
    ~ScriptPipeline();
    ScriptPipeline(const ScriptPipeline&) = delete;
    ScriptPipeline& operator=(const ScriptPipeline&) = delete;

    /// Before statement `index` runs: drops the calls of the statements before it that the run
    /// did not make, then sends ahead what the rule allows from it on.
    void sendAhead(std::size_t index);

    /// At most this many statements and this many bytes of them wait for their answers, and
    /// no more than the server works through in kWorkAhead at the pace the run has shown
    /// (though always enough to cover the round trip twice): what a Stop or a lost link may
    /// still let run. Before the pace is known, kFirstStatements.
    static constexpr std::size_t kMaxStatements = 1000;
    static constexpr std::size_t kMaxBytes = 1 << 20;
    static constexpr std::chrono::milliseconds kWorkAhead { 100 };
    static constexpr std::size_t kFirstStatements = 16;

private:
    using Clock = std::chrono::steady_clock;

    struct Sent {
        std::size_t statement;
        std::size_t calls;
        std::size_t bytes;
        bool endsOutsideBlock;
        Clock::time_point at;
    };

    void dropBefore(std::size_t index, Clock::time_point now);
    /// Notes the time the run takes a statement, as seen from the loop.
    void notePace(std::size_t index, Clock::time_point now);
    std::size_t limit() const;
    /// Sends statement `index` with its calls, from the state `inTransaction`; false when its
    /// calls are not known ahead, the statement cannot be had yet or the target cannot send
    /// them.
    bool send(std::size_t index, bool inTransaction);

    RunTarget& target_;
    ScriptStatements& statements_;
    const settings::TConfig& config_;
    bool enabled_;
    std::deque<Sent> sent_;
    std::size_t next_ = 0; // the first statement not yet looked at
    std::size_t bytes_ = 0;
    std::size_t calls_ = 0; // the calls of the statements in sent_
    std::size_t mayLeaveBlock_ = 0; // statements in sent_ that may end inside a block
    Clock::time_point lastCall_ {};
    std::size_t lastIndex_ = 0;
    double pace_ = 0; // seconds a statement takes, smoothed; 0 while unknown
    double roundTrip_ = 0; // the shortest time from sending a statement to its answer's use
};

} // namespace exec
