#include "db/firebird/FirebirdStopper.h"

#include <string>

namespace db::firebird {

using namespace Firebird;

namespace {

constexpr unsigned kDialect = 3;

// Read committed, and no waiting for locks: the delete must never hold up the window.
const unsigned char kStopperTpb[]
    = { isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait };

bool failed(CheckStatusWrapper& status)
{
    return (status.getState() & IStatus::STATE_ERRORS) != 0;
}

} // namespace

Stopper::Stopper(IMaster* master, IAttachment* attachment, std::int64_t target)
    : master_(master)
    , attachment_(attachment)
    , target_(target)
{
}

Stopper::~Stopper()
{
    close();
}

bool Stopper::stopRunningStatement()
{
    const std::lock_guard lock(mutex_);
    if (!attachment_ || target_ == 0)
        return false;
    CheckStatusWrapper status(master_->getStatus());
    // MON$STATE 1: running; 2: a result open between fetches; 0: prepared, idle.
    const std::string sql = "DELETE FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = " + std::to_string(target_)
        + " AND MON$STATE <> 0";
    ITransaction* transaction = attachment_->startTransaction(&status, sizeof kStopperTpb, kStopperTpb);
    bool done = false;
    if (!failed(status)) {
        attachment_->execute(&status, transaction, static_cast<unsigned>(sql.size()), sql.c_str(), kDialect,
            nullptr, nullptr, nullptr, nullptr);
        done = !failed(status);
        status.init();
        if (done)
            transaction->commit(&status);
        if (!done || failed(status)) {
            status.init();
            transaction->rollback(&status);
            if (failed(status))
                transaction->release();
        }
    }
    status.dispose();
    return done;
}

void Stopper::close()
{
    const std::lock_guard lock(mutex_);
    if (!attachment_)
        return;
    CheckStatusWrapper status(master_->getStatus());
    attachment_->detach(&status);
    // Detached, it is released; one the server has already ended is released by hand.
    if (failed(status))
        attachment_->release();
    status.dispose();
    attachment_ = nullptr;
}

std::int64_t attachmentId(IMaster* master, IAttachment* attachment)
{
    CheckStatusWrapper status(master->getStatus());
    const unsigned char items[] = { isc_info_attachment_id, isc_info_end };
    unsigned char answer[32] = {};
    attachment->getInfo(&status, sizeof items, items, sizeof answer, answer);
    const bool ok = !failed(status);
    status.dispose();
    // The item, a two-byte length, then the id: little-endian, as long as the length says.
    if (!ok || answer[0] != isc_info_attachment_id)
        return 0;
    const unsigned length = answer[1] | (answer[2] << 8);
    if (length == 0 || length > 8)
        return 0;
    std::uint64_t id = 0;
    for (unsigned i = 0; i < length; ++i)
        id |= static_cast<std::uint64_t>(answer[3 + i]) << (8 * i);
    return static_cast<std::int64_t>(id);
}

} // namespace db::firebird
