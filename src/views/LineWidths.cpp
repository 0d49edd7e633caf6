#include "views/LineWidths.h"

namespace views {

namespace {

// The columns after c, from n columns before it.
std::size_t advance(std::size_t n, char c)
{
    if (c == '\t')
        return (n / 8 + 1) * 8;
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? n : n + 1; // UTF-8 continuation bytes add none
}

} // namespace

std::size_t LineWidths::columns(std::string_view line)
{
    std::size_t n = 0;
    for (const char c : line)
        n = advance(n, c);
    return n;
}

void LineWidths::count(std::string_view lines, int delta)
{
    // One pass: the columns of the line so far, counted at each line end and at the end.
    const auto counted = [&](std::size_t width) {
        if (width == 0)
            return;
        if (delta > 0) {
            ++counts_[width];
        } else if (auto at = counts_.find(width); at != counts_.end() && --at->second == 0) {
            counts_.erase(at);
        }
    };
    std::size_t n = 0;
    const std::size_t size = lines.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char c = lines[i];
        if (c == '\r' || c == '\n') {
            counted(n);
            n = 0;
            if (c == '\r' && i + 1 < size && lines[i + 1] == '\n')
                ++i;
        } else {
            n = advance(n, c);
        }
    }
    counted(n);
}

} // namespace views
