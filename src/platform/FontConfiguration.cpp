#include "platform/FontConfiguration.h"

#ifdef QUARVEL_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#include <system_error>
#include <thread>
#endif

namespace platform {

#ifdef QUARVEL_HAVE_FONTCONFIG

namespace {

// Joined by the program at the latest when it ends.
struct Reader {
    std::thread thread;
    ~Reader()
    {
        if (thread.joinable())
            thread.join();
    }
};

Reader& reader()
{
    static Reader instance;
    return instance;
}

} // namespace

void beginReadingFontConfiguration()
{
    Reader& current = reader();
    if (current.thread.joinable())
        return;
    try {
        // fontconfig keeps the configuration read first; Qt's own call then finds it there.
        current.thread = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread: Qt reads the configuration itself at the first text, as it always can.
    }
}

void finishReadingFontConfiguration()
{
    Reader& current = reader();
    if (current.thread.joinable())
        current.thread.join();
}

#else

void beginReadingFontConfiguration() { }
void finishReadingFontConfiguration() { }

#endif

} // namespace platform
