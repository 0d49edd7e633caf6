#pragma once

#include "db/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace db {

/// The rows a dataset has fetched, packed: each row is one run of bytes in a large block, a
/// table of 32-bit value ends followed by the value bytes, so a million rows cost little more
/// than their text (no allocation per row or per value, no terminators). Blocks are never
/// moved once filled, so growing never copies what is stored and a Cell stays valid until
/// reset(). Backends append through beginRow / addValue / addNull / endRow; readers use cell().
class RowStore {
public:
    explicit RowStore(std::size_t columns = 0);
    RowStore(RowStore&&) noexcept;
    RowStore& operator=(RowStore&&) noexcept;
    ~RowStore();

    /// Drops every row and frees the memory; the next rows have this many columns.
    void reset(std::size_t columns);
    std::size_t columns() const { return columns_; }
    std::size_t rows() const { return rows_; }

    void beginRow();
    void addValue(std::string_view text);
    void addNull();
    /// Appends to the value begun last with addValue (a value that arrives in pieces, such as a
    /// blob read segment by segment).
    void appendToValue(std::string_view more);
    /// Closes the row; a row given fewer values than columns gets NULLs for the rest.
    void endRow();

    /// Appends copies of the other store's rows (which has as many columns); a row it has
    /// begun and not ended is left out.
    void append(const RowStore& other);

    Cell cell(std::size_t row, std::size_t column) const;
    /// Bytes held, for benchmarks and limits.
    std::size_t bytes() const;

private:
    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
    };
    // Makes room for `more` bytes at the end of the open row, moving the row to a new block
    // when the current one is full.
    void reserve(std::size_t more);
    std::uint32_t* openEnds() const { return reinterpret_cast<std::uint32_t*>(block_ + rowStart_); }
    void pushValueEnd(bool isNull);
    const char* rowAt(std::size_t row) const { return index_[row >> kIndexShift][row & kIndexMask]; }

    static constexpr unsigned kIndexShift = 16;
    static constexpr std::size_t kIndexMask = (std::size_t { 1 } << kIndexShift) - 1;
    static constexpr std::uint32_t kNullBit = 0x80000000u;

    std::size_t columns_ = 0;
    std::size_t rows_ = 0;
    std::vector<Block> blocks_;
    // Row r starts at index_[r >> kIndexShift][r & kIndexMask]: chunks of row pointers, so the
    // index grows without moving what it holds.
    std::vector<std::unique_ptr<const char*[]>> index_;
    // The open row: its block's start, its offset there, the bytes used so far in the block.
    char* block_ = nullptr;
    std::size_t blockSize_ = 0;
    std::size_t rowStart_ = 0;
    std::size_t used_ = 0;
    std::size_t valuesInRow_ = 0;
    std::size_t nextBlockSize_ = 0;
};

} // namespace db
