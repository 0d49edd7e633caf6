// libFuzzer target for the passwords in server texts: what the caption shows
// (maskedServerText) and what the settings keep (storableServerText). An input is one byte
// that chooses the form (even: an ODBC connection string, odd: a libpq connection string or
// URI) and then the text. Each form is checked against a parser of its own grammar: our ODBC
// parser, and libpq's PQconninfoParse. Whatever the bytes are, when the parser takes the text:
// - the kept text parses to the same pairs without any password;
// - the masked text parses to the same pairs with every password "***" (ODBC), or shows the
//   mask where libpq reads a password and the password in no other option (libpq).
// For libpq, our own reading (keywords and values decoded, as the secrets code sees them) takes
// exactly the texts libpq takes and reads the same options; a text libpq takes is never
// withheld from the settings, and one it refuses is kept as typed or not at all.

#include "app/ServerTextSecrets.h"
#include "app/ServerTextSecretsLibpq.h"
#include "odbc/ConnectionString.h"
#include "odbc/OdbcError.h"

#include <libpq-fe.h>

#include "Invariant.h"
#include "ParsedConnectionString.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

const char* const fuzzing::kTarget = "server-text";

namespace {

using fuzzing::check;
using fuzzing::parsedConnectionString;

bool isPasswordKey(const std::string& key)
{
    return odbc::sameKey(key, "PWD") || odbc::sameKey(key, "PASSWORD");
}

// A password keyword with nothing in it ("PWD" alone, "PWD=") holds no secret: the texts may
// keep it, drop it or mask it.
bool emptyPassword(const odbc::Attribute& pair)
{
    return isPasswordKey(pair.key) && (pair.value.empty() || pair.value == app::kMaskedPassword);
}

odbc::Attributes withoutEmptyPasswords(odbc::Attributes pairs)
{
    std::erase_if(pairs, emptyPassword);
    return pairs;
}

void checkOdbc(const std::string& text)
{
    const std::optional<odbc::Attributes> pairs = parsedConnectionString(text);
    if (!pairs)
        return;
    odbc::Attributes withoutPasswords;
    odbc::Attributes masked;
    for (const odbc::Attribute& pair : *pairs) {
        if (!isPasswordKey(pair.key)) {
            withoutPasswords.push_back(pair);
            masked.push_back(pair);
        } else if (!pair.value.empty()) {
            masked.push_back({ pair.key, app::kMaskedPassword });
        }
    }
    const std::optional<odbc::Attributes> kept
        = parsedConnectionString(app::storableServerText(app::SecretForm::OdbcAttributes, text).text);
    check(kept.has_value(), "the kept ODBC text does not parse");
    for (const odbc::Attribute& pair : *kept)
        check(!isPasswordKey(pair.key) || pair.value.empty(), "the kept ODBC text holds a password");
    check(
        withoutEmptyPasswords(*kept) == withoutPasswords, "the kept ODBC text lost or changed another pair");
    const std::optional<odbc::Attributes> shown
        = parsedConnectionString(app::maskedServerText(app::SecretForm::OdbcAttributes, text));
    check(shown.has_value(), "the masked ODBC text does not parse");
    for (const odbc::Attribute& pair : *shown)
        check(!isPasswordKey(pair.key) || emptyPassword(pair), "the masked ODBC text shows a password");
    // The masked pairs in order; between them only empty passwords, or the mask where the
    // original had "PWD=" with nothing after it.
    std::size_t matched = 0;
    for (const odbc::Attribute& pair : *shown) {
        if (matched < masked.size() && pair == masked[matched])
            ++matched;
        else
            check(emptyPassword(pair), "the masked ODBC text lost or changed another pair");
    }
    check(matched == masked.size(), "the masked ODBC text lost a pair");
}

// The options libpq reads from a text, those that are set; nothing when it refuses the text.
std::optional<std::map<std::string, std::string>> libpqOptions(const std::string& text)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(text.c_str(), &error);
    if (error)
        PQfreemem(error);
    if (!options)
        return std::nullopt;
    std::map<std::string, std::string> set;
    for (PQconninfoOption* option = options; option->keyword; ++option) {
        if (option->val)
            set[option->keyword] = option->val;
    }
    PQconninfoFree(options);
    return set;
}

std::map<std::string, std::string> withoutSecrets(std::map<std::string, std::string> options)
{
    std::erase_if(options, [](const auto& option) { return app::libpq::isSecretKeyword(option.first); });
    return options;
}

void checkLibpq(const std::string& text)
{
    // libpq reads a C string: what follows a NUL is not part of the text it sees.
    if (text.find('\0') != std::string::npos)
        return;
    const auto options = libpqOptions(text);
    const auto ours = app::libpq::read(text);
    check(ours.has_value() == options.has_value(),
        "our reading takes what libpq refuses, or refuses what it takes");
    const app::StorableText stored = app::storableServerText(app::SecretForm::Libpq, text);
    if (!options) {
        check(stored.withheld || stored.text == text, "a text libpq refuses is changed for the settings");
        return;
    }
    check(app::libpq::options(*ours) == *options, "our reading of the options differs from libpq's");

    check(!stored.withheld, "a text libpq takes is withheld from the settings");
    const auto kept = libpqOptions(stored.text);
    check(kept.has_value(), "libpq refuses the kept text");
    check(withoutSecrets(*kept) == *kept, "the kept libpq text holds a password");
    check(*kept == withoutSecrets(*options), "the kept libpq text is not the options without the password");

    // The caption's text, read by libpq, gives no password of the text, neither as a password
    // nor in another option (unless the text has the same value there). Where the mask leaves
    // the text's shape as it was (a '/' or '@' of a password may change whether a URI has a user
    // part), every password libpq reads in it begins with the mask; what follows a quoted value
    // without a blank is read on into it.
    const std::string masked = app::maskedServerText(app::SecretForm::Libpq, text);
    const auto shown = libpqOptions(masked);
    if (!shown)
        return;
    const auto shownReading = app::libpq::read(masked);
    const bool sameShape = shownReading && shownReading->userPart == ours->userPart;
    for (const auto& [keyword, value] : *options) {
        if (!app::libpq::isSecretKeyword(keyword) || value.empty() || value == app::kMaskedPassword)
            continue;
        for (const auto& [shownKeyword, shownValue] : *shown) {
            if (app::libpq::isSecretKeyword(shownKeyword)) {
                check(shownValue != value, "the masked libpq text shows the password");
                check(!sameShape || shownValue.rfind(app::kMaskedPassword, 0) == 0,
                    "the masked libpq text shows a password that is not the mask");
            } else if (shownValue == value) {
                check(options->count(shownKeyword) && options->at(shownKeyword) == value,
                    "the masked libpq text shows the password in another option");
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0)
        checkOdbc(text);
    else
        checkLibpq(text);
    return 0;
}
