#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace views {

/// The styles of the SQL highlighter, as style numbers of the editing control.
enum SqlStyle : char {
    StyleDefault = 0, ///< normal text, separators and line ends outside block comments
    StyleKeyword = 1, ///< bold, normal text colour
    StyleString = 2, ///< quoted and dollar-quoted strings: brown, regular; also the line ends inside "$$"
    StyleComment = 3, ///< "/*", "//" and "--" comments: blue, italic; also the line ends inside "/*"
};

/// Where a scan stands between two bytes. The pending modes (Slash, Dash, BlockStar,
/// DollarOpening) hold the first bytes of an opener or closer, so a scan can stop and go on
/// anywhere. At a line start only Normal, Block and DollarQuoted occur: everything else ends
/// with its line.
enum class ScanMode : std::uint8_t {
    Normal,
    Slash,
    Dash,
    SingleQuoted,
    DoubleQuoted,
    LineComment,
    Block,
    BlockStar,
    DollarOpening,
    DollarQuoted,
};

struct ScanState {
    ScanState() = default;
    // A mode is the state in that mode with nothing pending.
    ScanState(ScanMode mode, bool afterDollar = false, std::string delimiter = {}, std::size_t matched = 0)
        : mode(mode)
        , afterDollar(afterDollar)
        , delimiter(std::move(delimiter))
        , matched(matched)
    {
    }

    ScanMode mode = ScanMode::Normal;
    /// Normal: the text so far ends with the "$" that closes a dollar quote, so a "$" right
    /// after it opens the next one.
    bool afterDollar = false;
    /// DollarOpening: the delimiter read so far ("$ab"); DollarQuoted: the delimiter ("$ab$").
    std::string delimiter;
    /// DollarQuoted: how many bytes of the closing delimiter end the text so far.
    std::size_t matched = 0;

    bool operator==(const ScanState&) const = default;
};

/// What a scan needs to know besides its text and the state it starts in.
struct ScanContext {
    ScanContext() = default;
    ScanContext(std::string_view before, bool dollarQuotes = true,
        std::function<bool(std::size_t)> dollarQuotesAt = {})
        : before(before)
        , dollarQuotes(dollarQuotes)
        , dollarQuotesAt(std::move(dollarQuotesAt))
    {
    }

    /// The bytes right before the text (the last 10 are enough): whether a "$" opens a dollar
    /// quote depends on what stands before it.
    std::string_view before;
    /// Off while the script's terminator begins with "$", as the script splitter has it.
    bool dollarQuotes = true;
    /// When given, the same for the "$" at that offset of the text: the terminator a SET TERM
    /// of the script set counts from where it stands.
    std::function<bool(std::size_t)> dollarQuotesAt;
};

/// A dollar quote opened in a styled text: where its body begins and its delimiter.
struct DollarOpening {
    std::size_t bodyAt = 0;
    std::string delimiter;
};

/// The highlighter's separators: space, "(", ")", ",", ".", ";" and every code from 0 to 26.
/// Only they decide whether a keyword stands as a whole word.
bool isHighlighterSeparator(unsigned char c);

/// Whether a word is one of the fourteen keywords, in any letter case.
bool isSqlKeyword(std::string_view word);

/// Styles text that begins at a line start in state start (Normal, Block or DollarQuoted) and
/// writes one style per byte into styles. Openers are tried in order (' " /* // -- $) and only
/// outside a stretch; a quoted string ends at its closing mark or at the end of its line,
/// "//" and "--" at the end of the line, "/*" at the first "*/" after it, a dollar quote at
/// the first repeat of its delimiter, by the splitter's rules for where one opens
/// (exec/TextRules.h). Keywords count only outside stretches and only between separators or
/// line ends. The line ends of a line that ends inside "/*" get StyleComment, inside a dollar
/// quote StyleString, every other line end StyleDefault, so the style of the byte before a
/// line start tells the state there (with the delimiter of the last opening before it).
/// Returns the state after the last byte; every dollar quote opened goes into openings.
ScanState styleSql(std::string_view text, ScanState start, char* styles, const ScanContext& context = {},
    std::vector<DollarOpening>* openings = nullptr);

/// The state after text, scanned from state from; the same rules as styleSql without styles,
/// fast enough for the stretch before a far jump. Resumable at any byte, given the bytes
/// before as context.
ScanState advanceSql(std::string_view text, ScanState from, const ScanContext& context = {});

} // namespace views
