#pragma once

#include <stdexcept>
#include <string>

namespace platform {

/// The base of every failure that carries a message meant for the user. Commands catch it
/// where they started, write the message to the results log and hand it to the error report;
/// anything else passes through untouched. Each layer derives its own kind where callers
/// need to tell them apart.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace platform
