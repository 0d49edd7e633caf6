#pragma once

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

} // namespace exec
