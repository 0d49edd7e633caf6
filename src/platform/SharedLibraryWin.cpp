/*
 * Implements the library calls with the Windows loader, passing module handles through as void
 * pointers.
 */
#include "platform/SharedLibrarySystem.h"

#include <windows.h>

namespace platform::system {

void* openLibrary(const std::string& fileName, std::string& errorText)
{
    void* handle = reinterpret_cast<void*>(LoadLibraryA(fileName.c_str()));
    // Read straight after the failed load, before another call can replace the code.
    if (!handle)
        errorText = "error " + std::to_string(GetLastError());
    return handle;
}

bool closeLibrary(void* handle)
{
    return FreeLibrary(reinterpret_cast<HMODULE>(handle)) != 0;
}

void* findSymbol(void* handle, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
}

} // namespace platform::system
