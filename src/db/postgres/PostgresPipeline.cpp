#include "db/postgres/PostgresPipeline.h"

#include "db/SessionSupport.h"

#include <stdexcept>

namespace db::postgres {

namespace {

const char* textOf(AheadCall call, const std::string& sql)
{
    switch (call) {
    case AheadCall::StartTransaction:
        return "BEGIN";
    case AheadCall::Commit:
        return "COMMIT";
    case AheadCall::Rollback:
        return "ROLLBACK";
    case AheadCall::Execute:
        break;
    }
    return sql.c_str();
}

bool isFailure(ExecStatusType status)
{
    return status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE;
}

} // namespace

bool PostgresPipeline::send(AheadCall call, const std::string& sql, AheadKind kind, PGTransactionStatusType status)
{
    if (!conn_ || pq_.status(conn_) != CONNECTION_OK)
        return false;
    if (calls_.empty()) {
        cancelled_ = false;
        block_ = status == PQTRANS_INTRANS ? Block::Open
            : status == PQTRANS_INERROR    ? Block::Failed
                                           : Block::Idle;
        if (!inPipelineMode_) {
            if (!pq_.enterPipelineMode(conn_))
                return false;
            inPipelineMode_ = true;
        }
    }
    // The extended protocol: the simple one cannot be used in pipeline mode. The caller sends
    // only texts that run alike in both (aheadKindOf).
    if (!pq_.sendQueryParams(conn_, textOf(call, sql), 0, nullptr, nullptr, nullptr, nullptr, 0))
        return false;
    const bool synced = call != AheadCall::StartTransaction;
    calls_.push_back(Call { call, call == AheadCall::Execute ? sql : std::string(), kind, synced });
    // A failed sync leaves the connection broken; reading the answers then finds it so.
    return !synced || pq_.pipelineSync(conn_) == 1;
}

void PostgresPipeline::readResults(Answer& answer)
{
    // The answers of calls sent ahead come in a stream: libpq sleeping on the socket wakes to
    // many at once, where a spin for each (Libpq::nextResult) would take them one by one.
    while (PGresult* res = pq_.getResult(conn_)) {
        const ExecStatusType status = pq_.resultStatus(res);
        if (isFailure(status)) {
            if (answer.error.empty())
                answer.error = trimMessage(pq_.resultErrorMessage(res));
        } else if (status == PGRES_PIPELINE_ABORTED) {
            answer.skipped = true;
        } else if (status == PGRES_PIPELINE_SYNC || status == PGRES_COPY_IN || status == PGRES_COPY_OUT
            || status == PGRES_COPY_BOTH) {
            pq_.clear(res);
            abandon();
            throw std::logic_error("The pipeline got an answer it did not send a call for");
        } else {
            answer.tag = pq_.cmdStatus(res);
        }
        answer.answered = true;
        pq_.clear(res);
    }
}

std::optional<PostgresPipeline::Answer> PostgresPipeline::readFirst()
{
    const Call call = std::move(calls_.front());
    calls_.pop_front();
    // After a Stop the server is asked again for each call still to answer: a cancel stops the
    // statement running, or the next one the server starts, so little of what was sent ahead
    // runs.
    if (cancelled_)
        cancel_();
    Answer answer;
    readResults(answer);
    if (call.synced && pq_.status(conn_) == CONNECTION_OK) {
        if (PGresult* res = pq_.getResult(conn_)) {
            // Where the sync should be, a lost connection puts its message.
            if (isFailure(pq_.resultStatus(res)) && answer.error.empty())
                answer.error = trimMessage(pq_.resultErrorMessage(res));
            pq_.clear(res);
        }
    }
    settle(call, answer);
    if (pq_.status(conn_) != CONNECTION_OK)
        abandon();
    if (!answer.answered)
        return std::nullopt;
    return answer;
}

void PostgresPipeline::settle(const Call& call, const Answer& answer)
{
    const bool failed = !answer.error.empty() || answer.skipped;
    switch (call.call) {
    case AheadCall::StartTransaction:
        if (!failed)
            block_ = Block::Open;
        break;
    case AheadCall::Execute:
        if (failed) {
            // Outside a block the failed statement was its own implicit transaction.
            if (block_ != Block::Idle)
                block_ = Block::Failed;
        } else if (call.kind == AheadKind::Begins) {
            block_ = Block::Open;
        }
        break;
    case AheadCall::Commit:
    case AheadCall::Rollback:
        // Either ends the block, also when it fails; a COMMIT ends a failed block by rolling
        // it back.
        block_ = Block::Idle;
        break;
    }
}

std::optional<std::string> PostgresPipeline::take(AheadCall call, const std::string& sql)
{
    if (calls_.empty())
        throw std::logic_error("No call was sent ahead");
    const Call& first = calls_.front();
    const bool same = first.call == call && (call != AheadCall::Execute || first.sql == sql);
    const bool failedBlockEnds = call == AheadCall::Rollback && first.call == AheadCall::Commit && block_ == Block::Failed;
    if (!same && !failedBlockEnds)
        throw std::logic_error("A call was made out of the order it was sent ahead in");
    const std::optional<Answer> answer = readFirst();
    leaveWhenDone();
    if (!answer)
        return std::nullopt;
    if (!answer->error.empty()) {
        if (pq_.status(conn_) != CONNECTION_OK)
            throw SessionLost(answer->error);
        throw Error(answer->error);
    }
    if (answer->skipped)
        throw std::logic_error("A call was taken that the server skipped");
    return answer->tag;
}

void PostgresPipeline::drop(std::size_t count)
{
    for (; count > 0 && !calls_.empty(); --count)
        readFirst();
    leaveWhenDone();
}

void PostgresPipeline::abandon()
{
    calls_.clear();
    block_ = Block::Idle;
    if (inPipelineMode_ && conn_)
        pq_.exitPipelineMode(conn_);
    inPipelineMode_ = false;
}

void PostgresPipeline::leaveWhenDone()
{
    if (!calls_.empty())
        return;
    cancelled_ = false;
    if (inPipelineMode_)
        inPipelineMode_ = pq_.exitPipelineMode(conn_) != 1;
}

} // namespace db::postgres
