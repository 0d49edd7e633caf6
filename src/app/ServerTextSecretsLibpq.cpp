/*
 * Turns a connection text into a list of settings, each with its decoded value and the place in
 * the text it came from. The entry point picks the URI or the pair grammar by the scheme prefix,
 * and both grammars end in one storing step that checks the keyword and appends the setting. A
 * text is read whole or not at all: the first thing that breaks the grammar ends the reading with
 * nothing, and the settings gathered so far are dropped. Positions count bytes of the original
 * text, not of decoded values, so callers can cut or mask with them directly.
 */
#include "app/ServerTextSecretsLibpq.h"

#include <algorithm>
#include <array>

namespace app::libpq {

namespace {

// The options of libpq 15 (Debian 12). A text with a keyword that a later libpq knows counts as
// refused here, which only ever makes the secrets code keep less of it.
constexpr std::array<std::string_view, 36> kKeywords = { "service", "user", "password", "passfile",
    "channel_binding", "connect_timeout", "dbname", "host", "hostaddr", "port", "client_encoding", "options",
    "application_name", "fallback_application_name", "keepalives", "keepalives_idle", "keepalives_interval",
    "keepalives_count", "tcp_user_timeout", "sslmode", "sslcompression", "sslcert", "sslkey", "sslpassword",
    "sslrootcert", "sslcrl", "sslcrldir", "sslsni", "requirepeer", "ssl_min_protocol_version",
    "ssl_max_protocol_version", "gssencmode", "krbsrvname", "gsslib", "replication", "target_session_attrs" };

// isspace() of the C locale, which libpq's parser uses.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::optional<int> hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return std::nullopt;
}

// %xy sequences decoded; a sequence that is not two hex digits, or %00, refuses the text.
std::optional<std::string> uriDecoded(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // The bounds checks make a sequence cut short by the end of the text, such as "%4", count
        // as malformed.
        const auto high = i + 1 < text.size() ? hexDigit(text[i + 1]) : std::nullopt;
        const auto low = i + 2 < text.size() ? hexDigit(text[i + 2]) : std::nullopt;
        if (!high || !low || (*high == 0 && *low == 0))
            return std::nullopt;
        // For "%4a" the digits are 4 and 10, so the byte is 4 * 16 + 10 = 74, 'J'.
        decoded += static_cast<char>(*high << 4 | *low);
        i += 2;
    }
    return decoded;
}

// libpq's conninfo_storeval: the old "requiressl" becomes sslmode, and only known keywords pass.
bool store(Reading& reading, std::string keyword, std::string value, Span raw, Span part)
{
    // Only the first character decides: "1" and "10" both give "require", while "0" and an empty
    // value give "prefer".
    if (keyword == "requiressl") {
        value = !value.empty() && value[0] == '1' ? "require" : "prefer";
        keyword = "sslmode";
    }
    // The match is exact, so "Password" or an empty keyword refuses the whole text.
    if (std::find(kKeywords.begin(), kKeywords.end(), keyword) == kKeywords.end())
        return false;
    // A repeated keyword is appended, not replaced, so each occurrence of a password keeps its own
    // place to be masked or cut.
    reading.settings.push_back({ std::move(keyword), std::move(value), raw, part });
    return true;
}

// Expects the whole text, because raw is an index into it. False means either a bad percent
// sequence or an unknown keyword.
bool storeDecoded(Reading& reading, std::string keyword, std::string_view text, Span raw, Span part)
{
    auto value = uriDecoded(text.substr(raw.begin, raw.end - raw.begin));
    return value && store(reading, std::move(keyword), std::move(*value), raw, part);
}

// keyword = value pairs between blanks; a value may be quoted ('a b'), a backslash takes the
// next character as it is, and a quoted value may be followed by the next keyword at once.
std::optional<Reading> readPairs(std::string_view text)
{
    Reading reading;
    const std::size_t n = text.size();
    std::size_t pos = 0;
    while (pos < n) {
        if (isSpace(text[pos])) {
            ++pos;
            continue;
        }
        const std::size_t keywordBegin = pos;
        std::size_t keywordEnd = n;
        while (pos < n && text[pos] != '=' && !isSpace(text[pos]))
            ++pos;
        // Taken before the blanks are skipped, so "user = me" gives the keyword "user" without its
        // blank.
        keywordEnd = pos;
        while (pos < n && isSpace(text[pos]))
            ++pos;
        if (pos >= n || text[pos] != '=')
            return std::nullopt;
        ++pos;
        while (pos < n && isSpace(text[pos]))
            ++pos;
        // Blanks after the '=' are already skipped, so in "user= password=x" the value of user is
        // "password=x", not empty.
        const std::size_t valueBegin = pos;
        std::string value;
        if (pos < n && text[pos] == '\'') {
            for (++pos;; ++pos) {
                if (pos >= n)
                    return std::nullopt; // unterminated quoted string
                if (text[pos] == '\\') {
                    if (++pos >= n)
                        return std::nullopt;
                    value += text[pos];
                } else if (text[pos] == '\'') {
                    // The break skips the loop's own increment, so the closing quote is stepped
                    // over here; raw then includes both quotes.
                    ++pos;
                    break;
                } else {
                    value += text[pos];
                }
            }
        } else {
            for (; pos < n && !isSpace(text[pos]); ++pos) {
                if (text[pos] == '\\') {
                    if (++pos >= n)
                        break;
                }
                value += text[pos];
            }
        }
        const Span raw { valueBegin, pos };
        if (!store(reading, std::string(text.substr(keywordBegin, keywordEnd - keywordBegin)),
                std::move(value), raw, { keywordBegin, pos }))
            return std::nullopt;
    }
    return reading;
}

// key=value&key=value after the '?', keys and values percent-decoded.
bool readParameters(Reading& reading, std::string_view text, std::size_t pos)
{
    const std::size_t n = text.size();
    while (pos < n) {
        const std::size_t begin = pos;
        std::optional<std::size_t> equals;
        for (; pos < n && text[pos] != '&'; ++pos) {
            if (text[pos] == '=') {
                if (equals)
                    return false; // extra key/value separator
                equals = pos;
            }
        }
        if (!equals)
            return false; // missing key/value separator
        // The span leaves out the '&' on either side; whoever cuts a parameter has to deal with
        // the separators.
        const Span part { begin, pos };
        if (pos < n)
            ++pos;
        // Decoding comes after the split, so "%26" or "%3D" inside a value is data and not a
        // separator.
        auto keyword = uriDecoded(text.substr(begin, *equals - begin));
        auto value = uriDecoded(text.substr(*equals + 1, part.end - *equals - 1));
        if (!keyword || !value)
            return false;
        // Other values of "ssl" keep that keyword, which is not in the list, and so refuse the
        // text.
        if (*keyword == "ssl" && *value == "true") {
            keyword = "sslmode";
            value = "require";
        }
        if (!store(reading, std::move(*keyword), std::move(*value), { *equals + 1, part.end }, part))
            return false;
    }
    return true;
}

// postgresql://[user[:password]@][host][:port][,...][/dbname][?key=value&...]
std::optional<Reading> readUri(std::string_view text, std::size_t schemeEnd)
{
    Reading reading;
    reading.uri = true;
    const std::size_t n = text.size();
    // An '@' counts as the end of a user part only when no '/' stands before it; a '?' does not
    // stop the search.
    std::size_t pos = std::min(text.find_first_of("@/", schemeEnd), n);
    if (pos < n && text[pos] == '@') {
        reading.userPart = true;
        const std::size_t at = pos;
        // Always finds something, since the '@' at position at is in reach; indexing with userEnd
        // below relies on that.
        const std::size_t userEnd = text.find_first_of(":@", schemeEnd);
        if (userEnd > schemeEnd
            && !storeDecoded(reading, "user", text, { schemeEnd, userEnd }, { schemeEnd, userEnd }))
            return std::nullopt;
        if (text[userEnd] == ':' && at > userEnd + 1
            && !storeDecoded(reading, "password", text, { userEnd + 1, at }, { userEnd, at }))
            return std::nullopt;
        pos = at + 1;
    } else {
        pos = schemeEnd;
    }

    // Hosts and ports: libpq joins them with commas before it decodes them.
    const std::size_t hostsBegin = pos;
    std::string hosts;
    std::string ports;
    char ended = '\0';
    for (;;) {
        std::size_t hostBegin = pos;
        std::size_t hostEnd = pos;
        // Brackets let a host contain colons without the first one starting a port; the brackets
        // themselves stay out of the host.
        if (pos < n && text[pos] == '[') {
            hostBegin = ++pos;
            pos = std::min(text.find(']', pos), n);
            if (pos >= n || pos == hostBegin)
                return std::nullopt;
            hostEnd = pos++;
            if (pos < n && std::string_view(":/?,").find(text[pos]) == std::string_view::npos)
                return std::nullopt;
        } else {
            pos = std::min(text.find_first_of(":/?,", pos), n);
            hostEnd = pos;
        }
        hosts += text.substr(hostBegin, hostEnd - hostBegin);
        ended = pos < n ? text[pos] : '\0';
        if (ended == ':') {
            const std::size_t portBegin = ++pos;
            pos = std::min(text.find_first_of("/?,", pos), n);
            ports += text.substr(portBegin, pos - portBegin);
            ended = pos < n ? text[pos] : '\0';
        }
        if (ended != ',')
            break;
        // Both lists get the comma, which keeps ports lined up with hosts: "a:1,b" gives "a,b" and
        // "1,".
        ++pos;
        hosts += ',';
        ports += ',';
    }
    reading.hostsEnd = pos;
    const Span hostsPart { hostsBegin, pos };
    for (auto [keyword, joined] : { std::pair { "host", &hosts }, std::pair { "port", &ports } }) {
        if (joined->empty())
            continue;
        auto value = uriDecoded(*joined);
        if (!value || !store(reading, keyword, std::move(*value), hostsPart, hostsPart))
            return std::nullopt;
    }

    if (ended == '/') {
        const std::size_t dbnameBegin = ++pos;
        // Only a '?' ends the name, so a further '/' belongs to it.
        pos = std::min(text.find('?', pos), n);
        if (pos > dbnameBegin
            && !storeDecoded(reading, "dbname", text, { dbnameBegin, pos }, { dbnameBegin, pos }))
            return std::nullopt;
        ended = pos < n ? '?' : '\0';
    }
    if (ended == '?') {
        // On both ways here, with or without a database part, pos stands on the '?' itself.
        reading.query = pos;
        if (!readParameters(reading, text, pos + 1))
            return std::nullopt;
    }
    return reading;
}

} // namespace

std::optional<Reading> read(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    for (std::string_view scheme : { "postgresql://", "postgres://" }) {
        // The prefix is compared with its letter case; any other text falls through to the pair
        // grammar.
        if (text.substr(0, scheme.size()) == scheme)
            return readUri(text, scheme.size());
    }
    return readPairs(text);
}

std::map<std::string, std::string> options(const Reading& reading)
{
    std::map<std::string, std::string> set;
    // Settings stand in text order, so assigning over earlier entries leaves the last value. The
    // map's own ordering lets two readings compare equal even when their options come in a
    // different order.
    for (const Setting& setting : reading.settings)
        set[setting.keyword] = setting.value;
    return set;
}

bool isSecretKeyword(std::string_view keyword)
{
    // An exact comparison is enough for stored settings, whose keywords have already been decoded
    // and matched against the list.
    return keyword == "password" || keyword == "sslpassword";
}

} // namespace app::libpq
