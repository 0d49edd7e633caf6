#pragma once

#include <firebird/Interface.h>

#include <cstdint>
#include <mutex>
#include <string>

namespace db::firebird {

/// Stops the statement that another attachment runs, from an attachment of its own with the
/// same login: it deletes that statement from MON$STATEMENTS, and the server ends it at its
/// next check. A cancel sent on the busy attachment itself (fb_cancel_operation) is not safe
/// with a Firebird 3 server: one that meets the statement's own request on the wire either
/// waits behind that request (the statement runs to its end) or leaves the request
/// unanswered (the client waits for good).
///
/// Opened at connect, since the password is not kept for later. Its calls come from the
/// thread that asks for the Stop, never from the one that runs the statement.
class Stopper {
public:
    /// Takes the attachment; `target` is the attachment id of the one to stop.
    Stopper(Firebird::IMaster* master, Firebird::IAttachment* attachment, std::int64_t target);
    ~Stopper();
    Stopper(const Stopper&) = delete;
    Stopper& operator=(const Stopper&) = delete;

    /// Ends the target's statement that runs or has an open result; nothing when it has none
    /// (yet). False when the server did not take the delete (the stopper's attachment lost).
    bool stopRunningStatement();

    /// Lets go of the attachment (detached, or released when the server has ended it).
    void close();

private:
    Firebird::IMaster* master_;
    std::mutex mutex_;
    Firebird::IAttachment* attachment_;
    std::int64_t target_;
};

/// The id of an attachment (its CURRENT_CONNECTION, MON$ATTACHMENT_ID), read from the
/// attachment's information; 0 when the server does not give it.
std::int64_t attachmentId(Firebird::IMaster* master, Firebird::IAttachment* attachment);

} // namespace db::firebird
