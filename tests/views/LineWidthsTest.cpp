#include "views/LineWidths.h"

#include <gtest/gtest.h>
#include <string>

namespace views {
namespace {

TEST(LineWidths, ColumnsCountCharactersAndTabStops)
{
    const struct {
        std::string line;
        std::size_t columns;
    } cases[] = {
        { "", 0 },
        { "select 1", 8 },
        { "\t", 8 },
        { "ab\tc", 9 },
        { "12345678\t", 16 },
        { "\xc4\x8d"
          "a\xe2\x82\xac",
            3 }, // two- and three-byte UTF-8 characters
        { "\x01\x1f", 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineWidths::columns(c.line), c.columns) << c.line;
}

// Lines join and leave as changes add and remove them; the widest is whatever remains widest,
// whatever the line ends are.
TEST(LineWidths, TheWidestLineFollowsTheLinesCounted)
{
    LineWidths widths;
    EXPECT_EQ(widths.widest(), 0u);
    widths.add("ab\r\nabcdef\nabc\rabcdef");
    EXPECT_EQ(widths.widest(), 6u);
    widths.remove("abcdef");
    EXPECT_EQ(widths.widest(), 6u) << "the other line of six is still there";
    widths.remove("abcdef\r\n");
    EXPECT_EQ(widths.widest(), 3u);
    widths.add("\r\n\r\n");
    EXPECT_EQ(widths.widest(), 3u) << "empty lines";
    widths.remove("xyz");
    widths.remove("ab");
    EXPECT_EQ(widths.widest(), 0u);
    widths.add("x");
    widths.clear();
    EXPECT_EQ(widths.widest(), 0u);
}

} // namespace
} // namespace views
