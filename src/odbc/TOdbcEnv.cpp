/*
 * Owns an ODBC environment handle and keeps two parallel lists of data-source names and
 * descriptions. setActive leads to activate, which checks the entry points, allocates the handle,
 * sets the version and fills the lists, or to deactivate, which frees the handle. The active_ flag
 * decides whether there is a handle to free.
 */
#include "odbc/TOdbcEnv.h"

#include "odbc/OdbcApi.h"

#include <cstring>

namespace odbc {

TOdbcEnv::TOdbcEnv(QObject* owner)
    : TOdbcEnv(binding(), owner)
{
}

TOdbcEnv::TOdbcEnv(OdbcApi& api, QObject* owner)
    : QObject(owner)
    , api_(api)
{
}

TOdbcEnv::~TOdbcEnv()
{
    // A destructor must not throw: free only through an entry point that is still there.
    if (active_ && api_.SQLFreeHandle.resolved())
        api_.SQLFreeHandle(SQL_HANDLE_ENV, handle_);
}

void TOdbcEnv::setActive(bool active)
{
    // Activating twice would allocate a second handle and lose the first.
    if (active == active_)
        return;
    if (active)
        activate();
    else
        deactivate();
}

void TOdbcEnv::activate()
{
    if (!api_.managerLoaded())
        return;
    // Check every call of activation first, so a driver manager without one leaves nothing
    // half done.
    auto require = [this](bool resolved, const char* name) {
        if (!resolved)
            detail::throwMissingEntryPoint(api_, false, name);
    };
    require(api_.SQLAllocHandle.resolved(), api_.SQLAllocHandle.name());
    require(api_.SQLSetEnvAttr.resolved(), api_.SQLSetEnvAttr.name());
    require(api_.SQLDataSources.resolved(), api_.SQLDataSources.name());
    // Needed only for closing, but checked now so that no handle is allocated that could not be
    // freed.
    require(api_.SQLFreeHandle.resolved(), api_.SQLFreeHandle.name());

    SQLHENV env = SQL_NULL_HENV;
    api_.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    handle_ = env;
    // The attribute is an integer that the API takes in its pointer argument, hence the cast
    // below.
    const SQLULEN version = Verze == OdbcVer3 ? SQL_OV_ODBC3 : SQL_OV_ODBC2;
    const SQLRETURN rc
        = api_.SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(version), 0);
    if (!succeeded(rc))
        ShowDiagnostics(api_, SQL_HANDLE_ENV, env, warn_);
    // Must follow the version call, since the driver manager refuses SQLDataSources on an
    // environment without a version.
    RefreshDataSources();
    active_ = true;
}

void TOdbcEnv::deactivate()
{
    api_.SQLFreeHandle(SQL_HANDLE_ENV, handle_);
    active_ = false;
}

void TOdbcEnv::RefreshDataSources()
{
    DataSourceNames.clear();
    DataSourceDescriptions.clear();
    // RefreshAtEnd calls this from a destructor, where a throw for a missing entry point would end
    // the program.
    if (!api_.SQLDataSources.resolved())
        return;
    SQLCHAR name[500];
    SQLCHAR description[500];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        // Clearing both buffers keeps the previous entry's text from showing up again when a call
        // leaves one unfilled.
        name[0] = description[0] = '\0';
        const SQLRETURN rc = api_.SQLDataSources(handle_, direction, name, sizeof name, &nameLength,
            description, sizeof description, &descriptionLength);
        if (!succeeded(rc))
            break;
        // The text up to its first NUL; the buffers are cut at 499 characters.
        name[sizeof name - 1] = description[sizeof description - 1] = '\0';
        DataSourceNames.emplace_back(reinterpret_cast<const char*>(name));
        DataSourceDescriptions.emplace_back(reinterpret_cast<const char*>(description));
        direction = SQL_FETCH_NEXT;
    }
}

void TOdbcEnv::ManageDataSources(void* parentWindow, const std::function<void()>& ownAdministrator)
{
    // A local object's destructor refreshes the lists even when the administrator throws.
    struct RefreshAtEnd {
        TOdbcEnv& env;
        ~RefreshAtEnd() { env.RefreshDataSources(); }
    } refresh { *this };
    if (ownAdministrator)
        ownAdministrator();
    else
        api_.SQLManageDataSources(static_cast<HWND>(parentWindow));
}

} // namespace odbc
