#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace exec {

/// The statements of a script run as its loop and its pipeline read them: the editor's text
/// cut by the splitter, or a file cut a part at a time while it runs (ScriptFile).
class ScriptStatements {
public:
    virtual ~ScriptStatements() = default;

    virtual std::size_t count() const = 0;
    /// A copy of statement `index` (0-based, below count()), from the first one not released
    /// on. Throws platform::Error where the statement cannot be had (a file that can no longer
    /// be read).
    virtual std::string statement(std::size_t index) = 0;
    /// The same for a look ahead: nothing where statement() would throw, so that the run meets
    /// the failure only once it gets there.
    virtual std::optional<std::string> ahead(std::size_t index) { return statement(index); }
    /// The run is done with the statements before `index`; they need not be kept.
    virtual void release(std::size_t index) { (void)index; }
};

} // namespace exec
