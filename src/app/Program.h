#pragma once

#include "settings/KeyValueStore.h"

#include <memory>

namespace platform {
class Dialogs;
}

namespace app {

/// The application's title, desktop entry name, icon and style, as the program sets them
/// before it creates its main window (the start-up benchmark does the same).
void setUpApplication();

/// The program between the application object and the end, in the required order:
/// GlobalSettings created on the store and loaded, the application's title and icon set, the
/// main window created, shown and run until it closes, the window and its components
/// destroyed, and last the settings saved and freed. A save that fails goes to the error
/// report, so a change that could not be kept is never lost silently. Returns the message
/// loop's exit code.
int runProgram(platform::Dialogs& dialogs, std::unique_ptr<settings::KeyValueStore> store);

} // namespace app
