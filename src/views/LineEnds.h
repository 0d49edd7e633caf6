#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace views {

/// Turns the bytes of a file (or any text that replaces the editor's whole text) into the
/// editor's text, chunk by chunk: the text ends at the first NUL byte, and each LF CR pair
/// becomes CR LF, so that the editor, which knows CR LF, a lone CR and a lone LF, sees one
/// line end there. Every other byte passes unchanged, whatever the file's encoding.
class LoadFilter {
public:
    /// Appends the filtered bytes of chunk to out. Returns false once a NUL byte was seen:
    /// the rest of the input is ignored and finish() has been done.
    bool feed(std::string_view chunk, std::string& out);
    /// Appends a line-end byte held back at the end of the last chunk.
    void finish(std::string& out);
    bool stopped() const { return stopped_; }

private:
    char pending_ = 0; // a CR or LF whose partner may start the next chunk
    bool stopped_ = false;
};

/// The first line end of a text: "\r\n", "\r", "\n", or empty when the text has none.
std::string_view firstLineEnd(std::string_view text);

/// The editor's text as the rest of the program reads it: the lines joined with CR LF, that is
/// every line end the editor shows (CR LF, a lone CR, a lone LF) written as CR LF.
std::string joinLinesCrLf(std::string_view text);

/// Where places of the joined text (joinLinesCrLf of the editor's text) lie in the editor's
/// text. The editor's text is handed over with each question (it must be the same text each
/// time); questions in increasing order go on from the last answer, so that finding many places
/// costs one pass. A place inside a line end that the joining wrote longer gives the line end.
class JoinedPlaces {
public:
    std::size_t editorOffset(std::string_view editorText, std::size_t joined);

private:
    std::size_t editor_ = 0; // a place of the editor's text at a line start or the start
    std::size_t joined_ = 0; // the same place in the joined text
    std::size_t size_ = 0; // the size of the text asked about
    std::size_t cr_ = 0, lf_ = 0; // the next CR and LF from editor_ on, once searched_
    bool searched_ = false;
};

} // namespace views
