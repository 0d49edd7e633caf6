#include "app/ServerTextSecrets.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace app {

namespace {

constexpr std::size_t npos = std::string::npos;

// Where one password stands: the value that the caption masks, and the part that the settings
// leave out (the attribute with one separator).
struct Secret {
    std::size_t valueBegin;
    std::size_t valueEnd;
    std::size_t removeBegin;
    std::size_t removeEnd;
};

bool sameWord(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool isSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// KEY=value;KEY={va;lue}: the driver manager's grammar, keywords in any letter case. A braced
// value runs to its first single closing brace ("}}" is a brace); an unclosed one to the end.
std::vector<Secret> odbcSecrets(const std::string& text)
{
    std::vector<Secret> found;
    const std::size_t n = text.size();
    std::size_t at = 0;
    while (at < n) {
        const std::size_t mark = text.find_first_of(";=", at);
        if (mark == npos || text[mark] == ';') {
            at = mark == npos ? n : mark + 1;
            continue;
        }
        const std::string_view key = trimmed(std::string_view(text).substr(at, mark - at));
        std::size_t pos = mark + 1;
        while (pos < n && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        std::size_t end = n;
        if (pos < n && text[pos] == '{') {
            for (++pos; pos < n; ++pos) {
                if (text[pos] != '}')
                    continue;
                if (pos + 1 < n && text[pos + 1] == '}') {
                    ++pos;
                    continue;
                }
                end = std::min(text.find(';', pos + 1), n);
                break;
            }
        } else {
            end = std::min(text.find(';', pos), n);
        }
        if (sameWord(key, "PWD") || sameWord(key, "PASSWORD")) {
            Secret secret { mark + 1, end, at, end };
            if (end < n)
                secret.removeEnd = end + 1;
            else if (at > 0)
                secret.removeBegin = at - 1;
            found.push_back(secret);
        }
        at = end + 1;
    }
    return found;
}

// postgresql://user:password@host/db?password=...: the password of the user part, and the
// parameter.
std::vector<Secret> uriSecrets(const std::string& text, std::size_t schemeEnd)
{
    std::vector<Secret> found;
    const std::size_t n = text.size();
    const std::size_t userEnd = text.find_first_of("@/", schemeEnd);
    // libpq takes everything up to the "@" as the user part, a "?" in it too; the parameters
    // begin after it.
    std::size_t hostStart = schemeEnd;
    if (userEnd != npos && text[userEnd] == '@') {
        const std::size_t colon = text.find(':', schemeEnd);
        if (colon < userEnd)
            found.push_back({ colon + 1, userEnd, colon, userEnd });
        hostStart = userEnd + 1;
    }
    const std::size_t query = text.find('?', hostStart);
    for (std::size_t at = query == npos ? n : query + 1; at < n;) {
        const std::size_t end = std::min(text.find('&', at), n);
        const std::size_t mark = text.find('=', at);
        if (mark < end && text.compare(at, mark - at, "password") == 0) {
            Secret secret { mark + 1, end, at, end };
            if (end < n)
                secret.removeEnd = end + 1;
            else
                secret.removeBegin = at - 1; // the '&' before it, or the '?' when it stands alone
            found.push_back(secret);
        }
        at = end + 1;
    }
    return found;
}

// The length of the URI scheme the libpq text begins with, or 0 when it is keyword = value pairs.
std::size_t libpqUriScheme(const std::string& text)
{
    for (std::string_view scheme : { "postgresql://", "postgres://" }) {
        if (text.compare(0, scheme.size(), scheme) == 0)
            return scheme.size();
    }
    return 0;
}

// keyword = value pairs between blanks, a value in single quotes with backslash escapes, or a URI.
std::vector<Secret> libpqSecrets(const std::string& text)
{
    if (const std::size_t scheme = libpqUriScheme(text))
        return uriSecrets(text, scheme);
    std::vector<Secret> found;
    const std::size_t n = text.size();
    std::size_t pos = 0;
    while (pos < n) {
        while (pos < n && isSpace(text[pos]))
            ++pos;
        const std::size_t begin = pos;
        while (pos < n && text[pos] != '=' && !isSpace(text[pos]))
            ++pos;
        const std::string_view key = std::string_view(text).substr(begin, pos - begin);
        while (pos < n && isSpace(text[pos]))
            ++pos;
        if (pos >= n || text[pos] != '=')
            continue;
        ++pos;
        while (pos < n && isSpace(text[pos]))
            ++pos;
        const std::size_t valueBegin = pos;
        if (pos < n && text[pos] == '\'') {
            for (++pos; pos < n; ++pos) {
                if (text[pos] == '\\') {
                    ++pos;
                } else if (text[pos] == '\'') {
                    ++pos;
                    break;
                }
            }
        } else {
            for (; pos < n && !isSpace(text[pos]); ++pos) {
                if (text[pos] == '\\')
                    ++pos;
            }
        }
        pos = std::min(pos, n);
        if (key == "password") {
            std::size_t removeEnd = pos;
            while (removeEnd < n && isSpace(text[removeEnd]))
                ++removeEnd;
            found.push_back({ valueBegin, pos, begin, removeEnd });
        }
    }
    return found;
}

std::vector<Secret> secrets(SecretForm form, const std::string& text)
{
    switch (form) {
    case SecretForm::OdbcAttributes:
        return odbcSecrets(text);
    case SecretForm::Libpq:
        return libpqSecrets(text);
    case SecretForm::None:
        break;
    }
    return {};
}

} // namespace

std::string maskedServerText(SecretForm form, const std::string& text)
{
    std::string masked = text;
    const std::vector<Secret> found = secrets(form, text);
    const bool uri = libpqUriScheme(text) > 0;
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        // libpq reads a keyword right after a quoted value without a blank between them; the
        // mask is not quoted, so a blank keeps that keyword from becoming part of it.
        const bool glued = form == SecretForm::Libpq && !uri && it->valueEnd > it->valueBegin
            && text[it->valueBegin] == '\'' && it->valueEnd < text.size() && !isSpace(text[it->valueEnd]);
        masked.replace(it->valueBegin, it->valueEnd - it->valueBegin,
            glued ? std::string(kMaskedPassword) + " " : std::string(kMaskedPassword));
    }
    return masked;
}

std::string storableServerText(SecretForm form, const std::string& text)
{
    const std::vector<Secret> found = secrets(form, text);
    if (found.empty())
        return text;
    // Two passwords side by side may share a separator, so the parts are marked, then dropped.
    std::vector<bool> keep(text.size(), true);
    for (const Secret& secret : found)
        std::fill(keep.begin() + static_cast<std::ptrdiff_t>(secret.removeBegin),
            keep.begin() + static_cast<std::ptrdiff_t>(secret.removeEnd), false);
    std::string stored;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (keep[i])
            stored += text[i];
    return stored;
}

} // namespace app
