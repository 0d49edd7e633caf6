/*
 * Converts between the line ends of files, of the editor and of the CR LF joined text. LoadFilter
 * cleans incoming chunks and carries a trailing line-end byte over to the next one,
 * joinLinesCrLf() writes the joined form, and JoinedPlaces maps offsets of that form back to the
 * editor's text. A single scan for the nearest CR or LF underlies them, so long lines are copied
 * or skipped in one piece.
 */
#include "views/LineEnds.h"

#include <algorithm>
#include <cstring>

namespace views {

namespace {

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// The next CR or LF at or after from, or end. Two memchr searches beat a byte loop on the long
// lines between line ends; each search result is kept until the scan passes it.
class LineEndFinder {
public:
    explicit LineEndFinder(std::string_view text)
        : text_(text)
        , cr_(find('\r', 0))
        , lf_(find('\n', 0))
    {
    }

    // from must not decrease between calls: a kept hit is renewed only when it lies before from,
    // so going back could miss line ends.
    std::size_t next(std::size_t from)
    {
        if (cr_ < from)
            cr_ = find('\r', from);
        if (lf_ < from)
            lf_ = find('\n', from);
        return std::min(cr_, lf_);
    }

private:
    // Gives the text's size when there is no hit, so the smaller of the two results is still right
    // when one kind of line end is absent.
    std::size_t find(char c, std::size_t from) const
    {
        if (from >= text_.size())
            return text_.size();
        const void* hit = std::memchr(text_.data() + from, c, text_.size() - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data()) : text_.size();
    }

    std::string_view text_;
    std::size_t cr_;
    std::size_t lf_;
};

} // namespace

bool LoadFilter::feed(std::string_view chunk, std::string& out)
{
    if (stopped_)
        return false;
    if (const void* nul = chunk.empty() ? nullptr : std::memchr(chunk.data(), 0, chunk.size())) {
        chunk = chunk.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - chunk.data()));
        stopped_ = true;
    }
    std::size_t i = 0;
    // Settles the byte held back by the last chunk. For "a\n" followed by "\rb", the first call
    // writes "a" and keeps the LF; here the CR completes the pair, CR LF is written, and the loop
    // goes on at "b".
    if (pending_ && !chunk.empty()) {
        const char first = pending_;
        pending_ = 0;
        if (isLineEnd(chunk[0]) && chunk[0] != first) {
            out += "\r\n";
            i = 1;
        } else {
            out += first;
        }
    }
    LineEndFinder finder(chunk);
    const std::size_t n = chunk.size();
    while (i < n) {
        const std::size_t at = finder.next(i);
        out.append(chunk, i, at - i);
        if (at == n)
            break;
        // A line end in the last byte may be half of a pair, so it waits for the next chunk or
        // finish().
        if (at + 1 == n) {
            pending_ = chunk[at];
            break;
        }
        const char c = chunk[at];
        const char d = chunk[at + 1];
        if (isLineEnd(d) && d != c) {
            out += "\r\n"; // CR LF stays, LF CR turns round
            i = at + 2;
        } else {
            out += c;
            i = at + 1;
        }
    }
    if (stopped_)
        finish(out);
    return !stopped_;
}

// Needed after the last chunk, or a final line-end byte is lost. A second call adds nothing, as
// the held byte is cleared.
void LoadFilter::finish(std::string& out)
{
    if (pending_)
        out += pending_;
    pending_ = 0;
}

std::string_view firstLineEnd(std::string_view text)
{
    const std::size_t at = LineEndFinder(text).next(0);
    if (at == text.size())
        return {};
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
        return text.substr(at, 2);
    return text.substr(at, 1);
}

std::string joinLinesCrLf(std::string_view text)
{
    std::string out;
    // Leaves some room for lone line ends, which grow by one byte; a text with more of them just
    // makes the string grow again.
    out.reserve(text.size() + text.size() / 64 + 16);
    LineEndFinder finder(text);
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const std::size_t at = finder.next(i);
        out.append(text, i, at - i);
        if (at == n)
            break;
        out += "\r\n";
        // Only CR LF counts as a pair here. An LF CR is two line ends, so "a\n\rb" becomes
        // "a\r\n\r\nb"; LoadFilter turns such pairs round beforehand.
        i = (text[at] == '\r' && at + 1 < n && text[at + 1] == '\n') ? at + 2 : at + 1;
    }
    return out;
}

std::size_t JoinedPlaces::editorOffset(std::string_view text, std::size_t joined)
{
    // An earlier offset or a text of another size starts the pass over; otherwise it resumes at
    // the last line start reached.
    if (joined < joined_ || editor_ > text.size() || text.size() != size_) {
        editor_ = joined_ = 0;
        cr_ = lf_ = 0;
        size_ = text.size();
        searched_ = false;
    }
    const auto find = [&](char c, std::size_t from) {
        const void* hit
            = from < text.size() ? std::memchr(text.data() + from, c, text.size() - from) : nullptr;
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : text.size();
    };
    for (;;) {
        // The next line end, or the text's end; each search result is kept until passed.
        if (!searched_ || cr_ < editor_)
            cr_ = find('\r', editor_);
        if (!searched_ || lf_ < editor_)
            lf_ = find('\n', editor_);
        searched_ = true;
        const std::size_t end = std::min(cr_, lf_);
        const std::size_t endJoined = joined_ + (end - editor_);
        if (joined <= endJoined)
            return editor_ + (joined - joined_);
        // An offset past the joined text's end gives the end of the editor's text.
        if (end == text.size())
            return text.size();
        const bool crLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        // Inside a line end, CR LF keeps the offset between its two bytes, while a lone one gives
        // its own place: in "a\nb", joined offset 2 gives 1.
        if (joined < endJoined + 2)
            return end + (crLf ? joined - endJoined : 0);
        editor_ = end + (crLf ? 2 : 1);
        joined_ = endJoined + 2;
    }
}

} // namespace views
