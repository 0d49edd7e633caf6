/*
 * Finds, loads, calls and unloads the HTML Help control in the steps common to all platforms.
 * LoadHtmlHelp gets a path and the entry points from the functions in control, and keeps the
 * calling entry in callingEntry. HelpHook turns WinHelp commands into calls through CallHtmlHelp,
 * which does nothing while callingEntry is empty.
 */
#include "help/HtmlHlp.h"

#include "help/HtmlHelpControl.h"
#include "platform/SharedLibrary.h"

#include <QFile>
#include <QFileInfo>

namespace help {

QString HelpFileName;

namespace {

// The binding's state: all empty at start, complete or empty after LoadHtmlHelp.
platform::SharedLibrary& library()
{
    static platform::SharedLibrary instance;
    return instance;
}
HtmlHelpProc callingEntry = nullptr;

} // namespace

bool FindHtmlHelpControl(std::string& Path)
{
    Path = control::LocateControl();
    return !Path.empty() && QFileInfo(QFile::decodeName(Path.c_str())).isFile();
}

bool HtmlHelpLoaded()
{
    return library().isLoaded();
}

bool LoadHtmlHelp()
{
    if (HtmlHelpLoaded())
        return true;
    std::string path;
    if (!FindHtmlHelpControl(path))
        return false;
    library() = platform::SharedLibrary(path);
    if (!library().load())
        return false;
    const control::ControlBinding binding = control::BindControl(library());
    // Kept before the completeness test, so that UnloadHtmlHelp clears it together with the
    // platform's own pointers when the binding is incomplete.
    callingEntry = binding.call;
    if (!binding.complete) {
        UnloadHtmlHelp();
        return false;
    }
    return true;
}

bool UnloadHtmlHelp()
{
    if (!HtmlHelpLoaded())
        return true;
    // The help windows run the control's code, so they close first; the entry points go next and
    // the library last.
    if (callingEntry)
        callingEntry(nullptr, nullptr, hh::CloseAll, 0);
    control::ReleaseControl();
    callingEntry = nullptr;
    return library().unload();
}

void CallHtmlHelp(unsigned Command, std::uintptr_t Data)
{
    if (!callingEntry)
        return;
    // No fixed-size buffer: a program folder of any length reaches the control whole.
    const QByteArray file = QFile::encodeName(HelpFileName);
    callingEntry(nullptr, file.constData(), Command, Data);
}

bool HelpHook(std::uint16_t Command, std::uint32_t Data, bool& CallHelp)
{
    CallHelp = false;
    switch (Command) {
    case winhelp::Context:
    case winhelp::ContextPopup:
        CallHtmlHelp(hh::HelpContext, Data);
        return true;
    case winhelp::Contents:
        CallHtmlHelp(hh::DisplayToc, Data);
        return true;
    case winhelp::Finder:
        CallHtmlHelp(hh::DisplayIndex, Data);
        return true;
    // Counts as handled although nothing is called, so the position is dropped.
    case winhelp::SetPopupPos:
        return true;
    default:
        return false;
    }
}

void SetHtmlHelpDialogs(platform::Dialogs* dialogs)
{
    control::SetControlDialogs(dialogs);
}

} // namespace help
