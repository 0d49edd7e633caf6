#include "platform/FontConfiguration.h"

#ifdef QUARVEL_HAVE_FONTCONFIG
#include <clocale>
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <locale.h>
#include <system_error>
#include <thread>
#endif

namespace platform {

#ifdef QUARVEL_HAVE_FONTCONFIG

namespace {

// Joined by the program at the latest when it ends.
struct Reader {
    bool begun = false;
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
    if (current.begun)
        return;
    // Qt's X11 connection takes the start-up notification's DESKTOP_STARTUP_ID out of the
    // environment while the application object starts, and fontconfig reads the environment
    // while it works: a read that meets the change may miss a variable. With it set, the
    // reading waits for the call after the application object, when Qt has taken it out (or,
    // where Qt leaves it, Qt reads the configuration itself).
    if (std::getenv("DESKTOP_STARTUP_ID"))
        return;
    current.begun = true;
    try {
        // fontconfig keeps the configuration read first; Qt's own call then finds it there.
        current.thread = std::thread([] {
            // The configuration's numbers are read in a C locale of this thread's own: the
            // application object sets the global locale meanwhile, and a thread reading it
            // then races with that. fontconfig reads them the same in every locale.
            const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
            if (c)
                uselocale(c);
            FcInit();
            if (c) {
                uselocale(LC_GLOBAL_LOCALE);
                freelocale(c);
            }
        });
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
