/*
 * Answers for Windows, whose driver manager brings its own administrator window, unlike unixODBC
 * here.
 */
#include "odbc/OdbcLibraries.h"

namespace odbc {

LibraryNames defaultLibraryNames()
{
    return { "Odbccp32.dll", "Odbc32.dll" };
}

std::string driverManagerInstallHint()
{
    return "install the Windows ODBC components";
}

bool driverManagerHasAdministrator()
{
    return true;
}

} // namespace odbc
