#include "exec/TScriptPars.h"

#include "exec/TextRules.h"

#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUARVEL_SSE2 1
#else
#define QUARVEL_SSE2 0
#endif

namespace exec {

namespace {

const char* const kUnclosedString = "Unclosed string";
const char* const kUnclosedComments = "Unclosed comments";
const char* const kTerminatorEmpty = "Terminator is empty";

// A set of at most six byte values that a scan stops at: a table for single bytes and, where
// SSE2 is there, a compare of sixteen bytes at a time, so that runs of ordinary text are passed
// at memory speed instead of with a branch per byte.
struct StopSet {
    std::array<bool, 256> table {};
    alignas(16) std::array<std::array<char, 16>, 6> bytes {}; // each byte sixteen times
};

constexpr StopSet stopSet(std::string_view members)
{
    StopSet set;
    for (std::size_t i = 0; i < set.bytes.size(); ++i)
        set.bytes[i].fill(members[i < members.size() ? i : 0]);
    for (char c : members)
        set.table[static_cast<unsigned char>(c)] = true;
    return set;
}

// The first 0-based index from `from` on whose byte is in the set, or the text's length.
std::size_t findStop(const std::string& text, std::size_t from, const StopSet& set)
{
    const char* data = text.data();
    const std::size_t length = text.size();
    std::size_t i = from;
    // Stops are often close together (";\r\n;"): look at a few bytes before going wide.
    for (const std::size_t near = std::min(length, i + 4); i < near; ++i) {
        if (set.table[static_cast<unsigned char>(data[i])])
            return i;
    }
#if QUARVEL_SSE2
    const auto wide = [&set](std::size_t k) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(set.bytes[k].data()));
    };
    const __m128i b0 = wide(0), b1 = wide(1), b2 = wide(2), b3 = wide(3), b4 = wide(4), b5 = wide(5);
    for (; i + 16 <= length; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i hit
            = _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, b0), _mm_cmpeq_epi8(v, b1)),
                               _mm_or_si128(_mm_cmpeq_epi8(v, b2), _mm_cmpeq_epi8(v, b3))),
                _mm_or_si128(_mm_cmpeq_epi8(v, b4), _mm_cmpeq_epi8(v, b5)));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0)
            return i + static_cast<std::size_t>(std::countr_zero(mask));
    }
#endif
    while (i < length && !set.table[static_cast<unsigned char>(data[i])])
        ++i;
    return i;
}

// What ends a quoted string, a line comment, and what a block comment must look at.
constexpr StopSet kDoubleQuoteStops = stopSet(std::string_view("\"\0\n\r", 4));
constexpr StopSet kSingleQuoteStops = stopSet(std::string_view("'\0\n\r", 4));
constexpr StopSet kLineEnd = stopSet(std::string_view("\0\n\r", 3));
constexpr StopSet kBlockCommentStops = stopSet(std::string_view("*\0", 2));

// Outside strings and comments only these bytes can change anything: the ones that open a
// string, a dollar quote or a comment, and the first byte of the terminator.
StopSet mainStops(const std::string& terminator)
{
    return stopSet(std::string { '"', '\'', '-', '/', '$', terminator[0] });
}

// Dollar quotes are off while the terminator begins with "$": a script written for a "$$"
// terminator is cut at it as before.
bool dollarQuotesFor(const std::string& terminator)
{
    return terminator[0] != '$';
}

bool isBlank(char c)
{
    return c == 0 || c == 9 || c == 10 || c == 13 || c == 32;
}

// "SET TERM" in any letter case, then one character that is skipped, then at least one more.
bool isSetTerm(std::string_view statement)
{
    static constexpr std::string_view keyword = "SET TERM";
    return statement.size() > keyword.size() + 1 && equalsUpper(statement.substr(0, keyword.size()), keyword);
}

} // namespace

void TScriptPars::NextChar()
{
    if (Position <= text_.size()) {
        ++Position;
        Current = CharAt(Position);
    } else {
        Current = '\0';
    }
}

void TScriptPars::Advance(std::size_t k)
{
    Position = std::min(Position + k, text_.size() + 1);
    Current = CharAt(Position);
}

void TScriptPars::MoveTo(std::size_t index)
{
    Position = index + 1;
    Current = CharAt(Position);
}

void TScriptPars::SkipString()
{
    const char quote = Current;
    const std::size_t first = Position - 1;
    NextChar();
    MoveTo(findStop(text_, Position - 1, quote == '"' ? kDoubleQuoteStops : kSingleQuoteStops));
    if (Current != quote)
        throw ParseError(kUnclosedString, first);
}

void TScriptPars::SkipDollarQuote()
{
    // Not inside a word or a number ("a$$b", "1$$") nor as the new terminator of "SET TERM $$",
    // except where the text just before is a dollar quote's closing "$" or the end of the
    // statement before. Only the statement's own text counts as what stands before.
    const std::size_t at = Position - 1;
    const std::size_t back = std::min<std::size_t>(at - (StatementStart - 1), 10);
    if (Position != StatementStart && at != afterDollar_
        && !dollarMayOpenAfter(std::string_view(text_).substr(at - back, back)))
        return;
    bool endsInTag = false;
    const std::size_t n = dollarDelimiterLength(text_, at, &endsInTag);
    if (n == 0) {
        // A part of a longer text that ends in the tag may end inside a delimiter: the rest
        // decides.
        if (TextGoesOn && endsInTag) {
            MoveTo(text_.size());
            throw ParseError(kUnclosedString, at);
        }
        return;
    }
    const std::string_view text(text_);
    const std::size_t close = text.find(text.substr(at, n), at + n);
    if (close == std::string_view::npos) {
        MoveTo(text.size()); // the end of the text was reached inside the quote
        throw ParseError(kUnclosedString, at);
    }
    // The closing "$" stays current, as the closing quote of a string does.
    MoveTo(close + n - 1);
    afterDollar_ = close + n;
}

void TScriptPars::SkipLineComment()
{
    Advance(2);
    const std::size_t first = Position - 2;
    MoveTo(findStop(text_, Position - 1, kLineEnd));
    if (RemoveComments)
        std::memset(text_.data() + first - 1, ' ', Position - first);
}

void TScriptPars::SkipBlockComment()
{
    Advance(2);
    const std::size_t first = Position - 2;
    for (;;) {
        MoveTo(findStop(text_, Position - 1, kBlockCommentStops));
        if (Current == '\0')
            throw ParseError(kUnclosedComments, first - 1);
        if (PeekChar(1) == '/')
            break;
        NextChar();
    }
    if (RemoveComments)
        std::memset(text_.data() + first - 1, ' ', Position + 2 - first);
    NextChar();
    // The closing slash must never begin a terminator (a "/" terminator right after "*/").
    Current = ' ';
}

bool TScriptPars::TerminatorMatches() const
{
    const std::size_t n = Terminator.size();
    if (Current != Terminator[0])
        return false;
    if (n == 1) {
        // the common one-character terminator: nothing more to compare
    } else if (Position + n - 1 <= text_.size()) {
        if (std::memcmp(text_.data() + Position, Terminator.data() + 1, n - 1) != 0)
            return false;
    } else {
        for (std::size_t i = 1; i < n; ++i) {
            if (PeekChar(i) != Terminator[i])
                return false;
        }
    }
    // Read from the text as blanked so far: with RemoveComments a comment right before the
    // terminator is blank, without it the comment's last character is not.
    return !SpacesRequired || (isBlank(CharAt(Position - 1)) && isBlank(CharAt(Position + n)));
}

std::string_view TScriptPars::StripLeadingComments(std::string_view statement)
{
    std::string_view s = trim(statement);
    for (;;) {
        s = trimLeft(s);
        std::size_t end = std::string_view::npos; // where the leading comment ends, if it does
        if (s.starts_with("/*")) {
            for (std::size_t i = 2; i + 1 < s.size(); ++i) {
                if (s[i] == '*' && s[i + 1] == '/') {
                    end = i + 2;
                    break;
                }
            }
        } else if (s.starts_with("--") || s.starts_with("//")) {
            // The comment ends at its line break, whatever the line ends are: deleting through
            // a later carriage return would cut real code after an LF-ended comment.
            for (std::size_t i = 2; i < s.size(); ++i) {
                if (s[i] == '\r' || s[i] == '\n') {
                    end = i + 1;
                    break;
                }
            }
        }
        if (end == std::string_view::npos)
            return s;
        s.remove_prefix(end);
    }
}

void TScriptPars::SetScriptText(std::string text)
{
    if (!Statements.empty() && !statementsInParsedText_) {
        parsedText_ = std::move(text_);
        statementsInParsedText_ = true;
    }
    text_ = std::move(text);
}

std::string TScriptPars::TakeScriptText()
{
    Statements.clear();
    std::string().swap(parsedText_);
    statementsInParsedText_ = false;
    return std::exchange(text_, std::string());
}

void TScriptPars::AddStatement(std::string_view statement)
{
    Statements.append(static_cast<std::size_t>(statement.data() - text_.data()), statement.size());
}

void TScriptPars::Parse()
{
    Statements.clear();
    std::string().swap(parsedText_);
    statementsInParsedText_ = false;
    resumeAt_ = 0;
    changes_.clear();
    if (Terminator.empty())
        throw ParseError(kTerminatorEmpty);
    if (text_.empty())
        return;

    const std::size_t length = text_.size();
    StopSet stops = mainStops(Terminator);
    bool dollarQuotes = dollarQuotesFor(Terminator);
    afterDollar_ = std::string::npos;
    // NextChar, then on over every byte that would only be stepped over.
    const auto nextStop = [&] { MoveTo(findStop(text_, std::min(Position, length), stops)); };
    // The statements up to the end of the text, or of the part of it that can be cut.
    const auto cut = [&] {
        Position = 0;
        StatementStart = 1;
        nextStop();
        while (Position <= length) {
            // In a part of a longer text a terminator may begin in the last bytes and go on in
            // the next part: the part stops before it, where the whole text's parse may not see
            // a string or comment at all.
            if (TextGoesOn && Current == Terminator[0] && Position + Terminator.size() > length + 1
                && Terminator.compare(0, length + 1 - Position, text_, Position - 1) == 0)
                return;
            switch (Current) {
            case '"':
            case '\'':
                SkipString();
                break;
            case '$':
                if (dollarQuotes)
                    SkipDollarQuote();
                break;
            case '-':
                if (PeekChar(1) == '-')
                    SkipLineComment();
                break;
            case '/':
                if (PeekChar(1) == '/')
                    SkipLineComment();
                else if (PeekChar(1) == '*')
                    SkipBlockComment();
                break;
            default:
                break;
            }

            if (Current == Terminator[0]
                && ((Terminator.size() == 1 && !SpacesRequired) || TerminatorMatches())) {
                const std::size_t n = Terminator.size();
                // In a part of a longer text the byte after the terminator must be there too:
                // with SpacesRequired it decides the match.
                if (TextGoesOn && Position + n > length)
                    return;
                const std::string_view statement = StripLeadingComments(
                    std::string_view(text_).substr(StatementStart - 1, Position - StatementStart));
                if (isSetTerm(statement)) {
                    std::string next(statement.substr(9));
                    StatementStart = Position + n;
                    Advance(n - 1);
                    Terminator = std::move(next);
                    changes_.push_back({ StatementStart - 1, Terminator });
                    stops = mainStops(Terminator);
                    dollarQuotes = dollarQuotesFor(Terminator);
                } else {
                    AddStatement(statement);
                    StatementStart = Position + n;
                    Advance(n - 1);
                    if (SpacesRequired)
                        NextChar();
                }
                resumeAt_ = Position; // the next byte to look at
            }
            nextStop();
        }
    };
    try {
        cut();
    } catch (const ParseError&) {
        // A string, dollar quote or comment that runs past the end of a part goes on in the
        // next part.
        if (TextGoesOn && Position > length)
            return;
        throw;
    }
    if (TextGoesOn)
        return;
    resumeAt_ = length;

    if (StatementStart <= length) {
        const std::string_view rest = trim(std::string_view(text_).substr(StatementStart - 1));
        if (!rest.empty())
            AddStatement(rest);
    }
}

StatementList::Span TScriptPars::StatementSpan(std::size_t index) const
{
    if (index >= Statements.size())
        throw std::out_of_range("statement index out of range");
    return Statements[index];
}

std::string TScriptPars::GetStatement(std::size_t index) const
{
    if (index >= Statements.size())
        throw std::out_of_range("statement index out of range");
    const StatementList::Span span = Statements[index];
    return (statementsInParsedText_ ? parsedText_ : text_).substr(span.offset, span.length);
}

} // namespace exec
