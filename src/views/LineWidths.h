#pragma once

#include <cstddef>
#include <map>
#include <string_view>

namespace views {

/// How wide the lines of a text are, in character columns, as a count of lines for each width:
/// the widest line is known at once however large the text, and a change only looks at the
/// lines it touches. A tab goes on to the next multiple of 8 columns; every other character
/// (one UTF-8 sequence) takes one column.
class LineWidths {
public:
    /// The columns of one line (without its line end).
    static std::size_t columns(std::string_view line);

    /// Every line of lines (separated by CR LF, a lone CR or a lone LF) joins the count, or
    /// leaves it: a change removes the lines it touches before it and adds them after it.
    void add(std::string_view lines) { count(lines, 1); }
    void remove(std::string_view lines) { count(lines, -1); }
    void clear() { counts_.clear(); }

    /// The widest line's columns; 0 for a text of empty lines.
    std::size_t widest() const { return counts_.empty() ? 0 : counts_.rbegin()->first; }

private:
    void count(std::string_view lines, int delta);

    std::map<std::size_t, std::size_t> counts_; // columns -> lines; empty lines are not counted
};

} // namespace views
