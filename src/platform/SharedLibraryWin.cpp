#include "platform/SharedLibrary.h"

#include <utility>
#include <windows.h>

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
    handle_ = reinterpret_cast<void*>(LoadLibraryA(fileName_.c_str()));
    if (!handle_) {
        errorText_ = "error " + std::to_string(GetLastError());
        return false;
    }
    errorText_.clear();
    return true;
}

bool SharedLibrary::unload()
{
    if (!handle_)
        return true;
    const bool freed = FreeLibrary(reinterpret_cast<HMODULE>(handle_)) != 0;
    handle_ = nullptr;
    return freed;
}

void* SharedLibrary::symbol(const char* name) const
{
    return handle_ ? reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name))
                   : nullptr;
}

} // namespace platform
