#pragma once

namespace db {

/// What the calling thread does while a connection's worker thread runs one of its calls (the
/// main window: it repaints and takes the Stop, nothing else). Every member but wakeUp() is
/// called on the calling thread.
class CallWaiter {
public:
    /// The call in flight, as the waiter sees it.
    class Call {
    public:
        virtual bool ended() const = 0;
        /// The Stop: asks the call to end early (the session's cancel; a connect is let go).
        virtual void stop() = 0;
        /// False for a call that ends something (a cursor, the session), which the Stop leaves
        /// alone.
        virtual bool stoppable() const { return true; }

    protected:
        ~Call() = default;
    };

    virtual ~CallWaiter() = default;

    /// Each call, once handed to the worker; kept cheap, since a script makes hundreds of
    /// thousands. Now and then it lets events through, so that a run of short calls repaints
    /// and takes the Stop as well.
    virtual void started(Call& call) = 0;
    /// The call has not ended after a few milliseconds: returns once call.ended(), letting
    /// painting, timers and the Stop through meanwhile.
    virtual void wait(Call& call) = 0;
    /// The call is over (its outcome not yet handed to the caller).
    virtual void finished(Call& call) = 0;
    /// From the worker thread: a call that wait() waits for has ended.
    virtual void wakeUp() = 0;
    /// The Stop was pressed during the work under way.
    virtual bool stopped() const = 0;
};

} // namespace db
