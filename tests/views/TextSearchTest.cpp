/*
 * Runs TextSearch over a table of short texts and then over one long text. Each table row builds a
 * search from a needle and a case rule, runs it forward or backward from an offset, and compares
 * the optional match with the expected one. Offsets and lengths count bytes, which matters in the
 * UTF-8 rows. The long text repeats both directions with and without case folding.
 */
#include "views/TextSearch.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

namespace views {
namespace {

struct SearchCase {
    // Used unchanged as the test's name, so it must be unique and hold just letters, digits and
    // underscores.
    const char* name;
    std::string text;
    std::string needle;
    bool matchCase;
    bool forward;
    std::size_t from; // forward: at or after; backward: before
    // Empty when the search must find nothing.
    std::optional<TextMatch> expected;
};

void PrintTo(const SearchCase& c, std::ostream* os)
{
    *os << c.name;
}

class Searches : public ::testing::TestWithParam<SearchCase> { };

TEST_P(Searches, FindTheMatchOnTheirSide)
{
    const SearchCase& c = GetParam();
    const TextSearch search(c.needle, c.matchCase);
    const auto found = c.forward ? search.forward(c.text, c.from) : search.backward(c.text, c.from);
    // Has to stop the test on a mismatch: the comparison below dereferences expected as soon as
    // found has a value.
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (found) {
        EXPECT_EQ(*found, *c.expected) << found->pos << "+" << found->length;
    }
}

// The three spellings start at 0, 10 and 20, and the last "c" is byte 27 of 28; the rows below
// count on these places.
const std::string kSql = "select a; SELECT b; Select c";

// Backward goes by where a match starts, not where it ends: from 11 it still finds the one at 10,
// which ends at 16. The length is that of the text matched, not of the needle: the three bytes of
// long s and "X" match the two of "sx". Literals are cut before "aj" because the "a" would be read
// as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(Cases, Searches,
    ::testing::Values(SearchCase { "ExactFromTheStart", kSql, "select", true, true, 0, TextMatch { 0, 6 } },
        SearchCase { "ExactSkipsOtherCases", kSql, "select", true, true, 1, std::nullopt },
        SearchCase { "FoldedFindsEveryCase", kSql, "SeLeCt", false, true, 1, TextMatch { 10, 6 } },
        SearchCase { "FromAMatchFindsIt", kSql, "select", false, true, 20, TextMatch { 20, 6 } },
        SearchCase { "FromTheEndFindsNothing", kSql, "c", false, true, kSql.size(), std::nullopt },
        SearchCase { "FromPastTheEnd", kSql, "c", false, true, kSql.size() + 5, std::nullopt },
        SearchCase { "BackwardTheLastBefore", kSql, "select", false, false, 20, TextMatch { 10, 6 } },
        SearchCase { "BackwardAMatchEndingPastBefore", kSql, "select", false, false, 11, TextMatch { 10, 6 } },
        SearchCase { "BackwardExact", kSql, "SELECT", true, false, kSql.size(), TextMatch { 10, 6 } },
        SearchCase { "BackwardFromTheStart", kSql, "select", false, false, 0, std::nullopt },
        SearchCase { "BackwardFromPastTheEnd", kSql, "c", false, false, 1000, TextMatch { 27, 1 } },
        SearchCase { "OverlappingForward", "aaaa", "aa", true, true, 1, TextMatch { 1, 2 } },
        SearchCase { "OverlappingBackward", "aaaa", "aa", true, false, 2, TextMatch { 1, 2 } },
        SearchCase { "NeedleLongerThanText", "ab", "abc", false, true, 0, std::nullopt },
        SearchCase { "EmptyNeedle", "ab", "", false, true, 0, std::nullopt },
        SearchCase { "OnlyLettersFold", "[x] {x}", "{X}", false, true, 0, TextMatch { 4, 3 } },
        // Letters beyond ASCII in UTF-8: every case, also where the cases differ in length
        // (long s, two bytes, folds to s, one).
        SearchCase { "UnicodeEitherCase", "\xc4\x8c" "aj, \xc4\x8d" "aj", "\xc4\x8d" "AJ", false, true, 1,
            TextMatch { 6, 4 } },
        SearchCase { "UnicodeLengthsDiffer", "asx", "\xc5\xbfX", false, true, 0, TextMatch { 1, 2 } },
        SearchCase { "UnicodeBackward", "\xc4\x8c" "aj, \xc4\x8d" "aj", "\xc4\x8d" "aj", false, false, 5,
            TextMatch { 0, 4 } },
        SearchCase { "UnicodeExactCase", "\xc4\x8c" "aj", "\xc4\x8d" "aj", true, true, 0, std::nullopt },
        SearchCase { "UnicodeInTheMiddle", "x \xc3\x89t\xc3\xa9", "\xc3\xa9T\xc3\x89", false, true, 0,
            TextMatch { 2, 5 } },
        // A Latin-1 byte in the text is no UTF-8 letter: it matches neither case of one.
        SearchCase { "StrayBytesMatchNoLetter", "\xe8" "aj \xc4\x8c" "aj", "\xc4\x8d" "aj", false, true, 0,
            TextMatch { 4, 4 } }),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// Long texts: the match at the very end, and none at all, past the skipping search's strides.
TEST(TextSearch, FindsAtTheEndOfALongText)
{
    std::string text(1 << 20, 'x');
    text += "needle";
    for (const bool matchCase : { true, false }) {
        // The needle in capitals matches the small letters of the text only by folding, so the
        // second round cannot pass as an exact search.
        const TextSearch search(matchCase ? "needle" : "NEEDLE", matchCase);
        EXPECT_EQ(search.forward(text, 0), (TextMatch { 1 << 20, 6 }));
        EXPECT_EQ(search.backward(text, text.size()), (TextMatch { 1 << 20, 6 }));
        // The match starts at 1 << 20 itself, which is not before it, so the search has to run
        // through all the "x" and come back empty.
        EXPECT_FALSE(search.backward(text, 1 << 20).has_value());
    }
}

} // namespace
} // namespace views
