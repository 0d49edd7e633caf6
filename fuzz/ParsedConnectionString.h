#pragma once

// A connection string's pairs as our parser reads them, or nothing when it refuses the text.

#include "odbc/ConnectionString.h"
#include "odbc/OdbcError.h"

#include <optional>
#include <string>

namespace fuzzing {

inline std::optional<odbc::Attributes> parsedConnectionString(const std::string& text)
{
    try {
        return odbc::parseConnectionString(text);
    } catch (const odbc::Error&) {
        return std::nullopt;
    }
}

} // namespace fuzzing
