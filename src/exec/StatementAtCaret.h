#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace exec {

class TScriptPars;

/// The statement a run at the caret sends: where it lies in the text (0-based bytes) and its
/// text as a script run would send it.
struct CaretStatement {
    std::size_t offset = 0;
    std::size_t length = 0;
    std::string text;
};

/// The statement around the caret (a byte offset into text) as the splitter, with its
/// Terminator, SpacesRequired and RemoveComments as the caller set them, cuts the text. A
/// statement owns the text from the end of the one before it, past that one's terminator and
/// the blanks after it, to its own terminator and the blanks after that: a caret on a
/// terminator or in the blanks after it belongs to the statement before, a caret in a comment
/// before a statement to that statement. Nothing when the text holds no statement. A text the
/// splitter cannot cut throws its ParseError, unless the caret stands in a statement that was
/// complete before the fault.
std::optional<CaretStatement> statementAtCaret(TScriptPars& splitter, std::string_view text, std::size_t caret);

/// With the kind's Use terminator off: the block of lines around the caret between blank
/// lines (lines of blanks and control characters only), its last line end left out. A caret on
/// a blank line belongs to the block above, or, before the first block, to the one below.
/// Nothing when every line is blank.
std::optional<CaretStatement> blockAtCaret(std::string_view text, std::size_t caret);

} // namespace exec
