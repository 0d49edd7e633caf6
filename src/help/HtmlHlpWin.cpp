// The help control on Windows: the system's HTML Help control, found through the registry.

#include "help/HtmlHelpControl.h"

#include "help/HelpTopics.h"
#include "platform/SharedLibrary.h"

#include <windows.h>

namespace help::control {

namespace {

using HtmlHelpAProc = HWND(WINAPI*)(HWND window, LPCSTR file, UINT command, DWORD_PTR data);

HtmlHelpAProc htmlHelpA = nullptr;

// Every call goes through HtmlHelpA. The help file carries no context map (its compiler writes
// build paths into one), so a context number opens its page by name instead.
void callSystemControl(void* window, const char* file, unsigned command, std::uintptr_t data)
{
    if (!htmlHelpA)
        return;
    if (command == hh::HelpContext && file) {
        const char* page = HelpTopicPage(static_cast<std::uint32_t>(data));
        const std::string topic = std::string(file) + "::/" + (page ? page : "");
        htmlHelpA(static_cast<HWND>(window), page ? topic.c_str() : file, hh::DisplayTopic, 0);
        return;
    }
    htmlHelpA(static_cast<HWND>(window), file, command, data);
}

} // namespace

std::string LocateControl()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{adb880a6-d8ff-11cf-9377-00aa003b7a11}\\InprocServer32", 0,
            KEY_READ, &key)
        != ERROR_SUCCESS)
        return {};
    std::string path;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size > 0
        && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::string value(size, '\0');
        if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size)
            == ERROR_SUCCESS) {
            value.resize(value.find('\0') == std::string::npos ? size : value.find('\0'));
            path = value;
            if (type == REG_EXPAND_SZ) {
                const DWORD needed = ExpandEnvironmentStringsA(value.c_str(), nullptr, 0);
                std::string expanded(needed, '\0');
                if (needed > 0
                    && ExpandEnvironmentStringsA(value.c_str(), expanded.data(), needed) == needed) {
                    expanded.resize(needed - 1);
                    path = expanded;
                }
            }
        }
    }
    RegCloseKey(key);
    return path;
}

ControlBinding BindControl(const platform::SharedLibrary& library)
{
    void* ansi = library.symbol("HtmlHelpA");
    void* wide = library.symbol("HtmlHelpW"); // only tested for presence
    htmlHelpA = library.resolve<HtmlHelpAProc>("HtmlHelpA");
    return { ansi != nullptr && wide != nullptr, htmlHelpA ? &callSystemControl : nullptr };
}

void ReleaseControl()
{
    htmlHelpA = nullptr;
}

void SetControlDialogs(platform::Dialogs*)
{
    // The system's viewer opens the links of its pages itself.
}

} // namespace help::control
