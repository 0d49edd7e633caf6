#pragma once

#include <string>

namespace testsupport {

/// `text` with every "$T" replaced by `table`: statements written once for a table whose name
/// each test makes its own.
inline std::string withTable(std::string text, const std::string& table)
{
    for (std::size_t at = text.find("$T"); at != std::string::npos; at = text.find("$T", at + table.size()))
        text.replace(at, 2, table);
    return text;
}

} // namespace testsupport
