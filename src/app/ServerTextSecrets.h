#pragma once

#include "app/ConnectionKinds.h"

#include <string>
#include <vector>

// A server text (an ODBC or libpq connection string) may carry a password. The caption shows
// the text with the password masked and the settings keep it without the password; only the
// connect of the running program sees it whole. Both work on text the user typed, so a string
// that does not parse cleanly (an unclosed brace or quote) loses everything from the password
// on rather than showing any of it. A libpq text is read as libpq reads it, keywords and
// values decoded; where libpq refuses it, anything that looks meant as a password counts as one.
namespace app {

/// What the caption shows in place of a password.
inline constexpr const char* kMaskedPassword = "***";

/// The text with the value of every password replaced by kMaskedPassword.
std::string maskedServerText(SecretForm form, const std::string& text);

/// What the settings keep of a server text.
struct StorableText {
    /// The text without its passwords (the attribute or URI part that holds them), the rest kept
    /// as it was typed; empty when withheld.
    std::string text;
    /// The text holds a password that cannot be left out without changing what the rest says
    /// (for libpq: a text it refuses, or one whose other options would read differently), so
    /// nothing of it is kept.
    bool withheld = false;
};

StorableText storableServerText(SecretForm form, const std::string& text);

/// The secrets of one connect, which none of its messages may show: the password typed at the
/// login and the passwords of the server text, as written and as decoded. The texts are wiped
/// when the object goes.
class ConnectSecrets {
public:
    ConnectSecrets() = default;
    ConnectSecrets(const ConnectSecrets&) = delete;
    ConnectSecrets& operator=(const ConnectSecrets&) = delete;
    ~ConnectSecrets();

    void addPassword(const std::string& password);
    void addServerText(SecretForm form, const std::string& text);

    /// The message with every secret in it shown as kMaskedPassword.
    std::string masked(const std::string& message) const;

private:
    void add(std::vector<std::string>& list, std::string secret);

    std::vector<std::string> anywhere_;
    /// Parts of a text that may be a password, masked only where they stand as a whole word
    /// (a short one would otherwise mask letters of other words).
    std::vector<std::string> words_;
};

} // namespace app
