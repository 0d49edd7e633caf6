#pragma once

#include "platform/Error.h"

#include <cstddef>
#include <string>

namespace exec {

/// A script that cannot be cut into statements ("Unclosed string", "Unclosed comments",
/// "Terminator is empty"). Nothing of such a script may run.
class ParseError : public platform::Error {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    explicit ParseError(const std::string& message, std::size_t position = npos)
        : platform::Error(message)
        , position_(position)
    {
    }

    /// Where the unclosed string or comment begins: the 0-based index of its first byte in
    /// the parsed text; npos when the error has no place ("Terminator is empty").
    std::size_t position() const { return position_; }

private:
    std::size_t position_;
};

} // namespace exec
