#pragma once

#include <string>

namespace platform {

/// A shared library loaded at run time and its entry points resolved by name.
/// Loading is explicit (load()); a failed load keeps the system's reason in errorText().
/// The library stays loaded until unload() or destruction. Move-only.
class SharedLibrary {
public:
    SharedLibrary() = default;
    explicit SharedLibrary(std::string fileName) : fileName_(std::move(fileName)) {}
    ~SharedLibrary() { unload(); }

    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;

    /// Loads the library named at construction; true on success. Loading twice is harmless.
    bool load();
    /// Frees the library; returns whether the system freed it. A library never loaded is left alone.
    bool unload();
    bool isLoaded() const { return handle_ != nullptr; }

    /// The address of an exported name, or nullptr when the library does not export it
    /// or is not loaded.
    void* symbol(const char* name) const;

    /// symbol() cast to a function pointer type: resolve<int (*)(int)>("abs").
    template <class Fn>
    Fn resolve(const char* name) const
    {
        return reinterpret_cast<Fn>(symbol(name));
    }

    const std::string& fileName() const { return fileName_; }
    /// The system's reason for the last failed load, empty after a successful one.
    const std::string& errorText() const { return errorText_; }

private:
    std::string fileName_;
    std::string errorText_;
    void* handle_ = nullptr;
};

} // namespace platform
