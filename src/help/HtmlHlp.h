#pragma once

#include <QString>
#include <cstdint>
#include <string>

namespace platform {
class Dialogs;
}

namespace help {

/// The help requests the application routes to HelpHook: the classic WinHelp command numbers.
namespace winhelp {
constexpr std::uint16_t Context = 1; ///< help on a context number
constexpr std::uint16_t Contents = 3; ///< the table of contents
constexpr std::uint16_t ContextPopup = 8; ///< context help in a pop-up
constexpr std::uint16_t Finder = 11; ///< the index
constexpr std::uint16_t SetPopupPos = 13; ///< where a pop-up goes
} // namespace winhelp

/// The commands of the HTML Help entry point that the program uses.
namespace hh {
constexpr unsigned DisplayTopic = 0;
constexpr unsigned DisplayToc = 1;
constexpr unsigned DisplayIndex = 2;
constexpr unsigned HelpContext = 15;
constexpr unsigned CloseAll = 18;
} // namespace hh

/// The HTML Help entry point: calling window (always none), help file, command, data.
using HtmlHelpProc = void (*)(void* window, const char* file, unsigned command, std::uintptr_t data);

/// Full path of the help file: the program's folder followed by "quarvel.chm". Set by the main
/// window at the end of its creation; every help call names this file.
extern QString HelpFileName;

/// Finds the help control's library file. Windows: the registered HTML Help control. Linux:
/// chmlib, as the system's loader finds it. True exactly when Path names a file that exists.
bool FindHtmlHelpControl(std::string& Path);
/// True while the control's library is loaded.
bool HtmlHelpLoaded();
/// Loads and binds the control once; a missing or incomplete control leaves help absent,
/// silently. Once bound it stays loaded until the process ends or UnloadHtmlHelp.
bool LoadHtmlHelp();
/// Closes every help window and frees the library; true when there was nothing to free or
/// freeing worked.
bool UnloadHtmlHelp();
/// One call of the control's entry point with no window, HelpFileName, Command and Data.
/// Does nothing while the binding is absent.
void CallHtmlHelp(unsigned Command, std::uintptr_t Data);
/// The application's help handler: turns a WinHelp command into an HTML Help call and returns
/// whether it handled the command. Always sets CallHelp to false, so the application never
/// falls back to a help mechanism of its own.
bool HelpHook(std::uint16_t Command, std::uint32_t Data, bool& CallHelp);

/// Where the help viewer hands links that lead out of the help file (web pages, mail), and
/// where it reports a help file it cannot open. Where the system's viewer does both itself
/// this does nothing; without dialogs such links are not followed.
void SetHtmlHelpDialogs(platform::Dialogs* dialogs);

} // namespace help
