#pragma once

#include <string>

// The system's own library calls behind SharedLibrary; one implementation file per platform.
namespace platform::system {

/// The library's handle, or nullptr with the system's reason in errorText.
void* openLibrary(const std::string& fileName, std::string& errorText);
bool closeLibrary(void* handle);
void* findSymbol(void* handle, const char* name);

} // namespace platform::system
