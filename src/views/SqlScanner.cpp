#include "views/SqlScanner.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace views {

namespace {

constexpr std::array<std::string_view, 14> kKeywords = {
    "create",
    "table",
    "index",
    "trigger",
    "drop",
    "select",
    "from",
    "where",
    "order",
    "by",
    "group",
    "update",
    "delete",
    "insert",
};

constexpr bool isLineEnd(unsigned char c)
{
    return c == '\r' || c == '\n';
}

// Bytes that change the state of a scan outside every stretch.
constexpr std::array<bool, 256> openerStarts = [] {
    std::array<bool, 256> table {};
    table['\''] = table['"'] = table['/'] = table['-'] = true;
    return table;
}();

const char* findQuoteOrLineEnd(const char* p, const char* end, char quote)
{
    while (p < end && *p != quote && !isLineEnd(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

const char* findLineEnd(const char* p, const char* end)
{
    while (p < end && !isLineEnd(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

} // namespace

bool isHighlighterSeparator(unsigned char c)
{
    return c <= 26 || c == ' ' || c == '(' || c == ')' || c == ',' || c == '.' || c == ';';
}

bool isSqlKeyword(std::string_view word)
{
    if (word.size() < 2 || word.size() > 7)
        return false;
    char lower[8];
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const std::string_view folded(lower, word.size());
    return std::find(kKeywords.begin(), kKeywords.end(), folded) != kKeywords.end();
}

ScanState styleSql(std::string_view text, ScanState state, char* styles)
{
    // A styling run always starts at a line start, where no opener or closer is pending.
    if (state == ScanState::BlockStar)
        state = ScanState::Block;
    else if (state != ScanState::Block)
        state = ScanState::Normal;

    const std::size_t n = text.size();
    std::size_t word = 0; // where the word being read began
    bool wordOk = true; // it began after a separator or at the line start
    auto endWord = [&](std::size_t end) {
        if (wordOk && end > word && isSqlKeyword(text.substr(word, end - word)))
            std::fill(styles + word, styles + end, StyleKeyword);
    };
    auto separatorAt = [&](std::size_t i) {
        styles[i] = StyleDefault;
        word = i + 1;
        wordOk = true;
    };

    std::size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        const char next = i + 1 < n ? text[i + 1] : '\0';
        switch (state) {
        case ScanState::Normal:
            if (isHighlighterSeparator(c)) {
                endWord(i);
                separatorAt(i);
                ++i;
            } else if (c == '\'' || c == '"') {
                wordOk = false;
                styles[i++] = StyleString;
                state = c == '\'' ? ScanState::SingleQuoted : ScanState::DoubleQuoted;
            } else if ((c == '/' && (next == '*' || next == '/')) || (c == '-' && next == '-')) {
                wordOk = false;
                styles[i] = styles[i + 1] = StyleComment;
                i += 2;
                state = next == '*' ? ScanState::Block : ScanState::LineComment;
            } else {
                styles[i++] = StyleDefault;
            }
            break;
        case ScanState::SingleQuoted:
        case ScanState::DoubleQuoted:
            if (isLineEnd(c)) {
                separatorAt(i);
                state = ScanState::Normal;
            } else {
                styles[i] = StyleString;
                if (c == (state == ScanState::SingleQuoted ? '\'' : '"'))
                    state = ScanState::Normal; // the word after it touches the quote: wordOk stays off
            }
            ++i;
            break;
        case ScanState::LineComment:
            if (isLineEnd(c)) {
                separatorAt(i);
                state = ScanState::Normal;
            } else {
                styles[i] = StyleComment;
            }
            ++i;
            break;
        default: // Block
            styles[i] = StyleComment;
            if (c == '*' && next == '/') {
                styles[i + 1] = StyleComment;
                i += 2;
                state = ScanState::Normal;
            } else {
                ++i;
            }
            break;
        }
    }
    if (state == ScanState::Normal)
        endWord(n);
    return state;
}

ScanState advanceSql(std::string_view text, ScanState state)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        switch (state) {
        case ScanState::Normal:
            while (p < end && !openerStarts[static_cast<unsigned char>(*p)])
                ++p;
            if (p == end)
                return state;
            switch (*p++) {
            case '\'':
                state = ScanState::SingleQuoted;
                break;
            case '"':
                state = ScanState::DoubleQuoted;
                break;
            case '/':
                state = ScanState::Slash;
                break;
            default:
                state = ScanState::Dash;
                break;
            }
            break;
        case ScanState::Slash:
            // Not an opener: the byte is looked at again outside any stretch.
            if (*p == '*') {
                state = ScanState::Block;
                ++p;
            } else if (*p == '/') {
                state = ScanState::LineComment;
                ++p;
            } else {
                state = ScanState::Normal;
            }
            break;
        case ScanState::Dash:
            if (*p == '-') {
                state = ScanState::LineComment;
                ++p;
            } else {
                state = ScanState::Normal;
            }
            break;
        case ScanState::SingleQuoted:
        case ScanState::DoubleQuoted:
            p = findQuoteOrLineEnd(p, end, state == ScanState::SingleQuoted ? '\'' : '"');
            if (p == end)
                return state;
            ++p;
            state = ScanState::Normal;
            break;
        case ScanState::LineComment:
            p = findLineEnd(p, end);
            if (p == end)
                return state;
            ++p;
            state = ScanState::Normal;
            break;
        case ScanState::Block: {
            const void* star = std::memchr(p, '*', static_cast<std::size_t>(end - p));
            if (!star)
                return state;
            p = static_cast<const char*>(star) + 1;
            state = ScanState::BlockStar;
            break;
        }
        case ScanState::BlockStar:
            if (*p == '/')
                state = ScanState::Normal;
            else if (*p != '*')
                state = ScanState::Block;
            ++p;
            break;
        }
    }
    return state;
}

} // namespace views
