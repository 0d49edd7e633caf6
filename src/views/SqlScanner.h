#pragma once

#include <cstdint>
#include <string_view>

namespace views {

/// The styles of the SQL highlighter, as style numbers of the editing control.
enum SqlStyle : char {
    StyleDefault = 0, ///< normal text, separators and line ends outside block comments
    StyleKeyword = 1, ///< bold, normal text colour
    StyleString = 2, ///< quoted strings: brown, regular
    StyleComment = 3, ///< "/*", "//" and "--" comments: blue, italic; also the line ends inside "/*"
};

/// Where a scan stands between two bytes. The pending states (Slash, Dash, BlockStar) hold
/// the first byte of a two-byte opener or closer, so a scan can stop and go on anywhere. At a
/// line start only Normal and Block occur: everything but "/*" ends with its line.
enum class ScanState : std::uint8_t {
    Normal,
    Slash,
    Dash,
    SingleQuoted,
    DoubleQuoted,
    LineComment,
    Block,
    BlockStar
};

/// The highlighter's separators: space, "(", ")", ",", ".", ";" and every code from 0 to 26.
/// Only they decide whether a keyword stands as a whole word.
bool isHighlighterSeparator(unsigned char c);

/// Whether a word is one of the fourteen keywords, in any letter case.
bool isSqlKeyword(std::string_view word);

/// Styles text that begins at a line start in state start (Normal or Block) and writes one
/// style per byte into styles. Openers are tried in order (' " /* // --) and only outside a
/// stretch; a quoted string ends at its closing mark or at the end of its line, "//" and "--"
/// at the end of the line, "/*" at the first "*/" after it. Keywords count only outside
/// stretches and only between separators or line ends. The line ends of a line that ends
/// inside "/*" get StyleComment, every other line end StyleDefault, so the style of the byte
/// before a line start tells the state there. Returns the state after the last byte.
ScanState styleSql(std::string_view text, ScanState start, char* styles);

/// The state after text, scanned from state from; the same rules as styleSql without styles,
/// fast enough for the stretch before a far jump. Resumable at any byte.
ScanState advanceSql(std::string_view text, ScanState from);

} // namespace views
