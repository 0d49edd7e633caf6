#pragma once

#include <string>
#include <utility>
#include <vector>

namespace odbc {

/// One keyword=value pair of an ODBC connection string, the value unbraced.
struct Attribute {
    std::string key;
    std::string value;
    friend bool operator==(const Attribute&, const Attribute&) = default;
};

using Attributes = std::vector<Attribute>;

/// The value as a connection string must carry it: as is when that is safe, otherwise in
/// braces with every closing brace doubled (a value with ; { or }, blanks at either end, or
/// empty), so no value can add or change another attribute. always: braces in any case
/// (the custom for DRIVER={...}).
std::string bracedValue(const std::string& value, bool always = false);

/// Joins the pairs into "KEY=value;KEY={va;lue}" (no trailing semicolon).
std::string joinConnectionString(const Attributes& attributes);

/// Splits a connection string into its pairs, in order, unbracing braced values. Empty
/// segments are skipped; a segment without "=" is a keyword with an empty value. Throws
/// odbc::Error on an unclosed brace.
Attributes parseConnectionString(const std::string& text);

/// The value of a keyword (letter case ignored), or nothing.
const Attribute* findAttribute(const Attributes& attributes, const std::string& key);

/// The connection string with the login's user and password: a non-empty user replaces any
/// UID of the string, a non-empty password any PWD; both are braced safely.
std::string withLogin(
    const std::string& connectionString, const std::string& user, const std::string& password);

/// Whether two keywords are the same (ODBC keywords ignore letter case).
bool sameKey(const std::string& a, const std::string& b);

} // namespace odbc
