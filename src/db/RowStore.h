#pragma once

#include "db/Types.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace db {

/// The rows a dataset has fetched, packed: per row one offset table and its value bytes, so
/// a million rows cost little more than their text. Backends append through beginRow /
/// addValue / addNull / endRow; readers use cell().
class RowStore {
public:
    explicit RowStore(std::size_t columns = 0);

    void reset(std::size_t columns);
    std::size_t columns() const { return columns_; }
    std::size_t rows() const { return rowStart_.empty() ? 0 : rowStart_.size() - 1; }

    void beginRow();
    void addValue(std::string_view text);
    void addNull();
    /// Closes the row; a row given fewer values than columns gets NULLs for the rest.
    void endRow();

    Cell cell(std::size_t row, std::size_t column) const;
    /// Bytes held, for benchmarks and limits.
    std::size_t bytes() const;

private:
    std::size_t columns_ = 0;
    // Row r's entries are ends_[r*columns_ .. ) : the end offset of each value in data_,
    // with the top bit marking NULL; rowStart_[r] is the data offset where row r begins.
    std::vector<std::uint64_t> ends_;
    std::vector<std::uint64_t> rowStart_;
    std::vector<char> data_;
    std::size_t valuesInRow_ = 0;
};

} // namespace db
