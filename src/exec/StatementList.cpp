/*
 * Packs statement spans into fixed-size byte blocks, each span as its gap from the previous span's
 * end and its length. Marks at regular intervals let indexing start decoding nearby instead of at
 * the first span.
 */
#include "exec/StatementList.h"

#include <stdexcept>

namespace exec {

void StatementList::clear()
{
    // Swapping with an empty vector also releases the vector's own storage, which clear() would
    // keep.
    std::vector<std::unique_ptr<char[]>>().swap(blocks_);
    next_ = blockEnd_ = nullptr;
    codeSize_ = 0;
    std::vector<Mark>().swap(marks_);
    count_ = 0;
    end_ = 0;
}

void StatementList::writeNumber(std::size_t value)
{
    for (;;) {
        if (next_ == blockEnd_) {
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
            next_ = blocks_.back().get();
            blockEnd_ = next_ + kBlockSize;
        }
        // Seven bits a byte, lowest first, the high bit set while more follow: 300 becomes 0xAC
        // 0x02.
        const bool last = value < 0x80;
        *next_++ = static_cast<char>(last ? value : (value & 0x7f) | 0x80);
        ++codeSize_;
        if (last)
            return;
        value >>= 7;
    }
}

std::size_t StatementList::readNumber(std::size_t& at) const
{
    std::size_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
        // Blocks are filled completely before the next begins, so a number may straddle two.
        const auto byte = static_cast<unsigned char>(blocks_[at / kBlockSize][at % kBlockSize]);
        ++at;
        value |= static_cast<std::size_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0)
            return value;
    }
}

void StatementList::appendAny(std::size_t offset, std::size_t length)
{
    // The gap is unsigned and would wrap for an overlapping span.
    if (offset < end_)
        throw std::invalid_argument("statement spans must be in text order");
    if (count_ % kMarkEvery == 0)
        marks_.push_back({ end_, codeSize_ });
    writeNumber(offset - end_);
    writeNumber(length);
    end_ = offset + length;
    ++count_;
}

StatementList::Span StatementList::operator[](std::size_t index) const
{
    // The index must be below count_.
    const Mark& mark = marks_[index / kMarkEvery];
    std::size_t end = mark.end;
    std::size_t at = mark.codeAt;
    for (std::size_t skip = index % kMarkEvery;; --skip) {
        Span span;
        span.offset = end + readNumber(at);
        span.length = readNumber(at);
        if (skip == 0)
            return span;
        end = span.offset + span.length;
    }
}

} // namespace exec
