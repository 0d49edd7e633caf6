#include "help/HelpTopics.h"

#include "HelpContext.h"

namespace help {

namespace {

// The help file carries no context map of its own (its compiler writes build paths into one),
// so the program maps the numbers.
constexpr HelpTopic Topics[] = {
    { IDH_MENUS, "menus.htm" },
    { IDH_WELCOME, "welcome.htm" },
    { IDH_MAIN_WINDOW, "window.htm" },
    { IDH_CONNECTING, "connecting.htm" },
    { IDH_SERVER_KINDS, "kinds.htm" },
    { IDH_ODBC_SOURCES, "odbc.htm" },
    { IDH_EDITOR, "editor.htm" },
    { IDH_QUERIES, "queries.htm" },
    { IDH_SCRIPTS, "scripts.htm" },
    { IDH_HISTORY, "history.htm" },
    { IDH_DETAIL, "detail.htm" },
    { IDH_CONFIG, "config.htm" },
    { IDH_SETTINGS, "settings.htm" },
    { IDH_SHORTCUTS, "shortcuts.htm" },
    { IDH_MESSAGES, "messages.htm" },
};

} // namespace

std::span<const HelpTopic> HelpTopics()
{
    return Topics;
}

const char* HelpTopicPage(std::uint32_t context)
{
    for (const HelpTopic& topic : Topics)
        if (topic.context == context)
            return topic.page;
    return nullptr;
}

} // namespace help
