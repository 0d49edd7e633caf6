#pragma once

#include <string>

namespace views {

/// How the current server kind cuts a script into statements (its Use terminator, Terminator,
/// Spaces required and Remove comments settings), so that the editor shows the text as a run
/// will cut it.
struct ScriptRules {
    bool useTerminator = false;
    std::string terminator = ";";
    bool spacesRequired = false;
    bool removeComments = false;

    /// The splitter sees dollar quotes unless the text is cut at a terminator that begins with
    /// "$".
    bool dollarQuotes() const { return !(useTerminator && !terminator.empty() && terminator[0] == '$'); }

    bool operator==(const ScriptRules&) const = default;
};

} // namespace views
