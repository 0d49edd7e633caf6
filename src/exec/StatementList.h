#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace exec {

/// Where the statements of one parse lie in the parsed text: (offset, length) pairs in text
/// order, never overlapping. Each entry is kept as two variable-length numbers, the gap since
/// the previous entry's end and the length, with a mark every 64 entries for random access; a
/// million empty statements then cost about two bytes each. The numbers live in fixed blocks
/// that never move, so growing leaves no outgrown copy behind.
class StatementList {
public:
    struct Span {
        std::size_t offset = 0;
        std::size_t length = 0;
    };

    /// Empties the list and gives its memory back.
    void clear();
    /// Adds an entry; `offset` must not lie before the end of the last one.
    void append(std::size_t offset, std::size_t length)
    {
        // Most entries: close to the last one, short, not the first after a mark, room left.
        if (offset >= end_ && offset - end_ < 0x80 && length < 0x80 && count_ % kMarkEvery != 0
            && blockEnd_ - next_ >= 2) {
            next_[0] = static_cast<char>(offset - end_);
            next_[1] = static_cast<char>(length);
            next_ += 2;
            codeSize_ += 2;
            end_ = offset + length;
            ++count_;
        } else {
            appendAny(offset, length);
        }
    }

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    /// Entry `index`, below size().
    Span operator[](std::size_t index) const;

private:
    static constexpr std::size_t kMarkEvery = 64;
    static constexpr std::size_t kBlockSize = 64 * 1024;
    struct Mark {
        std::size_t end; // the end of the entry before the mark's first one
        std::size_t codeAt; // where the mark's first entry starts among the codes
    };

    void appendAny(std::size_t offset, std::size_t length);
    void writeNumber(std::size_t value);
    std::size_t readNumber(std::size_t& at) const;

    // 7 bits a byte, low bits first, high bit set on all but a number's last byte.
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    char* blockEnd_ = nullptr;
    std::size_t codeSize_ = 0;
    std::vector<Mark> marks_;
    std::size_t count_ = 0;
    std::size_t end_ = 0;
};

} // namespace exec
