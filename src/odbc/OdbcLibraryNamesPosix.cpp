/*
 * Names unixODBC's libraries by their versioned files, which are present without the development
 * packages.
 */
#include "odbc/OdbcLibraries.h"

namespace odbc {

LibraryNames defaultLibraryNames()
{
    return { "libodbcinst.so.2", "libodbc.so.2" };
}

std::string driverManagerInstallHint()
{
    return "install the Debian package unixodbc";
}

bool driverManagerHasAdministrator()
{
    return false;
}

} // namespace odbc
