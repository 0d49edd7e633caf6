#include "app/ServerTextSecrets.h"

#include "app/ServerTextSecretsLibpq.h"
#include "odbc/ConnectionString.h"

#include <algorithm>
#include <cctype>
#include <optional>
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

// The secrets of a text as libpq reads it, in text order.
std::vector<const libpq::Setting*> secretSettings(const libpq::Reading& reading)
{
    std::vector<const libpq::Setting*> found;
    for (const libpq::Setting& setting : reading.settings)
        if (libpq::isSecretKeyword(setting.keyword))
            found.push_back(&setting);
    return found;
}

bool isLibpqSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string withoutParts(const std::string& text, const std::vector<libpq::Span>& parts)
{
    std::vector<bool> keep(text.size(), true);
    for (const libpq::Span& part : parts)
        std::fill(keep.begin() + static_cast<std::ptrdiff_t>(part.begin),
            keep.begin() + static_cast<std::ptrdiff_t>(part.end), false);
    std::string kept;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (keep[i])
            kept += text[i];
    return kept;
}

// A URI's parameters without the secret ones, the others as written, with the text before them.
std::string uriWithout(
    const std::string& text, const libpq::Reading& reading, const std::vector<const libpq::Setting*>& secrets)
{
    const std::size_t n = text.size();
    std::vector<libpq::Span> userPassword;
    for (const libpq::Setting* secret : secrets)
        if (!reading.query || secret->part.end <= *reading.query)
            userPassword.push_back(secret->part);
    std::string kept = withoutParts(text.substr(0, reading.query.value_or(n)), userPassword);
    if (!reading.query)
        return kept;
    std::string rest;
    bool first = true;
    for (std::size_t pos = *reading.query + 1;;) {
        const std::size_t end = std::min(text.find('&', pos), n);
        const bool secret = std::any_of(secrets.begin(), secrets.end(),
            [&](const libpq::Setting* s) { return s->part.begin == pos && s->part.end == end; });
        if (!secret) {
            if (!first)
                rest += '&';
            rest += text.substr(pos, end - pos);
            first = false;
        }
        if (end >= n)
            break;
        pos = end + 1;
    }
    if (!rest.empty())
        kept += "?" + rest;
    // Without a user part, libpq looks for one up to the first '@' before any '/': a '/' that
    // went with a password may have kept a later '@' (application_name=me@work) from being
    // read so. An empty database part ("/" before the '?') keeps it so, and sets nothing.
    if (!reading.userPart && reading.hostsEnd < kept.size() && kept[reading.hostsEnd] == '?') {
        const std::size_t at = kept.find_first_of("@/", kept.find("://") + 3);
        if (at != npos && kept[at] == '@')
            kept.insert(reading.hostsEnd, "/");
    }
    return kept;
}

// The text without its secrets, when what remains reads as every other option of the text,
// unchanged; nothing otherwise.
std::optional<std::string> libpqWithout(const std::string& text, const libpq::Reading& reading)
{
    const std::vector<const libpq::Setting*> secrets = secretSettings(reading);
    if (secrets.empty())
        return text;
    std::string kept;
    if (reading.uri) {
        kept = uriWithout(text, reading, secrets);
    } else {
        // A pair goes with the blanks after it, and the last one with the blanks before it, up
        // to the pair before (whose value may end in an escaped blank).
        std::vector<libpq::Span> parts;
        for (const libpq::Setting* secret : secrets) {
            libpq::Span part = secret->part;
            while (part.end < text.size() && isLibpqSpace(text[part.end]))
                ++part.end;
            if (part.end == text.size()) {
                std::size_t previousEnd = 0;
                for (const libpq::Setting& setting : reading.settings)
                    if (setting.part.end <= secret->part.begin)
                        previousEnd = std::max(previousEnd, setting.part.end);
                while (part.begin > previousEnd && isLibpqSpace(text[part.begin - 1]))
                    --part.begin;
            }
            parts.push_back(part);
        }
        kept = withoutParts(text, parts);
    }
    const auto again = libpq::read(kept);
    if (!again || !secretSettings(*again).empty())
        return std::nullopt;
    auto wanted = libpq::options(reading);
    std::erase_if(wanted, [](const auto& option) { return libpq::isSecretKeyword(option.first); });
    if (libpq::options(*again) != wanted)
        return std::nullopt;
    return kept;
}

// %xy decoded where it is two hex digits; anything else as it is.
std::string leniently(std::string_view text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            decoded += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

bool endsWithPassword(std::string word)
{
    std::transform(word.begin(), word.end(), word.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return word.size() >= 8 && word.compare(word.size() - 8, 8, "password") == 0;
}

// Where a text libpq refuses looks meant to carry a password, in text order: the user part of
// "scheme://user:password@", and the rest of the text after the first "...password =" in any
// letter case and encoding. These are all kept from the caption and the settings.
struct Candidate {
    libpq::Span value;
    bool toTheEnd;
};

std::vector<Candidate> libpqCandidates(const std::string& text)
{
    std::vector<Candidate> found;
    const std::size_t n = text.size();
    if (const std::size_t scheme = text.find("://"); scheme != npos) {
        const std::size_t start = scheme + 3;
        const std::size_t at = text.find_first_of("@/", start);
        const std::size_t colon = text.find(':', start);
        if (at != npos && text[at] == '@' && colon < at)
            found.push_back({ { colon + 1, at }, false });
    }
    for (std::size_t equals = text.find('='); equals != npos; equals = text.find('=', equals + 1)) {
        std::size_t wordEnd = equals;
        while (wordEnd > 0 && isLibpqSpace(text[wordEnd - 1]))
            --wordEnd;
        std::size_t wordBegin = wordEnd;
        while (wordBegin > 0 && !isLibpqSpace(text[wordBegin - 1]) && text[wordBegin - 1] != '=')
            --wordBegin;
        if (!endsWithPassword(leniently(std::string_view(text).substr(wordBegin, wordEnd - wordBegin))))
            continue;
        std::size_t value = equals + 1;
        while (value < n && isLibpqSpace(text[value]))
            ++value;
        found.push_back({ { value, n }, true });
        break;
    }
    std::sort(found.begin(), found.end(),
        [](const Candidate& a, const Candidate& b) { return a.value.begin < b.value.begin; });
    return found;
}

std::string libpqMasked(const std::string& text)
{
    std::string masked = text;
    if (const auto reading = libpq::read(text)) {
        const auto secrets = secretSettings(*reading);
        for (auto it = secrets.rbegin(); it != secrets.rend(); ++it) {
            const libpq::Span raw = (*it)->raw;
            // libpq reads a keyword right after a quoted value without a blank between them; the
            // mask is not quoted, so a blank keeps that keyword from becoming part of it.
            const bool glued = !reading->uri && raw.end > raw.begin && text[raw.begin] == '\''
                && raw.end < text.size() && !isLibpqSpace(text[raw.end]);
            masked.replace(
                raw.begin, raw.end - raw.begin, glued ? std::string(kMaskedPassword) + " " : kMaskedPassword);
        }
        return masked;
    }
    // Overlapping candidates are masked as one.
    std::vector<libpq::Span> spans;
    for (const Candidate& candidate : libpqCandidates(text)) {
        if (!spans.empty() && candidate.value.begin <= spans.back().end)
            spans.back().end = std::max(spans.back().end, candidate.value.end);
        else
            spans.push_back(candidate.value);
    }
    for (auto it = spans.rbegin(); it != spans.rend(); ++it)
        masked.replace(it->begin, it->end - it->begin, kMaskedPassword);
    return masked;
}

// A braced ODBC value unbraced ("{a}}b}" is "a}b"), any other as it is.
std::string unbraced(std::string_view value)
{
    if (value.empty() || value.front() != '{')
        return std::string(value);
    std::string inner;
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (value[i] == '}') {
            if (i + 1 < value.size() && value[i + 1] == '}')
                ++i;
            else
                break;
        }
        inner += value[i];
    }
    return inner;
}

} // namespace

std::string maskedServerText(SecretForm form, const std::string& text)
{
    switch (form) {
    case SecretForm::OdbcAttributes: {
        std::string masked = text;
        const std::vector<Secret> found = odbcSecrets(text);
        for (auto it = found.rbegin(); it != found.rend(); ++it)
            masked.replace(it->valueBegin, it->valueEnd - it->valueBegin, kMaskedPassword);
        return masked;
    }
    case SecretForm::Libpq:
        return libpqMasked(text);
    case SecretForm::None:
        break;
    }
    return text;
}

StorableText storableServerText(SecretForm form, const std::string& text)
{
    switch (form) {
    case SecretForm::OdbcAttributes: {
        std::vector<libpq::Span> parts;
        for (const Secret& secret : odbcSecrets(text))
            parts.push_back({ secret.removeBegin, secret.removeEnd });
        return { withoutParts(text, parts) };
    }
    case SecretForm::Libpq:
        if (const auto reading = libpq::read(text)) {
            if (auto kept = libpqWithout(text, *reading))
                return { std::move(*kept) };
            return { {}, true };
        }
        if (libpqCandidates(text).empty())
            return { text };
        return { {}, true };
    case SecretForm::None:
        break;
    }
    return { text };
}

ConnectSecrets::~ConnectSecrets()
{
    for (auto* list : { &anywhere_, &words_ })
        for (std::string& secret : *list)
            std::fill(secret.begin(), secret.end(), '\0');
}

void ConnectSecrets::add(std::vector<std::string>& list, std::string secret)
{
    if (!secret.empty() && std::find(list.begin(), list.end(), secret) == list.end())
        list.push_back(std::move(secret));
}

void ConnectSecrets::addPassword(const std::string& password)
{
    add(anywhere_, password);
    // The connection-string path hands the login's password to the driver braced.
    add(anywhere_, odbc::bracedValue(password, true));
}

void ConnectSecrets::addServerText(SecretForm form, const std::string& text)
{
    switch (form) {
    case SecretForm::OdbcAttributes:
        for (const Secret& secret : odbcSecrets(text)) {
            const std::string_view value = trimmed(
                std::string_view(text).substr(secret.valueBegin, secret.valueEnd - secret.valueBegin));
            add(anywhere_, std::string(value));
            add(anywhere_, unbraced(value));
        }
        break;
    case SecretForm::Libpq:
        if (const auto reading = libpq::read(text)) {
            for (const libpq::Setting* secret : secretSettings(*reading)) {
                add(anywhere_, text.substr(secret->raw.begin, secret->raw.end - secret->raw.begin));
                add(anywhere_, secret->value);
            }
            break;
        }
        for (const Candidate& candidate : libpqCandidates(text)) {
            const std::string raw
                = text.substr(candidate.value.begin, candidate.value.end - candidate.value.begin);
            add(anywhere_, raw);
            add(anywhere_, leniently(raw));
            // libpq's messages quote the words it read as keywords: the words of a password
            // typed with blanks in it.
            if (candidate.toTheEnd) {
                for (std::size_t pos = 0; pos < raw.size();) {
                    const std::size_t end = std::min(raw.find_first_of(" \t\n\v\f\r=&", pos), raw.size());
                    add(words_, raw.substr(pos, end - pos));
                    pos = end + 1;
                }
            }
        }
        break;
    case SecretForm::None:
        break;
    }
}

namespace {

bool isWordChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || u >= 0x80;
}

} // namespace

std::string ConnectSecrets::masked(const std::string& message) const
{
    std::string out;
    for (std::size_t i = 0; i < message.size();) {
        std::size_t longest = 0;
        for (const std::string& secret : anywhere_)
            if (secret.size() > longest && message.compare(i, secret.size(), secret) == 0)
                longest = secret.size();
        for (const std::string& word : words_) {
            const std::size_t end = i + word.size();
            if (word.size() > longest && message.compare(i, word.size(), word) == 0
                && (i == 0 || !isWordChar(message[i - 1]))
                && (end >= message.size() || !isWordChar(message[end])))
                longest = word.size();
        }
        if (longest > 0) {
            out += kMaskedPassword;
            i += longest;
        } else {
            out += message[i++];
        }
    }
    return out;
}

} // namespace app
