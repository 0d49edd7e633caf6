#pragma once

#include <string>
#include <vector>

namespace odbc {

/// The file names of the ODBC installer library and of the driver manager.
struct LibraryNames {
    std::string installer;
    std::string manager;
};

/// The system's names: "Odbccp32.dll" and "Odbc32.dll" on Windows, unixODBC's
/// libodbcinst.so.2 and libodbc.so.2 elsewhere.
LibraryNames defaultLibraryNames();

/// The file names that LoadOdbcLibraries loads when given none: the system's, unless a test
/// points them elsewhere (at a library that does not exist, to see the program without ODBC).
LibraryNames& libraryNamesToLoad();

/// What to install when the driver manager is missing, as a clause for a message
/// ("install the Debian package unixodbc").
std::string driverManagerInstallHint();

/// Whether the driver manager has a data-source administrator window of its own
/// (SQLManageDataSources). unixODBC has none without a GUI plugin that Debian does not ship.
bool driverManagerHasAdministrator();

/// Loads both libraries of the process-wide binding and resolves their entry points, the
/// installer library first. A library that cannot be loaded leaves its entry points empty and
/// adds the warning "Nenactena <file name>" to the result, in the order met; a missing entry
/// point stays empty without a message. The caller shows the warnings.
std::vector<std::string> LoadOdbcLibraries(const LibraryNames& names = libraryNamesToLoad());

/// Frees both libraries of the process-wide binding, the installer library first, and empties
/// every entry point. A library that failed to load is left alone.
void UnloadOdbcLibraries();

} // namespace odbc
