#pragma once

namespace platform {

/// Reading the system's font configuration is the largest single cost of a window's first
/// text on Linux (fontconfig parses its XML files and maps its caches). The program starts it
/// on a thread of its own before the application object exists, so that it runs while Qt,
/// the settings and the parts of the window that show no text are set up. It is called once
/// more after the application object exists: that call starts the reading when the first one
/// could not (the environment held a variable that Qt changes while it starts) and otherwise
/// does nothing, as does every later call. Elsewhere, or without fontconfig, the calls do
/// nothing.
void beginReadingFontConfiguration();

/// Waits until the reading begun above is done; returns at once when none was begun. Call it
/// before the first text is measured or drawn: a text before it would read the configuration
/// a second time.
void finishReadingFontConfiguration();

} // namespace platform
