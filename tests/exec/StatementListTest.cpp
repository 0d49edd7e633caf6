#include "exec/StatementList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lengths around the steps of the length encoding and enough entries to pass several marks.
TEST(StatementList, GivesBackEveryEntryInAnyOrder)
{
    std::vector<std::string> entries;
    for (std::size_t length : { 0, 1, 127, 128, 129, 16383, 16384, 70000, 0, 0 })
        entries.push_back(std::string(length, static_cast<char>('a' + entries.size())));
    for (int i = 0; i < 300; ++i)
        entries.push_back(
            std::to_string(i * 7919 % 1000) + std::string(static_cast<std::size_t>(i % 5), '\0'));

    exec::StatementList list;
    for (const std::string& entry : entries)
        list.append(entry);

    ASSERT_EQ(list.size(), entries.size());
    for (std::size_t i = entries.size(); i-- > 0;)
        EXPECT_EQ(list[i], entries[i]) << "entry " << i;
    for (std::size_t i = 0; i < entries.size(); i += 3)
        EXPECT_EQ(list[i], entries[i]) << "entry " << i;
}

TEST(StatementList, ClearEmptiesForReuse)
{
    exec::StatementList list;
    for (int i = 0; i < 100; ++i)
        list.append("old");
    list.clear();
    EXPECT_TRUE(list.empty());
    list.append("new");
    list.append("");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], "new");
    EXPECT_EQ(list[1], "");
}

} // namespace
