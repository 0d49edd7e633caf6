/*
 * Checks that a list of offset and length pairs gives back what was appended, refuses a span that
 * begins before the last one ends, and can be filled again after clear. The large test keeps the
 * same spans in a plain vector and compares the two entry by entry.
 */
#include "exec/StatementList.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

// Gaps and lengths around the steps of the number encoding, and enough entries to pass
// several marks; read back from the end, from the start and out of order.
TEST(StatementList, GivesBackEverySpanInAnyOrder)
{
    Spans spans;
    std::size_t end = 0;
    // n is the gap before a span and half of it the length: after 0 and 1 the end is 1, so 127
    // gives offset 128, length 63. The closing zeros give empty spans at one offset.
    for (std::size_t n : { 0, 1, 127, 128, 129, 16383, 16384, 2097152, 0, 0 }) {
        spans.emplace_back(end + n, n / 2);
        end = spans.back().first + spans.back().second;
    }
    for (std::size_t i = 0; i < 300; ++i) {
        spans.emplace_back(end + i % 3, i * 7919 % 1000);
        end = spans.back().first + spans.back().second;
    }
    // This gap does not fit in 32 bits.
    spans.emplace_back(end + (std::size_t { 1 } << 40), 5);

    exec::StatementList list;
    for (const auto& [offset, length] : spans)
        list.append(offset, length);

    ASSERT_EQ(list.size(), spans.size());
    auto check = [&](std::size_t i) {
        EXPECT_EQ(list[i].offset, spans[i].first) << "entry " << i;
        EXPECT_EQ(list[i].length, spans[i].second) << "entry " << i;
    };
    for (std::size_t i = spans.size(); i-- > 0;)
        check(i);
    for (std::size_t i = 0; i < spans.size(); i += 7)
        check(i);
}

TEST(StatementList, RefusesSpansOutOfOrder)
{
    exec::StatementList list;
    list.append(10, 5);
    // The last span ends at 10 + 5 = 15, so 14 overlaps it by one byte, while 15 merely touches
    // it.
    EXPECT_THROW(list.append(14, 1), std::invalid_argument);
    list.append(15, 0);
    list.append(15, 2);
    EXPECT_EQ(list.size(), 3u);
}

TEST(StatementList, ClearEmptiesForReuse)
{
    exec::StatementList list;
    for (std::size_t i = 0; i < 100; ++i)
        list.append(i * 10, 3);
    list.clear();
    EXPECT_TRUE(list.empty());
    // Offset 0 is accepted only if clear also forgets the old end, 990 + 3 = 993.
    list.append(0, 4);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].offset, 0u);
    EXPECT_EQ(list[0].length, 4u);
}

} // namespace
