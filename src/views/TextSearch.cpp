/*
 * Finds a needle in a byte string, forward or backward, and reports the byte offset and length of
 * the match. The constructor settles how to compare: bytes as they are, bytes through an ASCII
 * fold table, or decoded characters through Unicode case folding. Both search methods branch on
 * that choice and change no member, so one object can run many searches. An empty needle matches
 * nothing.
 */
#include "views/TextSearch.h"

#include <QChar>
#include <algorithm>
#include <cstring>

namespace views {

namespace {

using Table = std::array<unsigned char, 256>;

// Changes A to Z only, and only without matchCase. Bytes from 0x80 up map to themselves, so parts
// of UTF-8 characters compare exactly.
constexpr Table foldTable(bool matchCase)
{
    Table table {};
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)]
            = static_cast<unsigned char>(!matchCase && c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return table;
}

constexpr Table kExact = foldTable(true);
constexpr Table kFolded = foldTable(false);

// Unsigned, because the bytes index 256-entry tables and a plain char of 0x80 or more could be
// negative.
const unsigned char* bytes(std::string_view s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Horspool's search with each byte seen through the fold table: the last byte of the window
// decides how far the window moves.
std::optional<std::size_t> horspoolForward(std::string_view text, std::string_view needle, const Table& fold)
{
    const std::size_t n = text.size();
    const std::size_t m = needle.size();
    const unsigned char* t = bytes(text);
    const unsigned char* p = bytes(needle);
    // How far the window moves for each folded byte at its end; a byte the needle lacks moves it
    // by all m. The needle's last byte is left out of the loop, since its distance of 0 would stop
    // the search from advancing. For "abcab" the moves are a 1, b 3, c 2.
    std::array<std::size_t, 256> skip;
    skip.fill(m);
    for (std::size_t k = 0; k + 1 < m; ++k)
        skip[fold[p[k]]] = m - 1 - k;
    // Needs m of at least 1; forward() turns an empty needle away first.
    const unsigned char last = fold[p[m - 1]];
    for (std::size_t i = 0; i + m <= n;) {
        const unsigned char c = fold[t[i + m - 1]];
        if (c == last) {
            std::size_t k = 0;
            while (k + 1 < m && fold[t[i + k]] == fold[p[k]])
                ++k;
            if (k + 1 == m)
                return i;
        }
        i += skip[c];
    }
    return std::nullopt;
}

// The same from the right end: the first byte of the window decides.
std::optional<std::size_t> horspoolBackward(std::string_view text, std::string_view needle, const Table& fold)
{
    const std::size_t n = text.size();
    const std::size_t m = needle.size();
    // Without this, n - m below would wrap around.
    if (n < m)
        return std::nullopt;
    const unsigned char* t = bytes(text);
    const unsigned char* p = bytes(needle);
    std::array<std::size_t, 256> skip;
    skip.fill(m);
    // Runs downward so that the smallest k wins for a repeated byte, and stops before 0 so that no
    // move is 0. For "abcab" the moves are a 3, b 1, c 2.
    for (std::size_t k = m - 1; k >= 1; --k)
        skip[fold[p[k]]] = k;
    const unsigned char first = fold[p[0]];
    for (std::size_t i = n - m;;) {
        const unsigned char c = fold[t[i]];
        if (c == first) {
            std::size_t k = 1;
            while (k < m && fold[t[i + k]] == fold[p[k]])
                ++k;
            if (k == m)
                return i;
        }
        // Tested before subtracting, as i is unsigned and would wrap past the start of the text.
        if (i < skip[c])
            return std::nullopt;
        i -= skip[c];
    }
}

// A byte that does not begin a well-formed UTF-8 character stands for itself, as a value no
// character has.
constexpr char32_t kStrayByte = 0x110000;

// The character at `at` and its length in bytes.
std::pair<char32_t, std::size_t> decode(std::string_view text, std::size_t at)
{
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80)
        return { c, 1 };
    const std::size_t length = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
    // A continuation byte on its own, or a character cut off by the end of the text, counts as one
    // stray byte, so callers still advance by 1.
    if (length == 0 || at + length > text.size())
        return { kStrayByte + c, 1 };
    // Keeps the payload bits of the first byte; each later byte adds six. For 0xc3 0xa9, 3 shifted
    // by six plus 0x29 gives 0xe9.
    char32_t value = c & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xc0) != 0x80)
            return { kStrayByte + c, 1 };
        value = (value << 6) | (next & 0x3f);
    }
    return { value, length };
}

// Stray bytes lie above the Unicode range and pass unchanged, so they never reach Qt's case
// tables.
char32_t fold(char32_t c)
{
    if (c < 0x80)
        return kFolded[c];
    return c < kStrayByte ? QChar::toCaseFolded(c) : c;
}

unsigned char firstUtf8Byte(char32_t c)
{
    return static_cast<unsigned char>(c < 0x80 ? c : c < 0x800 ? 0xc0 | (c >> 6) : c < 0x10000 ? 0xe0 | (c >> 12) : 0xf0 | (c >> 18));
}

} // namespace

TextSearch::TextSearch(std::string_view needle, bool matchCase)
    : needle_(needle)
    , mode_(matchCase ? Mode::Exact : Mode::Ascii)
{
    // An empty needle also returns here, so the decoding of its first character below has a byte
    // to read.
    if (matchCase || std::all_of(needle.begin(), needle.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return;
    mode_ = Mode::Unicode;
    for (std::size_t at = 0; at < needle.size();) {
        const auto [c, length] = decode(needle, at);
        folded_.push_back(fold(c));
        at += length;
    }
    // The first character in each of its cases.
    const char32_t first = decode(needle, 0).first;
    // The Unicode scans look up each text byte here before they decode anything. Continuation
    // bytes are never in the set, so no match is tried from the middle of a character.
    for (const char32_t variant : { first, QChar::toLower(first), QChar::toUpper(first), QChar::toTitleCase(first),
             QChar::toCaseFolded(first) })
        firstBytes_[firstUtf8Byte(variant)] = true;
}

// The length is counted in the text, not the needle, because the cases of a letter can differ in
// size: a needle of U+2C65 (three bytes) matches U+023A (two bytes) with length 2.
std::optional<std::size_t> TextSearch::foldedMatchAt(std::string_view text, std::size_t at) const
{
    std::size_t end = at;
    for (const char32_t wanted : folded_) {
        if (end >= text.size())
            return std::nullopt;
        const auto [c, length] = decode(text, end);
        if (fold(c) != wanted)
            return std::nullopt;
        end += length;
    }
    return end - at;
}

std::optional<TextMatch> TextSearch::forward(std::string_view text, std::size_t from) const
{
    const std::size_t m = needle_.size();
    // A start past the end would make substr throw; a start exactly at the end just leaves nothing
    // to search.
    if (m == 0 || from > text.size())
        return std::nullopt;
    const std::string_view rest = text.substr(from);
    std::optional<std::size_t> at;
    switch (mode_) {
    case Mode::Exact:
        if (const void* hit = memmem(rest.data(), rest.size(), needle_.data(), m))
            at = static_cast<std::size_t>(static_cast<const char*>(hit) - rest.data());
        break;
    case Mode::Ascii:
        at = horspoolForward(rest, needle_, kFolded);
        break;
    case Mode::Unicode:
        // Here i is already an offset into text, so this mode returns directly and skips the
        // addition of from at the end.
        for (std::size_t i = from; i < text.size(); ++i) {
            if (!firstBytes_[static_cast<unsigned char>(text[i])])
                continue;
            if (const auto length = foldedMatchAt(text, i))
                return TextMatch { i, *length };
        }
        return std::nullopt;
    }
    if (!at)
        return std::nullopt;
    return TextMatch { *at + from, m };
}

std::optional<TextMatch> TextSearch::backward(std::string_view text, std::size_t before) const
{
    const std::size_t m = needle_.size();
    if (m == 0 || before == 0 || text.empty())
        return std::nullopt;
    if (mode_ == Mode::Unicode) {
        // Starts at the last offset below both before and the text's size, and still tries offset
        // 0 before it stops.
        for (std::size_t i = std::min(before, text.size()); i-- > 0;) {
            if (!firstBytes_[static_cast<unsigned char>(text[i])])
                continue;
            if (const auto length = foldedMatchAt(text, i))
                return TextMatch { i, *length };
        }
        return std::nullopt;
    }
    // A match that starts before `before` ends at most m - 1 bytes after it.
    const std::size_t end = std::min(text.size(), before - 1 + m);
    // Cutting only the tail keeps offsets valid for the whole text. With before 5 and m 3 the cut
    // is at 7, so the last window starts at 4.
    const auto at = horspoolBackward(text.substr(0, end), needle_, mode_ == Mode::Exact ? kExact : kFolded);
    if (!at)
        return std::nullopt;
    return TextMatch { *at, m };
}

} // namespace views
