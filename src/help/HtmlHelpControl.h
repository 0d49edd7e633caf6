#pragma once

// The platform's half of the help binding; HtmlHlp.cpp holds the half that is the same
// everywhere. One implementation file per platform, chosen in CMake.

#include "help/HtmlHlp.h"

namespace platform {
class SharedLibrary;
}

namespace help::control {

/// What binding the loaded library gave.
struct ControlBinding {
    bool complete = false; ///< every entry point the control needs was found
    HtmlHelpProc call = nullptr; ///< the calling entry point, empty when nothing was found
};

/// The control's library file, found where the platform registers it; empty when none.
std::string LocateControl();
/// Resolves the control's entry points from the loaded library.
ControlBinding BindControl(const platform::SharedLibrary& library);
/// Forgets the entry points; called after every help window is closed, before the library is
/// freed.
void ReleaseControl();
/// See SetHtmlHelpDialogs.
void SetControlDialogs(platform::Dialogs* dialogs);

} // namespace help::control
