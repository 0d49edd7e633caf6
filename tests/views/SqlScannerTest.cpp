/*
 * Checks the SQL scanner, styleSql and advanceSql, byte by byte. render turns the styles of a text
 * into a string of letters, which the case table and the smaller tests compare with an expected
 * picture of the same length. Some tests start inside a block comment or dollar quote, or tell the
 * scanner through ScanContext what stands before the text. The last test ties the functions
 * together on random texts: one styling pass over the whole text, with the dollar openings it
 * records, is the measure for scan states at line starts, for scans resumed at a random split and
 * for styling from a line start on.
 */
#include "views/SqlScanner.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace views {
namespace {

// One letter per byte: '.' default, 'K' keyword, 's' string, 'c' comment.
std::string render(const std::string& text, ScanState start = {}, const ScanContext& context = {})
{
    // The fill 'x' stands for "not written": a byte that styleSql leaves out comes out as '?' and
    // fails the comparison, where a zero fill could pass for a real style.
    std::vector<char> styles(text.size(), 'x');
    styleSql(text, start, styles.data(), context);
    std::string out;
    for (char s : styles)
        out += s == StyleKeyword ? 'K'
            : s == StyleString   ? 's'
            : s == StyleComment  ? 'c'
            : s == StyleDefault  ? '.'
                                 : '?';
    return out;
}

struct StyleCase {
    // Becomes part of the test's name, with '_' for whatever is no letter or digit; two names that
    // differ just in such characters would collide.
    const char* name;
    std::string text;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StyleCase. A failure then prints the case's name instead of the struct's raw bytes.
void PrintTo(const StyleCase& c, std::ostream* os)
{
    *os << c.name;
}

class SqlScannerStyles : public ::testing::TestWithParam<StyleCase> { };

TEST_P(SqlScannerStyles, GivesEachByteItsStyle)
{
    const StyleCase& c = GetParam();
    // The expected string has one letter per byte, not per character: a two-byte UTF-8 letter
    // needs two. Stopping here keeps a miscounted row from looking like a scanner error.
    ASSERT_EQ(c.text.size(), c.expected.size()) << "case table is misaligned";
    EXPECT_EQ(render(c.text), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Rules, SqlScannerStyles,
    ::testing::Values(
        StyleCase { "capitals", "SELECT a FROM t WHERE x ORDER BY y", "KKKKKK...KKKK...KKKKK...KKKKK.KK.." },
        StyleCase { "lower and mixed case", "select a From t wHeRe x order bY y",
            "KKKKKK...KKKK...KKKKK...KKKKK.KK.." },
        StyleCase { "all fourteen keywords",
            "create table index trigger drop select from where order by group update delete insert",
            "KKKKKK.KKKKK.KKKKK.KKKKKKK.KKKK.KKKKKK.KKKK.KKKKK.KKKKK.KK.KKKKK.KKKKKK.KKKKKK.KKKKKK" },
        StyleCase { "not a whole word", "selected select* xselect select_ select1 =select",
            "................................................" },
        StyleCase { "every separator", "select\tfrom(where)order,by.group;update",
            "KKKKKK.KKKK.KKKKK.KKKKK.KK.KKKKK.KKKKKK" },
        StyleCase { "control codes up to 26 separate, 27 does not",
            "select\x01"
            "from\x1a"
            "where\x1b"
            "order",
            "KKKKKK.KKKK............" },
        StyleCase { "bytes above 127 are part of the word", "\xc4\x8dselect select\xc4\x8d from",
            "..................KKKK" },
        StyleCase { "keyword inside a quoted string", "x 'select from' where", "..sssssssssssss.KKKKK" },
        StyleCase { "keyword inside a double-quoted string", "\"select\" from", "ssssssss.KKKK" },
        StyleCase {
            "keyword inside line comments", "-- select\nfrom // where\nby", "ccccccccc.KKKK.cccccccc.KK" },
        StyleCase { "keywords bold again after */", "/* select */ from where", "cccccccccccc.KKKK.KKKKK" },
        StyleCase { "a word touching */ is not a whole word", "/*a*/select", "ccccc......" },
        StyleCase { "a word touching a closing quote is not a whole word", "'a'select x", "sss........" },
        StyleCase { "doubled quote: two strings that touch", "'it''s' from", "sssssss.KKKK" },
        StyleCase { "unclosed quote ends at its line end", "'abc select\nselect", "sssssssssss.KKKKKK" },
        StyleCase { "block comment over three lines", "/* a\nb\nc\nd */ select", "ccccccccccccc.KKKKKK" },
        StyleCase { "block comment without an end", "x /* a\r\nselect\r\nfrom", "..cccccccccccccccccc" },
        StyleCase { "quote inside a -- comment starts nothing", "-- it's\nselect 'x'", "ccccccc.KKKKKK.sss" },
        StyleCase { "-- inside a string starts nothing", "'a--b' select", "ssssss.KKKKKK" },
        StyleCase { "quote inside a block comment starts nothing", "/* ' */ select", "ccccccc.KKKKKK" },
        StyleCase { "the closer must follow the opener", "/*/ select */ from", "ccccccccccccc.KKKK" },
        StyleCase { "openers are found inside words", "a--b\nx/*y*/ from", ".ccc..ccccc.KKKK" },
        StyleCase { "single slash and dash are plain", "a / b - select", "........KKKKKK" },
        StyleCase {
            "line ends outside a block comment are plain", "-- a\r\n'b\r\nselect", "cccc..ss..KKKKKK" },
        StyleCase {
            "dollar-quoted body over lines", "as $$ select;\r\n'x' $$ from", "...ssssssssssssssssss.KKKK" },
        StyleCase {
            "tagged body ends at its own tag", "$a$ $$ from $b$ $a$ from", "sssssssssssssssssss.KKKK" },
        StyleCase { "comment marks and quotes inside a dollar quote", "$$ -- ' /* $$ select",
            "sssssssssssss.KKKKKK" },
        StyleCase { "a word touching the closing delimiter is not a whole word", "$$x$$select from",
            "sssss.......KKKK" },
        StyleCase { "no dollar quote inside a word or a number", "a$$ from 1$$ from V$SESSION$$ from",
            "....KKKK.....KKKK.............KKKK" },
        StyleCase { "parameters and lone dollars are plain", "$1 from $ from $a b$ from",
            "...KKKK...KKKK.......KKKK" },
        StyleCase { "opens right after a closing delimiter", "$a$x$a$$b$y$b$ from", "ssssssssssssss.KKKK" },
        StyleCase { "not after SET TERM and one byte", "set term $$ from upset term $$ x",
            "............KKKK............ssss" },
        StyleCase { "dollar signs inside strings and comments", "'$$' -- $$\nfrom /* $$ */ by",
            "ssss.ccccc.KKKK.cccccccc.KK" },
        StyleCase { "unclosed dollar quote runs to the end", "$t$ a\r\nselect\r\n", "sssssssssssssss" }),
    [](const ::testing::TestParamInfo<StyleCase>& info) {
        std::string name;
        // GoogleTest takes just letters, digits and underscores here, so "doubled quote: two"
        // becomes "doubled_quote__two". The cast is needed because isalnum is undefined for
        // negative char values.
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(SqlScanner, StylingFromInsideABlockCommentContinuesIt)
{
    EXPECT_EQ(render("still */ select", { ScanMode::Block }), "cccccccc.KKKKKK");
}

TEST(SqlScanner, StylingFromInsideADollarQuoteEndsAtItsDelimiter)
{
    // "$$" is another delimiter than "$x$" and stays body text, so the string runs over eight
    // bytes, to the end of "$x$".
    EXPECT_EQ(render("a $$ $x$ select", { ScanMode::DollarQuoted, false, "$x$" }), "ssssssss.KKKKKK");
}

// What stands before the text decides whether a "$" at its start opens a dollar quote; the
// splitter's rules turn them off while the terminator begins with "$".
TEST(SqlScanner, ContextBeforeTheTextAndTheTerminatorRule)
{
    // The "x" touches the "$$" and makes it part of a word. With "x " two lines down, the space
    // parts them, the quote opens and all ten bytes are string.
    EXPECT_EQ(render("$$ from", {}, { "x" }), "...KKKK");
    EXPECT_EQ(render("$$ from", {}, { "SET TERM " }), "...KKKK");
    EXPECT_EQ(render("$$ from $$", {}, { "x " }), "ssssssssss");
    // Nothing before the text forbids a quote here; the false alone turns dollar quotes off, and
    // "from" is a keyword again.
    EXPECT_EQ(render("$$ from $$", {}, { "", false }), "...KKKK...");
}

// The highlighter finds the state at a line start either from the style of the line end
// before it (with the delimiter of the last opening) or by a fast scan from a checkpoint
// anywhere; both must agree with styling the whole text, for any text and any split of the
// scan.
TEST(SqlScanner, FastScanAgreesWithStylingAtEveryLineStart)
{
    // "$" fills 4 of the 23 places, so that delimiters open and close often enough in such short
    // texts; letters, "1" and "_" can form tags or words that touch them.
    const std::string alphabet = "'\"/*-\n\r ab;(selct$$$$1_";
    // With a fixed seed each run tests the same texts, so a failure can be repeated.
    std::mt19937 random(20240611);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 60);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        std::vector<char> styles(text.size());
        std::vector<DollarOpening> openings;
        styleSql(text, {}, styles.data(), {}, &openings);
        for (std::size_t pos = 1; pos <= text.size(); ++pos) {
            // In "\r\n" both places count as line starts, also the one between the two bytes.
            if (text[pos - 1] != '\n' && text[pos - 1] != '\r')
                continue;
            const std::size_t split = random() % (pos + 1);
            const std::string_view head = std::string_view(text).substr(0, split);
            const ScanState whole = advanceSql(std::string_view(text).substr(0, pos), {});
            // The head is used twice: scanned, it gives the state to go on from, and as context it
            // shows what stands right before the second part.
            const ScanState resumed = advanceSql(
                std::string_view(text).substr(split, pos - split), advanceSql(head, {}), { head });
            ASSERT_EQ(whole, resumed) << "text [" << text << "] split at " << split;
            // Quoted strings and line comments end with their line, so no other mode may be left
            // at a line start.
            ASSERT_TRUE(whole.mode == ScanMode::Normal || whole.mode == ScanMode::Block
                || whole.mode == ScanMode::DollarQuoted)
                << text;
            // This holds because a line end inside a block comment has the comment style, while
            // the one after a "--" comment is plain.
            ASSERT_EQ(whole.mode == ScanMode::Block, styles[pos - 1] == StyleComment)
                << "text [" << text << "] at " << pos;
            // A quoted string stops before its line end, so a line end in string style can only
            // belong to a dollar quote.
            ASSERT_EQ(whole.mode == ScanMode::DollarQuoted, styles[pos - 1] == StyleString)
                << "text [" << text << "] at " << pos;
            if (whole.mode == ScanMode::DollarQuoted) {
                ASSERT_FALSE(openings.empty());
                // The openings come from the whole text, so those after pos must be passed over.
                // The last one whose body starts before pos is still open there; the style of the
                // line end cannot tell its delimiter.
                auto last = std::find_if(openings.rbegin(), openings.rend(),
                    [&](const DollarOpening& o) { return o.bodyAt < pos; });
                ASSERT_NE(last, openings.rend());
                ASSERT_EQ(last->delimiter, whole.delimiter) << "text [" << text << "] at " << pos;
            }
            // Styling from that line start gives the same styles as styling the whole text.
            std::vector<char> rest(text.size() - pos);
            styleSql(std::string_view(text).substr(pos), whole, rest.data(),
                { std::string_view(text).substr(0, pos) });
            ASSERT_TRUE(std::equal(rest.begin(), rest.end(), styles.begin() + static_cast<long>(pos)))
                << "text [" << text << "] from " << pos;
        }
    }
}

} // namespace
} // namespace views
