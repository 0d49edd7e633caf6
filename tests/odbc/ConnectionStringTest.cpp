/*
 * Checks that ODBC connection strings are written and read by the same rules, so that a value with
 * special characters comes back unchanged and cannot turn into further attributes. The bracing
 * cases are each parsed again after a second attribute has been appended. The parsing cases fix
 * how blanks, empty segments and missing values are treated, and the last tests cover an unclosed
 * brace and the merging of a login into a string the user wrote.
 */
#include "odbc/ConnectionString.h"
#include "odbc/OdbcError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using odbc::Attribute;
using odbc::Attributes;

// value is the plain text; braced is the exact form it must take in a connection string.
struct BraceCase {
    const char* value;
    const char* braced;
};

void PrintTo(const BraceCase& c, std::ostream* os)
{
    *os << '"' << c.value << '"';
}

class BracedValue : public ::testing::TestWithParam<BraceCase> { };

TEST_P(BracedValue, BracesOnlyWhatCouldEndOrChangeTheValue)
{
    EXPECT_EQ(odbc::bracedValue(GetParam().value), GetParam().braced);
    // Whatever the value, parsing it back gives the value and nothing more.
    const Attributes parsed = odbc::parseConnectionString(std::string("PWD=") + GetParam().braced + ";UID=u");
    // The UID after the value shows that it ended where it should: a value that ran on would
    // swallow it, and one that ended early would add pairs.
    EXPECT_EQ(parsed, (Attributes { { "PWD", GetParam().value }, { "UID", "u" } }));
}

// Inside braces a closing brace is doubled and an opening one is not: "br}ace" becomes
// "{br}}ace}". An equals sign needs no braces because the first one in a segment separates keyword
// and value. Blanks at the ends do, since parsing trims them outside braces.
INSTANTIATE_TEST_SUITE_P(ConnectionString, BracedValue,
    ::testing::Values(BraceCase { "plain", "plain" }, BraceCase { "/tmp/a.db", "/tmp/a.db" },
        BraceCase { "a=b", "a=b" }, BraceCase { "se;cret", "{se;cret}" },
        BraceCase { "x;DATABASE=other", "{x;DATABASE=other}" }, BraceCase { "br}ace", "{br}}ace}" },
        BraceCase { "{open", "{{open}" }, BraceCase { " padded ", "{ padded }" }, BraceCase { "", "{}" },
        BraceCase { "}};{", "{}}}};{}" }));

struct ParseCase {
    const char* name;
    const char* text;
    Attributes attributes;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseConnectionString : public ::testing::TestWithParam<ParseCase> { };

TEST_P(ParseConnectionString, SplitsIntoPairsInOrder)
{
    EXPECT_EQ(odbc::parseConnectionString(GetParam().text), GetParam().attributes);
}

// Blanks around keywords and values are dropped but kept within them, so " DSN = a b " gives "a
// b". Empty segments, as after a final semicolon, give no pair, while a keyword without an equals
// sign gives one with an empty value.
INSTANTIATE_TEST_SUITE_P(ConnectionString, ParseConnectionString,
    ::testing::Values(ParseCase { "Empty", "", {} },
        ParseCase { "DataSource", "DSN=lite;UID=me", { { "DSN", "lite" }, { "UID", "me" } } },
        ParseCase { "BracedDriver", "DRIVER={PostgreSQL Unicode};Servername=127.0.0.1;Port=5432;",
            { { "DRIVER", "PostgreSQL Unicode" }, { "Servername", "127.0.0.1" }, { "Port", "5432" } } },
        ParseCase { "BlanksAroundAndEmptySegments", " DSN = a b ;; Database= x ",
            { { "DSN", "a b" }, { "Database", "x" } } },
        ParseCase { "KeywordWithoutValue", "Trusted;DSN=x", { { "Trusted", "" }, { "DSN", "x" } } },
        ParseCase { "EqualsInAValue", "Options=a=b;X=1", { { "Options", "a=b" }, { "X", "1" } } }),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(ConnectionString, AnUnclosedBraceIsAnErrorNamingTheKeyword)
{
    EXPECT_THROW(
        {
            try {
                odbc::parseConnectionString("DSN=x;PWD={abc;def");
            } catch (const odbc::Error& error) {
                EXPECT_THAT(error.what(), ::testing::HasSubstr("PWD"));
                // Thrown again after its text was checked, so that EXPECT_THROW sees it. If
                // nothing is thrown, the catch is skipped and EXPECT_THROW reports that.
                throw;
            }
        },
        odbc::Error);
}

TEST(ConnectionString, TheLoginReplacesUserAndPasswordAndCannotAddAttributes)
{
    // The old uid and Pwd are found without regard to case and removed, and the new pair goes to
    // the end. The password holds a semicolon, so it has to be braced; otherwise its DATABASE part
    // would be parsed as an attribute.
    const std::string text = odbc::withLogin(
        "DRIVER={SQLite3};uid=old;Database=/tmp/a.db;Pwd=old", "new user", "p;DATABASE=/etc/passwd;x={");
    const Attributes attributes = odbc::parseConnectionString(text);
    EXPECT_EQ(attributes,
        (Attributes { { "DRIVER", "SQLite3" }, { "Database", "/tmp/a.db" }, { "UID", "new user" },
            { "PWD", "p;DATABASE=/etc/passwd;x={" } }));
    // Without a login the string is passed as the user wrote it.
    EXPECT_EQ(odbc::withLogin("DSN=x;UID=keep", "", ""), "DSN=x;UID=keep");
    // A user alone keeps the string's password.
    EXPECT_EQ(odbc::withLogin("DSN=x;PWD=kept", "me", ""), "DSN=x;PWD=kept;UID=me");
}

} // namespace
