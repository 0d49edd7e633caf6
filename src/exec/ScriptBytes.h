#pragma once

#include "platform/Error.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace exec {

/// A script file that cannot be read, or no longer. The message names the file and, once
/// any of it was read, the line after which reading failed.
class FileError : public platform::Error {
public:
    using platform::Error::Error;
};

/// The bytes of a file, read from its first one on.
class ScriptBytes {
public:
    virtual ~ScriptBytes() = default;
    /// Reads up to `size` further bytes into `out` and returns how many; fewer only at the end
    /// of the file, 0 there. Throws FileError with the reason alone ("Input/output error").
    virtual std::size_t read(char* out, std::size_t size) = 0;
    /// Before the first read: moves on to byte `offset` (past the end, reading gives nothing).
    /// By default the bytes before it are read and dropped. Throws FileError.
    virtual void skip(std::size_t offset);
};

/// Opens the bytes of a file afresh for each reading; throws FileError with the reason when
/// the file cannot be opened.
using OpenScriptBytes = std::function<std::unique_ptr<ScriptBytes>()>;

/// The file at `path` (bytes, as the system names files).
OpenScriptBytes openScriptFile(const std::string& path);

} // namespace exec
