/*
 * Checks how line ends are handled on the way in and out of the editor: LoadFilter filters text
 * that arrives in chunks, joinLinesCrLf writes line ends as CR LF, and JoinedPlaces finds the
 * editor's place for a place in the joined text. A filter is fed until the input ends or feed
 * returns false at a NUL, and is then finished. The load cases run with many chunk sizes, so that
 * pairs of line-end bytes are also split between two feeds.
 */
#include "views/LineEnds.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace views {
namespace {

struct LoadCase {
    const char* name;
    std::string input;
    std::string expected;
};

void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

// The feeding happens in the loop condition, so a false from feed, which means that a NUL was met,
// ends the loop. finish runs after either ending, before the result is read.
std::string filterInChunks(const std::string& input, std::size_t chunk)
{
    LoadFilter filter;
    std::string out;
    for (std::size_t i = 0; i < input.size() && filter.feed(std::string_view(input).substr(i, chunk), out);
         i += chunk) { }
    filter.finish(out);
    return out;
}

class LoadFilterCases : public ::testing::TestWithParam<LoadCase> { };

// Whatever the chunks, the result is the same: a line end split between two reads stays one.
TEST_P(LoadFilterCases, GivesTheSameTextForEveryChunking)
{
    const LoadCase& c = GetParam();
    // Sizes go from single bytes to one more than the input; the empty case still runs once, with
    // finish as its only call.
    for (std::size_t chunk = 1; chunk <= c.input.size() + 1; ++chunk)
        EXPECT_EQ(filterInChunks(c.input, chunk), c.expected) << "chunks of " << chunk;
}

// LF CR is one line end and is turned round, pairing from the left: in LF CR LF the first two
// bytes become CR LF and the last LF stays alone.
INSTANTIATE_TEST_SUITE_P(Forms, LoadFilterCases,
    ::testing::Values(LoadCase { "crlf", "a\r\nb\r\n", "a\r\nb\r\n" }, LoadCase { "lf", "a\nb\n", "a\nb\n" },
        LoadCase { "cr", "a\rb\r", "a\rb\r" }, LoadCase { "lfcr_turns_round", "a\n\rb\n\r", "a\r\nb\r\n" },
        LoadCase { "lf_then_crlf", "a\n\r\nb", "a\r\n\nb" },
        LoadCase { "crlf_then_cr", "a\r\n\rb", "a\r\n\rb" },
        LoadCase { "lfcr_chain", "\n\r\n\r", "\r\n\r\n" },
        LoadCase { "nul_ends_the_text", std::string("select 1\r\nfrom\0 rest\r\n", 23), "select 1\r\nfrom" },
        LoadCase { "nul_after_a_line_end", std::string("a\n\0b", 4), "a\n" },
        LoadCase {
            "latin1_bytes_pass", "select 'Gr\xfc\xdf \xe9t\xe9'\n", "select 'Gr\xfc\xdf \xe9t\xe9'\n" },
        LoadCase { "empty", "", "" }),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(LoadFilter, IgnoresEverythingAfterTheNul)
{
    LoadFilter filter;
    std::string out;
    EXPECT_FALSE(filter.feed(std::string("ab\0cd", 5), out));
    EXPECT_TRUE(filter.stopped());
    EXPECT_FALSE(filter.feed("more", out));
    EXPECT_EQ(out, "ab");
}

struct JoinCase {
    const char* name;
    std::string text;
    std::string expected;
};

void PrintTo(const JoinCase& c, std::ostream* os)
{
    *os << c.name;
}

class JoinLines : public ::testing::TestWithParam<JoinCase> { };

// Unlike the load filter, the joining knows no LF CR pair: the two bytes are two line ends and
// give four bytes.
TEST_P(JoinLines, WritesEveryLineEndAsCrLf)
{
    EXPECT_EQ(joinLinesCrLf(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Forms, JoinLines,
    ::testing::Values(JoinCase { "lf", "a\nb\n", "a\r\nb\r\n" }, JoinCase { "cr", "a\rb", "a\r\nb" },
        JoinCase { "crlf_unchanged", "a\r\nb", "a\r\nb" },
        JoinCase { "lf_then_cr_are_two", "a\n\rb", "a\r\n\r\nb" },
        JoinCase { "mixed", "a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd" },
        JoinCase { "lone_cr_at_the_end", "a\r", "a\r\n" }, JoinCase { "empty", "", "" },
        JoinCase { "other_bytes_pass", "\xe9\x01\t'\x80", "\xe9\x01\t'\x80" }),
    [](const ::testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

// Every place of the joined text that is no byte of a line end the joining added comes back as
// the place of the same byte in the editor's text, asked in order or out of it.
TEST(JoinedPlaces, FindTheEditorPlaceOfEachByteOfTheJoinedText)
{
    for (const std::string text : { "a\nb\r\ncd\re", "\n\n\r\r\n", "no line end", "", "x\r\n\ny\n" }) {
        const std::string joined = joinLinesCrLf(text);
        JoinedPlaces places;
        // at walks the joined text and e the editor's. For "a\nb", joined as a CR LF b, the places
        // 0, 1, 2, 3 give 0, 1, 1, 2: a lone end moves at by two and e by one.
        for (std::size_t at = 0, e = 0; at < joined.size();) {
            EXPECT_EQ(places.editorOffset(text, at), e) << "joined " << at << " of [" << joined << "]";
            if (text.compare(e, 2, "\r\n") == 0) {
                EXPECT_EQ(places.editorOffset(text, at + 1), e + 1);
                at += 2, e += 2;
            } else if (text[e] == '\r' || text[e] == '\n') {
                EXPECT_EQ(places.editorOffset(text, at + 1), e) << "a lone line end, written as two bytes";
                at += 2, e += 1;
            } else {
                at += 1, e += 1;
            }
        }
        EXPECT_EQ(places.editorOffset(text, joined.size()), text.size());
        EXPECT_EQ(places.editorOffset(text, 0), 0u) << "asked again from the start";
    }
}

} // namespace
} // namespace views
