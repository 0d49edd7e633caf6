/*
 * Packs rows into large blocks and finds them again through an index of row starts. The open row
 * lies whole in the current block: beginRow leaves room for its table of ends, values are copied
 * behind it, and when space runs out only that row moves to a new block. endRow enters the row in
 * the index, and from then on its address stays fixed.
 */
#include "db/RowStore.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace db {

namespace {

constexpr std::size_t kFirstBlock = 16 * 1024;
constexpr std::size_t kLargestBlock = 1024 * 1024;

std::size_t alignUp(std::size_t n)
{
    // Rounds up to a multiple of 4, so 13 gives 16 and 16 stays 16; a row's table is read as
    // 32-bit integers and needs that alignment.
    return (n + 3) & ~std::size_t { 3 };
}

} // namespace

RowStore::RowStore(std::size_t columns)
    : columns_(columns)
    , nextBlockSize_(kFirstBlock)
{
}
RowStore::RowStore(RowStore&&) noexcept = default;
RowStore& RowStore::operator=(RowStore&&) noexcept = default;
RowStore::~RowStore() = default;

void RowStore::reset(std::size_t columns)
{
    columns_ = columns;
    rows_ = 0;
    blocks_.clear();
    index_.clear();
    block_ = nullptr;
    blockSize_ = rowStart_ = used_ = valuesInRow_ = 0;
    nextBlockSize_ = kFirstBlock;
}

void RowStore::reserve(std::size_t more)
{
    if (block_ && blockSize_ - used_ >= more)
        return;
    const std::size_t rowBytes = block_ ? used_ - rowStart_ : 0;
    const std::size_t needed = rowBytes + more;
    std::size_t size = std::max(nextBlockSize_, needed);
    // An open row of 3 MiB that needs 64 KiB more gets a block of 6 MiB, so many small pieces do
    // not each copy the row.
    if (needed > nextBlockSize_)
        size = std::max(needed, rowBytes * 2); // a growing long value: amortised copies
    nextBlockSize_ = std::min(nextBlockSize_ * 2, kLargestBlock);

    Block fresh { std::make_unique<char[]>(size), size };
    if (rowBytes)
        std::memcpy(fresh.data.get(), block_ + rowStart_, rowBytes);
    // A block that holds nothing but the open row is replaced rather than left behind.
    if (block_ && rowStart_ == 0)
        blocks_.back() = std::move(fresh);
    else
        blocks_.push_back(std::move(fresh));
    block_ = blocks_.back().data.get();
    blockSize_ = size;
    rowStart_ = 0;
    used_ = rowBytes;
}

void RowStore::beginRow()
{
    valuesInRow_ = 0;
    const std::size_t header = columns_ * sizeof(std::uint32_t);
    if (block_) {
        const std::size_t start = alignUp(used_);
        if (start + header <= blockSize_) {
            rowStart_ = used_ = start;
        } else {
            // Taking rowStart_ off zero also keeps reserve from replacing a block whose only row
            // is already finished, which would free that row.
            rowStart_ = used_ = blockSize_; // nothing of this row yet: reserve starts a new block
        }
    }
    reserve(header);
    rowStart_ = used_;
    used_ += header;
}

void RowStore::pushValueEnd(bool isNull)
{
    if (valuesInRow_ >= columns_)
        throw std::logic_error("RowStore: more values than columns");
    // Ends count from the row's first value byte, so they stay right when the row moves. The
    // values ab, NULL and c give 2, then 2 with the null bit, then 3.
    const std::size_t end = used_ - rowStart_ - columns_ * sizeof(std::uint32_t);
    if (end >= kNullBit)
        throw Error("A row of more than 2 GiB cannot be held");
    openEnds()[valuesInRow_++] = static_cast<std::uint32_t>(end) | (isNull ? kNullBit : 0);
}

void RowStore::addValue(std::string_view text)
{
    reserve(text.size());
    if (!text.empty())
        std::memcpy(block_ + used_, text.data(), text.size());
    used_ += text.size();
    pushValueEnd(false);
}

void RowStore::addNull()
{
    pushValueEnd(true);
}

void RowStore::appendToValue(std::string_view more)
{
    if (valuesInRow_ == 0 || (openEnds()[valuesInRow_ - 1] & kNullBit))
        throw std::logic_error("RowStore: no value to append to");
    reserve(more.size());
    if (!more.empty())
        std::memcpy(block_ + used_, more.data(), more.size());
    used_ += more.size();
    // The value is the row's last, so its bytes grow in place; stepping back lets pushValueEnd
    // overwrite its end.
    --valuesInRow_;
    pushValueEnd(false);
}

void RowStore::endRow()
{
    while (valuesInRow_ < columns_)
        addNull();
    // Row 65536 opens the second chunk: its shifted part is 1 and its masked part 0.
    if ((rows_ >> kIndexShift) >= index_.size())
        index_.push_back(std::make_unique<const char*[]>(kIndexMask + 1));
    index_[rows_ >> kIndexShift][rows_ & kIndexMask] = block_ + rowStart_;
    ++rows_;
    valuesInRow_ = 0;
}

void RowStore::append(const RowStore& other)
{
    if (other.rows_ == 0)
        return;
    if (other.columns_ != columns_)
        throw std::logic_error("RowStore: rows of another width appended");
    const std::size_t header = columns_ * sizeof(std::uint32_t);
    for (std::size_t r = 0; r < other.rows_; ++r) {
        // A row is one run of bytes: its table of value ends, then the values up to the last end.
        const char* from = other.rowAt(r);
        // The last end gives the length of all values even when the last one is NULL, since a NULL
        // stores the running end beneath its null bit.
        const std::size_t values
            = columns_ == 0 ? 0 : reinterpret_cast<const std::uint32_t*>(from)[columns_ - 1] & ~kNullBit;
        beginRow();
        reserve(values);
        std::memcpy(block_ + rowStart_, from, header + values);
        used_ = rowStart_ + header + values;
        valuesInRow_ = columns_;
        endRow();
    }
}

Cell RowStore::cell(std::size_t row, std::size_t column) const
{
    if (row >= rows_ || column >= columns_)
        return {};
    const char* start = rowAt(row);
    std::uint32_t ends[2];
    const auto* table = reinterpret_cast<const std::uint32_t*>(start);
    ends[1] = table[column];
    if (ends[1] & kNullBit)
        return {};
    // The column before may be NULL; unmasked, its null bit would become part of the offset.
    ends[0] = column == 0 ? 0 : table[column - 1] & ~kNullBit;
    const char* data = start + columns_ * sizeof(std::uint32_t);
    return Cell { false, std::string_view(data + ends[0], ends[1] - ends[0]) };
}

std::size_t RowStore::bytes() const
{
    // Counts what is allocated, not what is used: index chunks and blocks at full size, without
    // the vectors' own storage.
    std::size_t total = index_.size() * (kIndexMask + 1) * sizeof(const char*);
    for (const Block& b : blocks_)
        total += b.size;
    return total;
}

} // namespace db
