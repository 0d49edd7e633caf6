/*
 * Fills a row store through beginRow, addValue or addNull, and endRow, then reads the cells back
 * to check that text, empty strings and NULLs come out as they went in. A table of cases feeds one
 * parameterised test, and two further tests build their stores by hand: one for a value given in
 * pieces, one for the memory taken per value. An absent optional stands for NULL in the cases,
 * which keeps it apart from an empty string.
 */
#include "db/RowStore.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Value = std::optional<std::string>;

struct StoreCase {
    const char* name;
    std::size_t columns;
    std::vector<std::vector<Value>> rows;
};

void PrintTo(const StoreCase& c, std::ostream* out)
{
    *out << c.name;
}

class RowStoreCases : public ::testing::TestWithParam<StoreCase> { };

TEST_P(RowStoreCases, GivesBackEveryValueAndNull)
{
    const StoreCase& c = GetParam();
    db::RowStore store(c.columns);
    for (const auto& row : c.rows) {
        store.beginRow();
        for (const Value& v : row) {
            if (v)
                store.addValue(*v);
            else
                store.addNull();
        }
        store.endRow();
    }
    ASSERT_EQ(store.rows(), c.rows.size());
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
        for (std::size_t col = 0; col < c.columns; ++col) {
            // A row may hold fewer values than the store has columns. With { "only" } in three
            // columns, column 0 expects "only" and columns 1 and 2 expect NULL.
            const Value expected = col < c.rows[r].size() ? c.rows[r][col] : std::nullopt;
            const db::Cell cell = store.cell(r, col);
            // !expected asks whether the optional is absent, not whether its text is empty, so a
            // "" in the case demands a cell that is not NULL.
            ASSERT_EQ(cell.isNull, !expected) << "row " << r << " column " << col;
            if (expected) {
                ASSERT_TRUE(cell.text == *expected) << "row " << r << " column " << col;
            }
        }
    }
}

std::vector<std::vector<Value>> manyRows()
{
    std::vector<std::vector<Value>> rows;
    // Rows 0, 7, 14 and so on get NULL in the middle column; row 1 becomes "1", "r31" and "".
    for (int i = 0; i < 70000; ++i)
        rows.push_back({ std::to_string(i), i % 7 ? Value("r" + std::to_string(i * 31)) : std::nullopt, "" });
    return rows;
}

std::string bytes(std::size_t n)
{
    std::string s(n, '\0');
    // 131 is odd, so 256 bytes in a row take each byte value once, zero included: 7, 138, 13 and
    // on.
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 131 + 7);
    return s;
}

// The text with NUL bytes needs its length of 4 spelled out, as a std::string made from the bare
// literal would end at the first NUL.
const StoreCase kCases[] = {
    { "NullEmptyAndText", 3, { { std::nullopt, "", "text" }, { "", std::nullopt, std::nullopt } } },
    { "ShortRowsGetNulls", 3, { { "only" }, {} } },
    { "BinaryWithNulBytes", 1, { { std::string("a\0b\0", 4) }, { bytes(256) } } },
    { "ValueLargerThanABlock", 2, { { "x", bytes(3 * 1024 * 1024 + 5) }, { "after", "y" } } },
    { "ManyRowsAcrossBlocksAndIndexChunks", 3, manyRows() },
    { "NoColumns", 0, { {}, {}, {} } },
};

INSTANTIATE_TEST_SUITE_P(RowStore, RowStoreCases, ::testing::ValuesIn(kCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RowStore, ValueGivenInPiecesIsWholeAndEarlierCellsStayValid)
{
    db::RowStore store(2);
    store.beginRow();
    store.addValue("first");
    store.addNull();
    store.endRow();
    // Taken before the second row adds about 5 MB and compared after it, so growth of the store
    // must leave this cell's text in place.
    const db::Cell early = store.cell(0, 0);

    std::string expected;
    store.beginRow();
    store.addValue("id");
    // An empty value opens the cell that the appendToValue calls below extend.
    store.addValue("");
    for (int i = 0; i < 5000; ++i) {
        // Piece lengths cycle from 997 to 1009 bytes, which varies where the joins fall.
        const std::string piece = bytes(997 + i % 13);
        store.appendToValue(piece);
        expected += piece;
    }
    store.endRow();
    EXPECT_TRUE(store.cell(1, 1).text == expected);
    EXPECT_EQ(early.text, "first");
    EXPECT_TRUE(store.cell(0, 1).isNull);
    EXPECT_TRUE(store.cell(5, 0).isNull) << "a row past the end reads as NULL";
}

TEST(RowStore, PacksAMillionValuesCloseToTheirText)
{
    db::RowStore store(8);
    std::size_t text = 0;
    for (int r = 0; r < 125000; ++r) {
        store.beginRow();
        for (int c = 0; c < 8; ++c) {
            // The numbers run from 0 to 999999, so a value has one to six characters and a few
            // bytes of overhead per value would show in the total.
            const std::string v = std::to_string(r * 8 + c);
            text += v.size();
            store.addValue(v);
        }
        store.endRow();
    }
    // Four bytes of offset per value and one pointer per row on top of the text, blocks'
    // unfilled ends and alignment included.
    EXPECT_LT(store.bytes(), text + 125000 * (8 * 4 + 8 + 4) + 2 * 1024 * 1024);
    // The reset also changes the number of columns, from 8 to 2, and must give up all the memory
    // counted by bytes().
    store.reset(2);
    EXPECT_EQ(store.rows(), 0u);
    EXPECT_EQ(store.bytes(), 0u);
}

} // namespace
