#pragma once

#include <string>

struct chmFile;
struct chmUnitInfo;

namespace platform {
class SharedLibrary;
}

namespace help {

/// chmlib's entry points, resolved by name from the library the help binding loaded. They
/// stay valid while that library is loaded.
struct ChmEntries {
    using Enumerator = int (*)(chmFile*, chmUnitInfo*, void*);

    chmFile* (*open)(const char* fileName) = nullptr;
    void (*close)(chmFile* file) = nullptr;
    int (*resolveObject)(chmFile* file, const char* path, chmUnitInfo* unit) = nullptr;
    long long (*retrieveObject)(
        chmFile* file, chmUnitInfo* unit, unsigned char* buffer, unsigned long long offset, long long length)
        = nullptr;
    int (*enumerate)(chmFile* file, int what, Enumerator enumerator, void* context) = nullptr;

    /// True when every entry point was found.
    bool complete() const;
    /// The entry points of a loaded library; the ones it does not export stay empty.
    static ChmEntries resolve(const platform::SharedLibrary& library);
};

/// The file name under which the system's loader finds chmlib (Debian's libchm1).
inline constexpr const char* ChmLibraryName = "libchm.so.1";

/// Which chmlib FindHtmlHelpControl looks for: a name the loader searches for, or a path.
/// ChmLibraryName unless a test points it elsewhere.
void SetChmLibraryName(std::string name);

} // namespace help
