/*
 * Owns at most one system handle and passes the platform work to the functions in
 * platform::system. A null handle_ means not loaded, and load(), unload() and symbol() all decide
 * by it.
 */
#include "platform/SharedLibrary.h"

#include "platform/SharedLibrarySystem.h"

#include <utility>

namespace platform {

// Nulling the source's handle leaves its destructor nothing to free.
SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : fileName_(std::move(other.fileName_)), errorText_(std::move(other.errorText_)),
      handle_(std::exchange(other.handle_, nullptr))
{
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept
{
    if (this != &other) {
        // The library held so far is freed first; overwriting its handle would leave it loaded.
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
    handle_ = system::openLibrary(fileName_, errorText_);
    if (!handle_)
        return false;
    errorText_.clear();
    return true;
}

bool SharedLibrary::unload()
{
    if (!handle_)
        return true;
    const bool freed = system::closeLibrary(handle_);
    // Cleared even when the system refused, so the handle is not closed twice.
    handle_ = nullptr;
    return freed;
}

void* SharedLibrary::symbol(const char* name) const
{
    return handle_ ? system::findSymbol(handle_, name) : nullptr;
}

} // namespace platform
