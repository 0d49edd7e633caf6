#pragma once

// How libpq reads a connection text, keyword = value pairs or a postgresql:// URI, with the place
// in the text of everything it reads: the secrets of a server text are cut out and masked by
// these places. The rules are libpq's own (PQconninfoParse), keywords and values decoded as it
// decodes them; the server-text fuzz target holds this reading against libpq's.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::libpq {

/// A part of the text, [begin, end).
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

/// One option as the text gives it; a later setting of the same keyword overrides it.
struct Setting {
    /// As libpq stores it: decoded, with "requiressl" and a URI's "ssl=true" read as sslmode.
    std::string keyword;
    std::string value; ///< decoded
    Span raw; ///< the value as written (a quoted value with its quotes)
    /// What gives the setting: "keyword = value" of a pair, "key=value" of a URI parameter,
    /// ":password" of a URI's user part; the hosts and the ports of a URI share one part.
    Span part;
};

struct Reading {
    bool uri = false;
    std::vector<Setting> settings;
    /// URI only: whether an '@' ends a user part before the hosts.
    bool userPart = false;
    /// URI only: where the hosts end (a '/', a '?' or the end of the text).
    std::size_t hostsEnd = 0;
    /// URI only: the '?' that starts the parameters, when there is one.
    std::optional<std::size_t> query;
};

/// The reading of text, or nothing when libpq refuses it (a NUL byte in it included).
std::optional<Reading> read(std::string_view text);

/// The options a reading sets, each keyword with its last value.
std::map<std::string, std::string> options(const Reading& reading);

/// The keywords whose value is a secret (libpq shows their fields masked): "password" and
/// "sslpassword", the key file's pass phrase.
bool isSecretKeyword(std::string_view keyword);

} // namespace app::libpq
