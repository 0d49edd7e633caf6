// libFuzzer target for the connection-string handling. An input is a connection string, a NUL
// byte, a user name, a NUL byte and a password (missing parts are empty). These must hold
// whatever the bytes are:
// - no crash, no sanitizer report; a string that cannot be parsed fails with odbc::Error only;
// - parsing what joinConnectionString made of the pairs gives the same pairs back;
// - bracedValue of any text parses back to that text, whatever braces and separators it holds;
// - withLogin with a user and a password gives a string with exactly one UID and one PWD,
//   which are the given ones, and every other pair of the original string unchanged and in
//   order: no user name or password can add, drop or change another attribute.

#include "odbc/ConnectionString.h"
#include "odbc/OdbcError.h"

#include "Invariant.h"
#include "ParsedConnectionString.h"

#include <cstdint>
#include <optional>
#include <string>

const char* const fuzzing::kTarget = "connection-string";

namespace {

using fuzzing::check;
using fuzzing::fail;
using fuzzing::parsedConnectionString;

bool isLoginKey(const std::string& key)
{
    return odbc::sameKey(key, "UID") || odbc::sameKey(key, "PWD");
}

// A keyword as parsing leaves it: no separator inside and no blank at either end. Only such
// keywords can come back from a parse, so only they are checked for a round trip.
bool plainKey(const std::string& key)
{
    return !key.empty() && key.find_first_of(";=") == std::string::npos && key.front() != ' '
        && key.front() != '\t' && key.back() != ' ' && key.back() != '\t';
}

void checkLogin(const std::string& text, const odbc::Attributes& original, const std::string& user,
    const std::string& password)
{
    std::string joined;
    try {
        joined = odbc::withLogin(text, user, password);
    } catch (const odbc::Error&) {
        fail("withLogin failed on a string that parses");
    }
    const std::optional<odbc::Attributes> got = parsedConnectionString(joined);
    check(got.has_value(), "withLogin made a string that does not parse");

    odbc::Attributes others;
    int uids = 0;
    int pwds = 0;
    for (const odbc::Attribute& attribute : *got) {
        if (odbc::sameKey(attribute.key, "UID")) {
            ++uids;
            check(attribute.value == user, "UID is not the given user");
        } else if (odbc::sameKey(attribute.key, "PWD")) {
            ++pwds;
            check(attribute.value == password, "PWD is not the given password");
        } else {
            others.push_back(attribute);
        }
    }
    check(uids == 1 && pwds == 1, "not exactly one UID and one PWD");

    odbc::Attributes expected;
    for (const odbc::Attribute& attribute : original) {
        if (!isLoginKey(attribute.key))
            expected.push_back(attribute);
    }
    check(others == expected, "the login changed another attribute");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t first = input.find('\0');
    std::string text = input.substr(0, first);
    std::string user;
    std::string password;
    if (first != std::string::npos) {
        const std::size_t second = input.find('\0', first + 1);
        user = input.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        if (second != std::string::npos)
            password = input.substr(second + 1);
    }

    // Any text braced comes back as itself.
    for (const std::string* value : { &text, &user, &password }) {
        const std::optional<odbc::Attributes> back = parsedConnectionString("K=" + odbc::bracedValue(*value));
        check(back && back->size() == 1 && back->front().value == *value, "a braced value did not come back");
        const std::optional<odbc::Attributes> always
            = parsedConnectionString("K=" + odbc::bracedValue(*value, true));
        check(always && always->size() == 1 && always->front().value == *value,
            "an always-braced value did not come back");
    }

    const std::optional<odbc::Attributes> attributes = parsedConnectionString(text);
    if (!attributes) {
        if (!user.empty() || !password.empty()) {
            bool threw = false;
            try {
                odbc::withLogin(text, user, password);
            } catch (const odbc::Error&) {
                threw = true;
            }
            check(threw, "withLogin took a string that does not parse");
        }
        return 0;
    }

    for (const odbc::Attribute& attribute : *attributes)
        check(plainKey(attribute.key), "a parsed keyword holds a separator or blanks");
    const std::optional<odbc::Attributes> again
        = parsedConnectionString(odbc::joinConnectionString(*attributes));
    check(again && *again == *attributes, "joined pairs did not parse back to themselves");

    if (user.empty() && password.empty()) {
        check(odbc::withLogin(text, user, password) == text, "an empty login changed the string");
    } else if (!user.empty() && !password.empty()) {
        checkLogin(text, *attributes, user, password);
    }
    return 0;
}
