#include "views/SqlScanner.h"

#include "exec/TextRules.h"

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

// Bytes that change the state of a scan outside every stretch, with and without dollar quotes.
constexpr std::array<bool, 256> openerStarts(bool dollar)
{
    std::array<bool, 256> table {};
    table['\''] = table['"'] = table['/'] = table['-'] = true;
    table['$'] = dollar;
    return table;
}
constexpr std::array<bool, 256> kOpenerStarts = openerStarts(false);
constexpr std::array<bool, 256> kOpenerStartsWithDollar = openerStarts(true);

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

// Whether the "$" at text[i] may open a dollar quote, by what stands before it: the last bytes
// of the text, or of the context where the text has too few. afterDollar: a dollar quote
// closes right before it. The terminator there is asked last, as it may cost a cut.
bool dollarMayOpenAt(std::string_view text, std::size_t i, const ScanContext& context, bool afterDollar)
{
    if (!context.dollarQuotes)
        return false;
    const auto terminatorAllows = [&] { return !context.dollarQuotesAt || context.dollarQuotesAt(i); };
    if (afterDollar)
        return terminatorAllows();
    constexpr std::size_t kLookBack = 10;
    if (i >= kLookBack)
        return exec::dollarMayOpenAfter(text.substr(i - kLookBack, kLookBack)) && terminatorAllows();
    char buffer[kLookBack];
    const std::size_t fromContext = std::min(context.before.size(), kLookBack - i);
    if (fromContext > 0)
        std::memcpy(buffer, context.before.data() + context.before.size() - fromContext, fromContext);
    if (i > 0)
        std::memcpy(buffer + fromContext, text.data(), i);
    return exec::dollarMayOpenAfter({ buffer, fromContext + i }) && terminatorAllows();
}

// A byte of a dollar quote's tag, the first one not a digit.
bool isTagByte(char c, bool first)
{
    return c != '$' && exec::isWordByte(c) && !(first && c >= '0' && c <= '9');
}

// The longest beginning of delimiter that ends text, shorter than the delimiter. Its "$" bytes
// are its first and its last, so only a tail that begins with "$" can be one.
std::size_t partialDelimiterAtEnd(std::string_view text, const std::string& delimiter)
{
    for (std::size_t k = std::min(delimiter.size() - 1, text.size()); k > 0; --k) {
        if (text.substr(text.size() - k) == std::string_view(delimiter).substr(0, k))
            return k;
    }
    return 0;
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

ScanState styleSql(std::string_view text, ScanState state, char* styles, const ScanContext& context,
    std::vector<DollarOpening>* openings)
{
    // A styling run always starts at a line start, where no opener or closer is pending.
    const bool startsAfterDollar = state.mode == ScanMode::Normal && state.afterDollar;
    switch (state.mode) {
    case ScanMode::Block:
    case ScanMode::BlockStar:
        state = { ScanMode::Block };
        break;
    case ScanMode::DollarQuoted:
        state.matched = 0;
        break;
    default:
        state = { ScanMode::Normal };
        break;
    }

    const std::size_t n = text.size();
    std::size_t word = 0; // where the word being read began
    bool wordOk = true; // it began after a separator or at the line start
    // Where the last dollar quote closed: a "$" there may open the next one.
    std::size_t afterDollar = startsAfterDollar ? 0 : std::string_view::npos;
    auto endWord = [&](std::size_t end) {
        if (wordOk && end > word && isSqlKeyword(text.substr(word, end - word)))
            std::fill(styles + word, styles + end, StyleKeyword);
    };
    auto separatorAt = [&](std::size_t i) {
        styles[i] = StyleDefault;
        word = i + 1;
        wordOk = true;
    };
    // The body of a dollar quote from i: up to and with its closing delimiter, or to the end.
    auto dollarBody = [&](std::size_t i) {
        const std::size_t close = text.find(state.delimiter, i);
        const std::size_t end = close == std::string_view::npos ? n : close + state.delimiter.size();
        std::fill(styles + i, styles + end, StyleString);
        if (close != std::string_view::npos) {
            state = { ScanMode::Normal };
            afterDollar = end;
        }
        return end;
    };

    std::size_t i = 0;
    if (state.mode == ScanMode::DollarQuoted) {
        i = dollarBody(0);
        wordOk = false;
    }
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        const char next = i + 1 < n ? text[i + 1] : '\0';
        switch (state.mode) {
        case ScanMode::Normal:
            if (isHighlighterSeparator(c)) {
                endWord(i);
                separatorAt(i);
                ++i;
            } else if (c == '\'' || c == '"') {
                wordOk = false;
                styles[i++] = StyleString;
                state.mode = c == '\'' ? ScanMode::SingleQuoted : ScanMode::DoubleQuoted;
            } else if ((c == '/' && (next == '*' || next == '/')) || (c == '-' && next == '-')) {
                wordOk = false;
                styles[i] = styles[i + 1] = StyleComment;
                i += 2;
                state.mode = next == '*' ? ScanMode::Block : ScanMode::LineComment;
            } else if (std::size_t length = 0; c == '$' && dollarMayOpenAt(text, i, context, i == afterDollar)
                       && (length = exec::dollarDelimiterLength(text, i)) > 0) {
                // The word after the closing delimiter touches it: wordOk stays off.
                wordOk = false;
                state = { ScanMode::DollarQuoted, false, std::string(text.substr(i, length)) };
                std::fill(styles + i, styles + i + length, StyleString);
                if (openings)
                    openings->push_back({ i + length, state.delimiter });
                i = dollarBody(i + length);
            } else {
                styles[i++] = StyleDefault;
            }
            break;
        case ScanMode::SingleQuoted:
        case ScanMode::DoubleQuoted:
            if (isLineEnd(c)) {
                separatorAt(i);
                state.mode = ScanMode::Normal;
            } else {
                styles[i] = StyleString;
                if (c == (state.mode == ScanMode::SingleQuoted ? '\'' : '"'))
                    state.mode = ScanMode::Normal; // the word after it touches the quote: wordOk stays off
            }
            ++i;
            break;
        case ScanMode::LineComment:
            if (isLineEnd(c)) {
                separatorAt(i);
                state.mode = ScanMode::Normal;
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
                state.mode = ScanMode::Normal;
            } else {
                ++i;
            }
            break;
        }
    }
    if (state.mode == ScanMode::Normal) {
        endWord(n);
        state.afterDollar = afterDollar == n;
    }
    return state;
}

ScanState advanceSql(std::string_view text, ScanState state, const ScanContext& context)
{
    const char* const begin = text.data();
    const char* p = begin;
    const char* const end = p + text.size();
    const std::array<bool, 256>& stops = context.dollarQuotes ? kOpenerStartsWithDollar : kOpenerStarts;
    // Where the last dollar quote closed: a "$" there may open the next one.
    const char* afterDollar = state.mode == ScanMode::Normal && state.afterDollar ? begin : nullptr;
    state.afterDollar = false;
    while (p < end) {
        switch (state.mode) {
        case ScanMode::Normal:
            while (p < end && !stops[static_cast<unsigned char>(*p)])
                ++p;
            if (p == end)
                break;
            switch (*p++) {
            case '\'':
                state.mode = ScanMode::SingleQuoted;
                break;
            case '"':
                state.mode = ScanMode::DoubleQuoted;
                break;
            case '/':
                state.mode = ScanMode::Slash;
                break;
            case '$':
                if (dollarMayOpenAt(
                        text, static_cast<std::size_t>(p - 1 - begin), context, p - 1 == afterDollar)) {
                    state.mode = ScanMode::DollarOpening;
                    state.delimiter = "$";
                }
                break;
            default:
                state.mode = ScanMode::Dash;
                break;
            }
            break;
        case ScanMode::Slash:
            // Not an opener: the byte is looked at again outside any stretch.
            if (*p == '*') {
                state.mode = ScanMode::Block;
                ++p;
            } else if (*p == '/') {
                state.mode = ScanMode::LineComment;
                ++p;
            } else {
                state.mode = ScanMode::Normal;
            }
            break;
        case ScanMode::Dash:
            if (*p == '-') {
                state.mode = ScanMode::LineComment;
                ++p;
            } else {
                state.mode = ScanMode::Normal;
            }
            break;
        case ScanMode::SingleQuoted:
        case ScanMode::DoubleQuoted:
            p = findQuoteOrLineEnd(p, end, state.mode == ScanMode::SingleQuoted ? '\'' : '"');
            if (p == end)
                return state;
            ++p;
            state.mode = ScanMode::Normal;
            break;
        case ScanMode::LineComment:
            p = findLineEnd(p, end);
            if (p == end)
                return state;
            ++p;
            state.mode = ScanMode::Normal;
            break;
        case ScanMode::Block: {
            const void* star = std::memchr(p, '*', static_cast<std::size_t>(end - p));
            if (!star)
                return state;
            p = static_cast<const char*>(star) + 1;
            state.mode = ScanMode::BlockStar;
            break;
        }
        case ScanMode::BlockStar:
            if (*p == '/')
                state.mode = ScanMode::Normal;
            else if (*p != '*')
                state.mode = ScanMode::Block;
            ++p;
            break;
        case ScanMode::DollarOpening:
            // The tag so far; a byte that cannot go on with it makes the "$" plain text, and
            // the byte is looked at again outside any stretch.
            while (p < end && isTagByte(*p, state.delimiter.size() == 1)) {
                state.delimiter += *p;
                ++p;
            }
            if (p == end)
                return state;
            if (*p == '$') {
                state.delimiter += '$';
                state.mode = ScanMode::DollarQuoted;
                state.matched = 0;
                ++p;
            } else {
                state = { ScanMode::Normal };
            }
            break;
        case ScanMode::DollarQuoted: {
            const std::string& delimiter = state.delimiter;
            // A closing delimiter begun at the end of the text before.
            while (state.matched > 0 && p < end) {
                if (*p != delimiter[state.matched]) {
                    state.matched = 0; // the byte may begin the delimiter again
                    break;
                }
                ++p;
                if (++state.matched == delimiter.size())
                    break;
            }
            if (state.matched == delimiter.size()) {
                state = { ScanMode::Normal };
                afterDollar = p;
                break;
            }
            if (p == end)
                return state;
            const std::string_view rest(p, static_cast<std::size_t>(end - p));
            const std::size_t close = rest.find(delimiter);
            if (close == std::string_view::npos) {
                state.matched = partialDelimiterAtEnd(rest, delimiter);
                return state;
            }
            p += close + delimiter.size();
            state = { ScanMode::Normal };
            afterDollar = p;
            break;
        }
        }
    }
    if (state.mode == ScanMode::Normal)
        state.afterDollar = afterDollar == end;
    return state;
}

} // namespace views
