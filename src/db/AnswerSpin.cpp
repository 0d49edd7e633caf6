#include "db/AnswerSpin.h"

#include <poll.h>
#include <thread>

namespace db {

bool spinUntilReadable(int socket, std::chrono::microseconds budget)
{
    if (socket < 0)
        return true;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + budget;
    pollfd check { socket, POLLIN, 0 };
    do {
        check.revents = 0;
        if (::poll(&check, 1, 0) != 0)
            return true; // bytes, a closed or failed socket, or a failed poll: the read tells
        std::this_thread::yield();
    } while (Clock::now() < end);
    return false;
}

} // namespace db
