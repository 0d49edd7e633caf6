#include "platform/SharedLibrarySystem.h"

#include <dlfcn.h>

namespace platform::system {

void* openLibrary(const std::string& fileName, std::string& errorText)
{
    // RTLD_LOCAL keeps one client's symbols from satisfying another's (libpq and the
    // Firebird client both export common names).
    int flags = RTLD_NOW | RTLD_LOCAL;
#ifdef QUARVEL_SANITIZE_BUILD
    // Keep unloaded clients mapped so the leak checker can name the library a report is in.
    flags |= RTLD_NODELETE;
#endif
    void* handle = dlopen(fileName.c_str(), flags);
    if (!handle) {
        const char* reason = dlerror();
        errorText = reason ? reason : "unknown error";
    }
    return handle;
}

bool closeLibrary(void* handle)
{
    return dlclose(handle) == 0;
}

void* findSymbol(void* handle, const char* name)
{
    return dlsym(handle, name);
}

} // namespace platform::system
