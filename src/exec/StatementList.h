#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace exec {

/// An append-only list of byte strings kept back to back in one buffer, with their lengths as
/// variable-length numbers and a mark every 64 entries for random access. A script of a million
/// empty statements then costs about a byte per statement, and a large script one copy of its
/// statement text, instead of a heap string per entry.
class StatementList {
public:
    /// Empties the list and gives its memory back.
    void clear();
    /// Makes room for this many bytes of text in all, so that appending never moves the text.
    void reserve(std::size_t bytes) { bytes_.reserve(bytes); }
    void append(std::string_view text);

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    /// Entry `index` (below size()); valid until the list changes.
    std::string_view operator[](std::size_t index) const;

private:
    static constexpr std::size_t kMarkEvery = 64;
    struct Mark {
        std::size_t byteOffset; // where the entry's text starts in bytes_
        std::size_t lengthOffset; // where its length starts in lengths_
    };

    std::string bytes_;
    std::string lengths_; // 7 bits a byte, low bits first, high bit set on all but the last byte
    std::vector<Mark> marks_;
    std::size_t count_ = 0;
};

} // namespace exec
