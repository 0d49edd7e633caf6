// Hostile scripts through the splitter: sizes far past what anyone types, bytes that are no
// text, terminators at the edges of what the settings allow. Each either splits exactly as
// built or fails with its message, keeping the statements completed before the fault.
#include "exec/TScriptPars.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Binary megabytes: the 20 megabyte cases ask for at least 20971520 bytes.
constexpr std::size_t kMegabyte = 1024 * 1024;

// The cases fill this by position, so the order of the members matters: swapping the two flags
// would still compile and quietly change what a case tests.
struct Script {
    std::string text;
    std::string terminator = ";";
    bool spacesRequired = false;
    bool removeComments = false;
};

// What Parse must leave behind. An empty error means that parsing has to succeed; with an error
// set, count still tells how many statements must be there afterwards. The indexes in some have to
// be below count.
struct Outcome {
    std::size_t count = 0;
    std::vector<std::pair<std::size_t, std::string>> some; ///< statements at these indexes
    std::size_t lastSize = 0; ///< the last statement's length
    std::string error;
};

// Script and expectation are functions, not values, so the table holds just pointers and a text of
// up to 100 megabytes exists only while its own test runs. The lambdas capture nothing, which is
// what lets them convert to these pointers.
struct InputCase {
    const char* name;
    Script (*script)();
    Outcome (*expected)();
};

// A literal's bytes, NUL bytes inside included.
template <std::size_t N> std::string bytes(const char (&literal)[N])
{
    // The length is passed because a construction from the pointer alone would stop at the first
    // NUL: "a\0b" has N = 4 and gives 3 bytes here instead of 1. The one byte taken off is the
    // literal's own closing NUL.
    return std::string(literal, N - 1);
}

// GoogleTest finds this by argument type, so it has to stay in the namespace of InputCase. Without
// it a failure would show the raw bytes of the struct.
void PrintTo(const InputCase& c, std::ostream* out)
{
    *out << c.name;
}

// How many times `statement` + `terminator` go into a text of at least `size` bytes.
std::size_t countOf(const std::string& statement, const std::string& terminator, std::size_t size)
{
    // Must not be zero, so statement and terminator may not both be empty.
    const std::size_t unit = statement.size() + terminator.size();
    // Rounds up: with a unit of 32 and a size of 65 this gives 96 / 32 = 3 repetitions, 96 bytes
    // in all.
    return (size + unit - 1) / unit;
}

// `statement` + `terminator` again and again, countOf times: up to at least `size` bytes.
std::string repeatedStatements(const std::string& statement, const std::string& terminator, std::size_t size)
{
    // The expectations call countOf with the same three arguments, so the number of statements
    // built and the number expected cannot drift apart.
    const std::size_t count = countOf(statement, terminator, size);
    std::string text;
    text.reserve(count * (statement.size() + terminator.size()));
    for (std::size_t i = 0; i < count; ++i)
        text.append(statement).append(terminator);
    return text;
}

// The 99 '#' make a long partial match that is decided only by the last character.
const std::string kLongTerminator = std::string(99, '#') + "!"; // 100 characters
// Has a semicolon in each place where it must not split: both kinds of quotes, a block comment and
// a line comment. The closing line break ends the line comment; without it the real terminator
// appended next would be part of that comment.
const std::string kStatement = "insert into t values (1, 'a;b', \"c;d\") /* ; */ -- ;\r\n";
// The same without its line break, 51 characters instead of 53: blanks around a statement are
// trimmed, while comments stay because these cases leave removeComments off.
const std::string kStatementTrimmed = "insert into t values (1, 'a;b', \"c;d\") /* ; */ -- ;";

const InputCase kCases[] = {
    { "AnUnclosedDollarQuoteOverTwentyMegabytes",
        [] {
            // The filler holds near misses of the closing tag, a shorter tag, an empty one and one
            // without its last '$', but never the full tag. The quote therefore stays open to the
            // end and the semicolons in it do not split.
            std::string text = "select 1;\r\nselect $body$";
            while (text.size() < 20 * kMegabyte)
                text += "x; $bod$ $$ $body '\r\n";
            return Script { text };
        },
        [] {
            return Outcome { 1, { { 0, "select 1" } }, 8, "Unclosed string" };
        } },
    { "TwentyMegabytesOfDollarSigns", [] { return Script { std::string(20 * kMegabyte, '$') + ";x" }; },
        [] {
            // The semicolon after the dollar signs has to be seen as lying outside any quote, or
            // "x" would not be a statement of its own.
            return Outcome { 2, { { 1, "x" } }, 1, "" };
        } },
    { "AHundredMegabyteLineWithoutATerminator",
        [] { return Script { "select '" + std::string(100 * kMegabyte, 'x') + "' from dual" }; },
        [] {
            // The 19 are the 8 characters of "select '" and the 11 of "' from dual". Text after
            // the last terminator, here the whole script, counts as a statement.
            return Outcome { 1, {}, 100 * kMegabyte + 19, "" };
        } },
    { "ATwentyMegabyteLineOfStatements",
        [] {
            return Script { repeatedStatements("select 'a;b' as x, \"c;d\" from t", ";", 20 * kMegabyte) };
        },
        [] {
            // The statement has 31 characters and its terminator one, so 20971520 / 32 = 655360
            // statements are expected.
            return Outcome { countOf("select 'a;b' as x, \"c;d\" from t", ";", 20 * kMegabyte),
                { { 0, "select 'a;b' as x, \"c;d\" from t" } }, 31, "" };
        } },
    { "NulBytesBetweenAndAroundStatements", [] { return Script { bytes("\0select 1;\0\0\0select\0 2;\0") }; },
        [] {
            // NUL bytes at the edges are trimmed like blanks and make no statements of their own,
            // but the one inside the second statement stays. Its length is given as 9 because the
            // literal would otherwise be cut after "select".
            return Outcome { 2, { { 0, "select 1" }, { 1, std::string("select\0 2", 9) } }, 9, "" };
        } },
    { "ANulByteInsideAStringEndsIt", [] { return Script { bytes("select 1;select 'a\0b';select 3;") }; },
        [] {
            // The NUL stops the string before its closing quote, so the second statement is the
            // fault and the third is never reached.
            return Outcome { 1, { { 0, "select 1" } }, 8, "Unclosed string" };
        } },
    { "BytesThatAreNoUtf8",
        [] { return Script { "select '\xff\xfe\x80';\xc3\x28 \xa0\xa1;\xf0\x28\x8c\x28" }; },
        [] {
            return Outcome { 3,
                { { 0, "select '\xff\xfe\x80'" }, { 1, "\xc3\x28 \xa0\xa1" }, { 2, "\xf0\x28\x8c\x28" } }, 4,
                "" };
        } },
    { "AMultiByteTerminatorAmongItsOwnLeadBytes",
        // "€" is E2 82 AC; "₂" (E2 82 82) and "≠" (E2 89 A0) share its first bytes.
        [] {
            // The literal is broken before "c" because c is a hex digit and would otherwise be
            // read as part of the escape "\xac".
            return Script { "a \xe2\x82\x82 b\xe2\x82\xac"
                            "c \xe2\x89\xa0 d\xe2\x82\xac",
                "\xe2\x82\xac" };
        },
        [] {
            // The sizes count bytes, not characters: "c ≠ d" has 4 one-byte characters and one of
            // 3 bytes, 7 in all.
            return Outcome { 2, { { 0, "a \xe2\x82\x82 b" }, { 1, "c \xe2\x89\xa0 d" } }, 7, "" };
        } },
    { "AnUnclosedStringAtTheEndOfTenMegabytes",
        [] {
            return Script { repeatedStatements(kStatement, ";\r\n", 10 * kMegabyte)
                + "select 'never closed" };
        },
        [] {
            return Outcome { countOf(kStatement, ";\r\n", 10 * kMegabyte), { { 0, kStatementTrimmed } },
                kStatementTrimmed.size(), "Unclosed string" };
        } },
    { "AnUnclosedCommentAtTheEndOfTenMegabytes",
        [] {
            return Script { repeatedStatements(kStatement, ";\r\n", 10 * kMegabyte)
                + "/* never closed;\r\n" };
        },
        [] {
            return Outcome { countOf(kStatement, ";\r\n", 10 * kMegabyte), { { 0, kStatementTrimmed } },
                kStatementTrimmed.size(), "Unclosed comments" };
        } },
    { "AnUnclosedCommentAtTheStartOfTenMegabytes",
        [] {
            return Script { "/* never closed\r\n"
                + repeatedStatements("select 'a;b' -- ;\r\n", ";\r\n", 10 * kMegabyte) };
        },
        [] {
            return Outcome { 0, {}, 0, "Unclosed comments" };
        } },
    { "AnEmptyTerminator",
        [] {
            return Script { "select 1;\r\nselect 2;\r\n", "" };
        },
        [] {
            return Outcome { 0, {}, 0, "Terminator is empty" };
        } },
    { "AnEmptyTerminatorWithSpacesRequiredAndRemoveComments",
        [] {
            return Script { "select 1; -- c\r\n", "", true, true };
        },
        [] {
            return Outcome { 0, {}, 0, "Terminator is empty" };
        } },
    { "AHundredCharacterTerminatorInTenMegabytes",
        [] {
            // Runs of '#' one short of the terminator's must not end a statement.
            return Script { repeatedStatements(
                                "select '" + kLongTerminator + "', 1 " + std::string(99, '#') + "?",
                                kLongTerminator + "\r\n", 10 * kMegabyte),
                kLongTerminator };
        },
        [] {
            // 213 characters: 8 + 100 + 5 + 99 + 1. The full terminator inside the quotes must not
            // split either.
            const std::string statement = "select '" + kLongTerminator + "', 1 " + std::string(99, '#') + "?";
            return Outcome { countOf(statement, kLongTerminator + "\r\n", 10 * kMegabyte),
                { { 0, statement } }, statement.size(), "" };
        } },
    { "AHundredCharacterTerminatorBetweenBlanks",
        [] {
            return Script { "a " + kLongTerminator + " b" + kLongTerminator + " c\r\n" + kLongTerminator,
                kLongTerminator, true };
        },
        [] {
            // With spacesRequired the terminator counts only between blanks or at the text's end.
            // The second one touches "b" and so stays in the statement, which makes 1 + 100 + 2 =
            // 103 characters.
            return Outcome { 2, { { 0, "a" }, { 1, "b" + kLongTerminator + " c" } }, 103, "" };
        } },
    { "AHundredCharacterTerminatorLongerThanTheText",
        [] {
            return Script { "select 1", kLongTerminator };
        },
        [] {
            return Outcome { 1, { { 0, "select 1" } }, 8, "" };
        } },
};

class HostileScripts : public testing::TestWithParam<InputCase> { };

TEST_P(HostileScripts, SplitAsBuiltOrFailWithTheirMessage)
{
    const Script script = GetParam().script();
    const Outcome want = GetParam().expected();

    exec::TScriptPars pars;
    pars.Terminator = script.terminator;
    pars.SpacesRequired = script.spacesRequired;
    pars.SetScriptText(script.text);
    pars.RemoveComments = script.removeComments;
    std::string error;
    try {
        pars.Parse();
    } catch (const exec::ParseError& e) {
        error = e.what();
    }
    // The message is compared first and without stopping, so a wrong count is reported together
    // with the error that may explain it. The count then has to stop the test, since the indexes
    // below rely on it.
    EXPECT_EQ(error, want.error);
    ASSERT_EQ(pars.Count(), want.count);
    for (const auto& [index, statement] : want.some)
        EXPECT_EQ(pars.GetStatement(index), statement) << "statement " << index;
    // With no statements, count - 1 would wrap round to the largest std::size_t.
    if (want.count > 0) {
        EXPECT_EQ(pars.GetStatement(want.count - 1).size(), want.lastSize);
    }
    EXPECT_EQ(pars.ScriptText().size(), script.text.size());
    // The index just past the end must be refused, which for a count of 0 is already index 0.
    EXPECT_THROW(pars.GetStatement(want.count), std::out_of_range);
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileScripts, testing::ValuesIn(kCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
