#pragma once

#include "platform/Error.h"

#include <optional>
#include <string>
#include <string_view>

namespace settings {

/// A settings file that could not be read or written.
class Error : public platform::Error {
public:
    using platform::Error::Error;
};

/// The small text store under the settings and the window placement: values named by a group
/// path ("MS SQL", "config", "desktop/forms/Main") and a value name, every value a text.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    /// The text stored under group/name, or nothing when the value is absent.
    virtual std::optional<std::string> read(std::string_view group, std::string_view name) const = 0;
    virtual void write(std::string_view group, std::string_view name, std::string_view value) = 0;
    /// Writes what was written so far to the backing file; throws Error when that fails.
    virtual void flush() = 0;
    /// Drops cached values so the next reads see what others changed in the backing file.
    virtual void refresh() = 0;
};

} // namespace settings
