#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace views {

/// Where a search found its needle: the byte offset and the bytes it covers (a letter of
/// another case may be longer or shorter than the needle's).
struct TextMatch {
    std::size_t pos = 0;
    std::size_t length = 0;
    bool operator==(const TextMatch&) const = default;
};

/// A search of the editor's bytes (UTF-8, or any 8-bit text) for a UTF-8 needle, at memory
/// speed on a text of hundreds of megabytes. Without matchCase, letters match in every case:
/// an ASCII needle by a folded byte compare; a needle with other letters character by
/// character, by their Unicode case folding, where bytes that are not UTF-8 match only
/// themselves.
class TextSearch {
public:
    TextSearch(std::string_view needle, bool matchCase);

    /// The first match that starts at or after `from`.
    std::optional<TextMatch> forward(std::string_view text, std::size_t from) const;
    /// The last match that starts before `before`.
    std::optional<TextMatch> backward(std::string_view text, std::size_t before) const;

private:
    enum class Mode { Exact, Ascii, Unicode };

    /// Unicode mode: the length of the match at `at`, or nothing.
    std::optional<std::size_t> foldedMatchAt(std::string_view text, std::size_t at) const;

    std::string needle_;
    Mode mode_;
    std::vector<char32_t> folded_; // Unicode mode: the needle's characters, case-folded
    std::array<bool, 256> firstBytes_ {}; // Unicode mode: the bytes a match can begin with
};

} // namespace views
