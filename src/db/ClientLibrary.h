#pragma once

#include "db/Types.h"

#include <string>

namespace platform {
class SharedLibrary;
}

namespace db {

/// A client library that a backend loads at run time, with what a user needs to know when it
/// is missing: what it is and which Debian package installs it.
struct ClientLibraryInfo {
    const char* what; ///< "PostgreSQL client library"
    const char* defaultFile; ///< "libpq.so.5"
    const char* debianPackage; ///< "libpq5"
};

/// A loaded client library. Libraries stay loaded for the rest of the process once loaded:
/// some clients run threads of their own or register exit handlers, so unloading one while
/// the process goes on is unsafe, and loading again for the next connect would be wasted time.
class ClientLibrary {
public:
    /// Loads `fileName` (empty: info.defaultFile); throws db::Error naming the library and the
    /// package when it cannot.
    static ClientLibrary load(const ClientLibraryInfo& info, const std::string& fileName);

    /// An exported function; throws db::Error naming the library when it is not there.
    template <class Fn> Fn function(const char* name) const { return reinterpret_cast<Fn>(symbol(name)); }
    /// An exported function, or nullptr when this version of the client lacks it.
    template <class Fn> Fn optionalFunction(const char* name) const
    {
        return reinterpret_cast<Fn>(findSymbol(name));
    }
    const std::string& fileName() const { return fileName_; }

private:
    ClientLibrary(const platform::SharedLibrary* library, std::string fileName)
        : library_(library)
        , fileName_(std::move(fileName))
    {
    }
    void* symbol(const char* name) const;
    void* findSymbol(const char* name) const;

    const platform::SharedLibrary* library_;
    std::string fileName_;
};

} // namespace db
