#include "platform/FontConfiguration.h"

#ifdef QUARVEL_HAVE_FONTCONFIG
#include <clocale>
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
