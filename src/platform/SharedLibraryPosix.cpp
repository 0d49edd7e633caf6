#include "platform/SharedLibrary.h"

#include <dlfcn.h>
#include <utility>

namespace platform {

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : fileName_(std::move(other.fileName_)), errorText_(std::move(other.errorText_)),
      handle_(std::exchange(other.handle_, nullptr))
{
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept
{
    if (this != &other) {
        unload();
        fileName_ = std::move(other.fileName_);
        errorText_ = std::move(other.errorText_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

bool SharedLibrary::load()
{
    if (handle_)
        return true;
    // RTLD_LOCAL keeps one client's symbols from satisfying another's (libpq and the
    // Firebird client both export common names).
    int flags = RTLD_NOW | RTLD_LOCAL;
#ifdef QUARVEL_SANITIZE_BUILD
    // Keep unloaded clients mapped so the leak checker can name the library a report is in.
    flags |= RTLD_NODELETE;
#endif
    handle_ = dlopen(fileName_.c_str(), flags);
    if (!handle_) {
        const char* reason = dlerror();
        errorText_ = reason ? reason : "unknown error";
        return false;
    }
    errorText_.clear();
    return true;
}

bool SharedLibrary::unload()
{
    if (!handle_)
        return true;
    const bool freed = dlclose(handle_) == 0;
    handle_ = nullptr;
    return freed;
}

void* SharedLibrary::symbol(const char* name) const
{
    return handle_ ? dlsym(handle_, name) : nullptr;
}

} // namespace platform
