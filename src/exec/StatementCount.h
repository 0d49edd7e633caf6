#pragma once

#include "exec/ScriptBytes.h"

#include <cstddef>
#include <functional>
#include <string>

namespace exec {

/// Counts the statements of a text read from its start, exactly as the splitter cuts the
/// whole text, and finds its first unclosed string or comment, several parts at a time.
///
/// The bytes are cut into chunks of about `chunkSize` at places where a statement is likely
/// to begin (right after a terminator that ends a line), and worker threads read and cut each
/// chunk as though a statement began there under the first terminator. Cutting in order then only
/// checks that each chunk's guess ends where the next chunk begins, under that terminator:
/// where the guesses hold, their counts are the text's; where one does not (a guess that
/// began inside a string, a SET TERM), the text is cut in order from the last place known,
/// until the places meet again. Either way the outcome is the whole text's.
class StatementCount {
public:
    StatementCount(std::string terminator, bool spacesRequired, bool removeComments, std::size_t chunkSize);

    /// The statements of the bytes, read to their end; each chunk is read by a reader of its
    /// own. Throws ParseError with the 0-based place in the bytes where the unclosed string or
    /// comment begins, and what reading throws; bytesRead() then tells how far reading got.
    /// `poll`, when given, is called every kPollEvery chunks on the calling thread (to let the
    /// window repaint); what it throws ends the count.
    std::size_t count(const OpenScriptBytes& open, const std::function<void()>& poll = {});

    /// About every 16 MB with the chunks of a file run.
    static constexpr std::size_t kPollEvery = 16;

    std::size_t bytesRead() const { return read_; }

private:
    std::string terminator_;
    bool spacesRequired_;
    bool removeComments_;
    std::size_t chunkSize_;
    std::size_t read_ = 0;
};

} // namespace exec
