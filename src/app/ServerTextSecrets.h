#pragma once

#include "app/ConnectionKinds.h"

#include <string>

// A server text (an ODBC or libpq connection string) may carry a password. The caption shows
// the text with the password masked and the settings keep it without the password; only the
// connect of the running program sees it whole. Both work on text the user typed, so a string
// that does not parse cleanly (an unclosed brace or quote) loses everything from the password
// on rather than showing any of it.
namespace app {

/// What the caption shows in place of a password.
inline constexpr const char* kMaskedPassword = "***";

/// The text with the value of every password replaced by kMaskedPassword.
std::string maskedServerText(SecretForm form, const std::string& text);
/// The text without its passwords (the attribute or URI part that holds them), the rest kept
/// as it was typed.
std::string storableServerText(SecretForm form, const std::string& text);

} // namespace app
