#pragma once

#include "platform/Error.h"

namespace exec {

/// A script that cannot be cut into statements ("Unclosed string", "Unclosed comments",
/// "Terminator is empty"). Nothing of such a script may run.
class ParseError : public platform::Error {
public:
    using platform::Error::Error;
};

} // namespace exec
