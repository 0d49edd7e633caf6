#pragma once

#include <cstddef>
#include <string_view>

namespace exec {

/// To trim is to remove every byte from 0 to 32 at both ends (more than the five blanks).
inline bool isTrimmed(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

inline std::string_view trimLeft(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && isTrimmed(s[i]))
        ++i;
    return s.substr(i);
}

inline std::string_view trim(std::string_view s)
{
    s = trimLeft(s);
    std::size_t n = s.size();
    while (n > 0 && isTrimmed(s[n - 1]))
        --n;
    return s.substr(0, n);
}

/// Upper-casing changes the letters a to z only; every other byte stays.
inline char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// The text, upper-cased by upperAscii, equals the keyword (given in upper case).
inline bool equalsUpper(std::string_view text, std::string_view keyword)
{
    if (text.size() != keyword.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (upperAscii(text[i]) != keyword[i])
            return false;
    return true;
}

/// A byte that is part of an identifier or a number: letters, digits, "_", "$" and every
/// byte above 127. A dollar quote never opens right after one ("a$$", "V$SESSION$$").
inline bool isWordByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$'
        || u >= 0x80;
}

/// Whether a "$" may open a dollar quote after `before`, the text right before it (its last 10
/// bytes are enough): not right after a word byte, and not right after "SET TERM" and one more
/// byte, where "$$" is a new terminator ("SET TERM $$ ;"). The "$" that closes a dollar quote
/// does not count as a word byte; the caller knows where one ends.
inline bool dollarMayOpenAfter(std::string_view before)
{
    const std::size_t n = before.size();
    if (n > 0 && isWordByte(before[n - 1]))
        return false;
    return !(n >= 9 && equalsUpper(before.substr(n - 9, 8), "SET TERM")
        && (n == 9 || !isWordByte(before[n - 10])));
}

/// The length of the dollar-quote delimiter that begins at text[at] ("$$" or "$tag$", the tag
/// a letter, "_" or a byte above 127, then any of those or digits), or 0 when none does
/// ("$1", "$ ", "$a b$"). The delimiter never holds a line break. endsInTag, when given, tells
/// whether the text ended while the tag was still being read: a longer text could hold one.
inline std::size_t dollarDelimiterLength(std::string_view text, std::size_t at, bool* endsInTag = nullptr)
{
    if (at >= text.size() || text[at] != '$')
        return 0;
    std::size_t i = at + 1;
    const auto tagByte = [&](std::size_t k, bool first) {
        const char c = text[k];
        return isWordByte(c) && c != '$' && !(first && c >= '0' && c <= '9');
    };
    if (i < text.size() && tagByte(i, true)) {
        ++i;
        while (i < text.size() && tagByte(i, false))
            ++i;
    }
    if (endsInTag)
        *endsInTag = i >= text.size();
    return i < text.size() && text[i] == '$' ? i - at + 1 : 0;
}

} // namespace exec
