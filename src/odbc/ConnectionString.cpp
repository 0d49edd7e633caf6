/*
 * Converts between the text of a connection string and an ordered list of keyword and value pairs.
 * parseConnectionString() takes the braces off, joinConnectionString() puts them back through
 * bracedValue(), so the pairs in between hold plain values. withLogin() makes that whole round
 * trip to exchange the user and password. Keywords are compared through sameKey() and keep the
 * spelling they came with.
 */
#include "odbc/ConnectionString.h"

#include "odbc/OdbcError.h"

#include <algorithm>
#include <cctype>

namespace odbc {

namespace {

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

bool sameKey(const std::string& a, const std::string& b)
{
    // The form of std::equal with four iterators also compares the lengths, so "UID" and "UIDX"
    // differ. unsigned char matters because std::tolower is undefined for negative values.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string bracedValue(const std::string& value, bool always)
{
    // The test for empty comes before front() and back(), which must not be called on an empty
    // string; an empty value therefore comes out as {}.
    const bool plain = !always && !value.empty() && value.find_first_of(";{}") == std::string::npos
        && value.front() != ' ' && value.back() != ' ' && value.front() != '\t' && value.back() != '\t';
    if (plain)
        return value;
    // For example a}b becomes {a}}b}, which parseConnectionString() reads back as a}b.
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}')
            out += '}';
    }
    return out + "}";
}

std::string joinConnectionString(const Attributes& attributes)
{
    std::string text;
    for (const Attribute& attribute : attributes) {
        if (!text.empty())
            text += ';';
        text += attribute.key + "=" + bracedValue(attribute.value);
    }
    return text;
}

Attributes parseConnectionString(const std::string& text)
{
    Attributes attributes;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find_first_of(";=", at);
        // The segment ends before any "=": in "A;B=1" the first hit is the semicolon, so A is
        // stored with an empty value and at moves on to B.
        if (end == std::string::npos || text[end] == ';') {
            const std::string key
                = trimmed(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (!key.empty())
                attributes.push_back({ key, {} });
            at = end == std::string::npos ? text.size() : end + 1;
            continue;
        }
        Attribute attribute { trimmed(text.substr(at, end - at)), {} };
        std::size_t pos = end + 1;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        if (pos < text.size() && text[pos] == '{') {
            // A braced value runs to the first single closing brace; "}}" is one brace.
            ++pos;
            bool closed = false;
            while (pos < text.size()) {
                if (text[pos] == '}') {
                    if (pos + 1 < text.size() && text[pos + 1] == '}') {
                        attribute.value += '}';
                        pos += 2;
                        continue;
                    }
                    closed = true;
                    ++pos;
                    break;
                }
                attribute.value += text[pos++];
            }
            if (!closed)
                throw Error("The connection string has an unclosed brace in the value of " + attribute.key);
            const std::size_t next = text.find(';', pos);
            at = next == std::string::npos ? text.size() : next + 1;
        } else {
            // Only a semicolon ends an unbraced value, so a further "=" belongs to it: "A=b=c"
            // gives the keyword A with the value b=c.
            const std::size_t next = text.find(';', pos);
            attribute.value
                = trimmed(text.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
            at = next == std::string::npos ? text.size() : next + 1;
        }
        if (!attribute.key.empty())
            attributes.push_back(std::move(attribute));
    }
    return attributes;
}

// With duplicate keywords the first pair wins. The pointer leads into the given vector and is
// valid only until that vector changes or goes away.
const Attribute* findAttribute(const Attributes& attributes, const std::string& key)
{
    const auto found = std::find_if(attributes.begin(), attributes.end(),
        [&](const Attribute& attribute) { return sameKey(attribute.key, key); });
    return found == attributes.end() ? nullptr : &*found;
}

std::string withLogin(
    const std::string& connectionString, const std::string& user, const std::string& password)
{
    // Without a login the text is returned unparsed, so its spacing stays and an unclosed brace
    // does not throw here.
    if (user.empty() && password.empty())
        return connectionString;
    Attributes attributes = parseConnectionString(connectionString);
    auto replace = [&](const char* key, const std::string& value) {
        if (value.empty())
            return;
        // Every duplicate goes, then the new pair is put at the end: "UID=a;DSN=x" with the user b
        // becomes "DSN=x;UID=b".
        std::erase_if(attributes, [&](const Attribute& attribute) { return sameKey(attribute.key, key); });
        attributes.push_back({ key, value });
    };
    replace("UID", user);
    replace("PWD", password);
    return joinConnectionString(attributes);
}

} // namespace odbc
