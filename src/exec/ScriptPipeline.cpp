#include "exec/ScriptPipeline.h"

#include "exec/RunTarget.h"
#include "exec/ScriptStatements.h"
#include "exec/SqlRunner.h"
#include "settings/TGlobal.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace exec {

namespace {

// A statement target that runs nothing: it notes the calls that the statement steps make, from
// a given transaction state, as they are when every call succeeds.
class Planner final : public StatementTarget {
public:
    // The statement can only go alone.
    struct NotAhead { };

    Planner(RunTarget& target, bool inTransaction)
        : target_(target)
        , open_(inTransaction)
    {
    }

    bool asksWithoutChecking() const override { return target_.asksWithoutChecking(); }
    bool inTransaction() override { return open_; }
    void startTransaction() override
    {
        calls.emplace_back(db::AheadCall::StartTransaction, std::string());
        open_ = true;
    }
    void commit() override
    {
        calls.emplace_back(db::AheadCall::Commit, std::string());
        open_ = false;
    }
    void rollback() override
    {
        calls.emplace_back(db::AheadCall::Rollback, std::string());
        open_ = false;
    }
    void prepare(const std::string& text) override { text_ = text; }
    void execute() override
    {
        const db::AheadKind kind = target_.aheadKind(text_);
        if (kind == db::AheadKind::None)
            throw NotAhead {};
        calls.emplace_back(db::AheadCall::Execute, text_);
        if (kind == db::AheadKind::Begins)
            open_ = true;
    }

    std::vector<std::pair<db::AheadCall, std::string>> calls;

private:
    RunTarget& target_;
    bool open_;
    std::string text_;
};

} // namespace

ScriptPipeline::ScriptPipeline(
    RunTarget& target, ScriptStatements& statements, const settings::TConfig& config)
    : target_(target)
    , statements_(statements)
    , config_(config)
    , enabled_(config.Pipeline && target.canSendAhead())
{
}

ScriptPipeline::~ScriptPipeline()
{
    try {
        target_.dropAhead(target_.aheadCount());
    } catch (const std::exception&) {
        // The run is ending anyway; the next statement on the connection meets what is wrong.
    }
}

void ScriptPipeline::notePace(std::size_t index, Clock::time_point now)
{
    if (index == lastIndex_ + 1 && lastCall_ != Clock::time_point {}) {
        // A statement that waited for the user (its error box) counts as a slow one, no slower.
        const double seconds = std::min(1.0, std::chrono::duration<double>(now - lastCall_).count());
        pace_ = pace_ == 0 ? seconds : pace_ + (seconds - pace_) / 8;
    }
    lastCall_ = now;
    lastIndex_ = index;
}

std::size_t ScriptPipeline::limit() const
{
    if (pace_ <= 0)
        return kFirstStatements;
    const double cover = 2 * roundTrip_ / pace_ + 2;
    const double work = std::chrono::duration<double>(kWorkAhead).count() / pace_;
    return static_cast<std::size_t>(
        std::clamp(std::max(cover, work), 2.0, static_cast<double>(kMaxStatements)));
}

void ScriptPipeline::dropBefore(std::size_t index, Clock::time_point now)
{
    while (!sent_.empty() && sent_.front().statement < index) {
        const Sent& first = sent_.front();
        if (first.calls > 0) {
            const double answered = std::chrono::duration<double>(now - first.at).count();
            roundTrip_ = roundTrip_ == 0 ? answered : std::min(roundTrip_, answered);
        }
        bytes_ -= first.bytes;
        calls_ -= first.calls;
        mayLeaveBlock_ -= first.endsOutsideBlock ? 0 : 1;
        sent_.pop_front();
    }
    // What is left of earlier statements (calls the run did not make, as after a failed BEGIN)
    // stands before the later statements' calls.
    const std::size_t pending = target_.aheadCount();
    if (pending > calls_) {
        target_.dropAhead(pending - calls_);
    } else if (pending < calls_) {
        // The connection was lost and forgot everything sent ahead.
        sent_.clear();
        bytes_ = calls_ = mayLeaveBlock_ = 0;
    }
}

bool ScriptPipeline::send(std::size_t index, bool inTransaction)
{
    // A statement that cannot be read now is left to the run, which meets the failure there.
    const std::optional<std::string> ahead = statements_.ahead(index);
    if (!ahead)
        return false;
    const std::string& statement = *ahead;
    Planner plan(target_, inTransaction);
    try {
        SqlRunner::runStatement(statement, plan, config_.AutoCommit);
    } catch (const Planner::NotAhead&) {
        return false;
    }
    std::size_t sentCalls = 0;
    for (const auto& [call, sql] : plan.calls) {
        if (!target_.sendAhead(call, sql)) {
            enabled_ = false;
            break;
        }
        ++sentCalls;
    }
    const bool endsOutsideBlock = !plan.inTransaction();
    sent_.push_back(Sent { index, sentCalls, statement.size(), endsOutsideBlock, Clock::now() });
    bytes_ += statement.size();
    calls_ += sentCalls;
    mayLeaveBlock_ += endsOutsideBlock ? 0 : 1;
    return enabled_;
}

void ScriptPipeline::sendAhead(std::size_t index)
{
    if (!enabled_ && sent_.empty())
        return; // nothing was ever sent, or all that was has been answered
    const Clock::time_point now = Clock::now();
    dropBefore(index, now);
    if (!enabled_)
        return;
    notePace(index, now);
    const std::size_t most = limit();
    next_ = std::max(next_, index);
    while (next_ < statements_.count()) {
        // Statements before next_ all wait for their answers (or have none to wait for).
        const bool current = next_ == index;
        if (!current
            && (!config_.ContAfterErr || mayLeaveBlock_ > 0 || sent_.size() >= most || bytes_ >= kMaxBytes))
            break;
        // Every statement waiting ends outside a block, so a later one meets none.
        if (!send(next_, current && target_.inTransaction()))
            break;
        ++next_;
    }
}

} // namespace exec
