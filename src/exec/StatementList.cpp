#include "exec/StatementList.h"

namespace exec {

namespace {

std::size_t readLength(const std::string& lengths, std::size_t& offset)
{
    std::size_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(lengths[offset++]);
        value |= static_cast<std::size_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0)
            return value;
    }
}

} // namespace

void StatementList::clear()
{
    std::string().swap(bytes_);
    std::string().swap(lengths_);
    std::vector<Mark>().swap(marks_);
    count_ = 0;
}

void StatementList::append(std::string_view text)
{
    if (count_ % kMarkEvery == 0)
        marks_.push_back({ bytes_.size(), lengths_.size() });
    bytes_.append(text);
    std::size_t length = text.size();
    while (length >= 0x80) {
        lengths_.push_back(static_cast<char>((length & 0x7f) | 0x80));
        length >>= 7;
    }
    lengths_.push_back(static_cast<char>(length));
    ++count_;
}

std::string_view StatementList::operator[](std::size_t index) const
{
    const Mark& mark = marks_[index / kMarkEvery];
    std::size_t byteOffset = mark.byteOffset;
    std::size_t lengthOffset = mark.lengthOffset;
    for (std::size_t skip = index % kMarkEvery; skip > 0; --skip)
        byteOffset += readLength(lengths_, lengthOffset);
    return std::string_view(bytes_).substr(byteOffset, readLength(lengths_, lengthOffset));
}

} // namespace exec
