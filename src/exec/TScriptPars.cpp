#include "exec/TScriptPars.h"

#include <array>
#include <cstring>
#include <stdexcept>

namespace exec {

namespace {

const char* const kUnclosedString = "Unclosed string";
const char* const kUnclosedComments = "Unclosed comments";
const char* const kTerminatorEmpty = "Terminator is empty";

using ByteSet = std::array<bool, 256>;

constexpr ByteSet byteSet(std::string_view members)
{
    ByteSet set {};
    for (char c : members)
        set[static_cast<unsigned char>(c)] = true;
    return set;
}

// What ends a quoted string, a line comment, and what a block comment must look at.
constexpr ByteSet kDoubleQuoteStops = byteSet(std::string_view("\"\0\n\r", 4));
constexpr ByteSet kSingleQuoteStops = byteSet(std::string_view("'\0\n\r", 4));
constexpr ByteSet kLineEnd = byteSet(std::string_view("\0\n\r", 3));
constexpr ByteSet kBlockCommentStops = byteSet(std::string_view("*\0", 2));

// Outside strings and comments only these bytes can change anything: the ones that open a
// string or a comment, and the first byte of the terminator.
ByteSet mainStops(const std::string& terminator)
{
    ByteSet set = byteSet("\"'-/");
    set[static_cast<unsigned char>(terminator[0])] = true;
    return set;
}

bool isBlank(char c)
{
    return c == 0 || c == 9 || c == 10 || c == 13 || c == 32;
}

// Trimming removes every byte from 0 to 32, more than the five blanks.
bool isTrimmed(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view trimLeft(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && isTrimmed(s[i]))
        ++i;
    return s.substr(i);
}

std::string_view trim(std::string_view s)
{
    s = trimLeft(s);
    std::size_t n = s.size();
    while (n > 0 && isTrimmed(s[n - 1]))
        --n;
    return s.substr(0, n);
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// "SET TERM" in any letter case, then one character that is skipped, then at least one more.
bool isSetTerm(std::string_view statement)
{
    static constexpr std::string_view keyword = "SET TERM";
    if (statement.size() <= keyword.size() + 1)
        return false;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        if (upper(statement[i]) != keyword[i])
            return false;
    }
    return true;
}

} // namespace

void TScriptPars::NextChar()
{
    if (Position <= ScriptText.size()) {
        ++Position;
        Current = CharAt(Position);
    } else {
        Current = '\0';
    }
}

void TScriptPars::Advance(std::size_t k)
{
    Position = std::min(Position + k, ScriptText.size() + 1);
    Current = CharAt(Position);
}

void TScriptPars::SkipTo(const bool* stops)
{
    const char* text = ScriptText.data();
    const std::size_t length = ScriptText.size();
    std::size_t i = Position - 1; // 0-based index of Current
    while (i < length && !stops[static_cast<unsigned char>(text[i])])
        ++i;
    Position = i + 1;
    Current = i < length ? text[i] : '\0';
}

void TScriptPars::SkipString()
{
    const char quote = Current;
    NextChar();
    SkipTo(quote == '"' ? kDoubleQuoteStops.data() : kSingleQuoteStops.data());
    if (Current != quote)
        throw ParseError(kUnclosedString);
}

void TScriptPars::SkipLineComment()
{
    Advance(2);
    const std::size_t first = Position - 2;
    SkipTo(kLineEnd.data());
    if (RemoveComments)
        std::memset(ScriptText.data() + first - 1, ' ', Position - first);
}

void TScriptPars::SkipBlockComment()
{
    Advance(2);
    const std::size_t first = Position - 2;
    for (;;) {
        SkipTo(kBlockCommentStops.data());
        if (Current == '\0')
            throw ParseError(kUnclosedComments);
        if (PeekChar(1) == '/')
            break;
        NextChar();
    }
    if (RemoveComments)
        std::memset(ScriptText.data() + first - 1, ' ', Position + 2 - first);
    NextChar();
    // The closing slash must never begin a terminator (a "/" terminator right after "*/").
    Current = ' ';
}

bool TScriptPars::TerminatorMatches() const
{
    const std::size_t n = Terminator.size();
    if (Current != Terminator[0])
        return false;
    if (Position + n - 1 <= ScriptText.size()) {
        if (std::memcmp(ScriptText.data() + Position, Terminator.data() + 1, n - 1) != 0)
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
        if (s.starts_with("/*")) {
            const std::size_t end = s.find("*/", 2);
            if (end == std::string_view::npos)
                break;
            s.remove_prefix(end + 2);
        } else if (s.starts_with("--") || s.starts_with("//")) {
            // The comment ends at its line break, whatever the line ends are: deleting through
            // a later carriage return would cut real code after an LF-ended comment.
            const std::size_t end = s.find_first_of("\r\n");
            if (end == std::string_view::npos)
                break;
            s.remove_prefix(end + 1);
        } else {
            break;
        }
    }
    return s;
}

void TScriptPars::Parse()
{
    Statements.clear();
    if (Terminator.empty())
        throw ParseError(kTerminatorEmpty);
    if (ScriptText.empty())
        return;
    // Statements are disjoint pieces of the text, so this is all the room they can need.
    Statements.reserve(ScriptText.size());

    const std::size_t length = ScriptText.size();
    ByteSet stops = mainStops(Terminator);
    Position = 0;
    StatementStart = 1;
    NextChar();
    while (Position <= length) {
        // Every other byte would only be stepped over.
        if (!stops[static_cast<unsigned char>(Current)]) {
            SkipTo(stops.data());
            if (Position > length)
                break;
        }

        switch (Current) {
        case '"':
        case '\'':
            SkipString();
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

        if (TerminatorMatches()) {
            const std::size_t n = Terminator.size();
            const std::string_view statement = StripLeadingComments(
                std::string_view(ScriptText).substr(StatementStart - 1, Position - StatementStart));
            if (isSetTerm(statement)) {
                std::string next(statement.substr(9));
                StatementStart = Position + n;
                Advance(n - 1);
                Terminator = std::move(next);
                stops = mainStops(Terminator);
            } else {
                Statements.append(statement);
                StatementStart = Position + n;
                Advance(n - 1);
                if (SpacesRequired)
                    NextChar();
            }
        }
        NextChar();
    }

    if (StatementStart <= length) {
        const std::string_view rest = trim(std::string_view(ScriptText).substr(StatementStart - 1));
        if (!rest.empty())
            Statements.append(rest);
    }
}

std::string TScriptPars::GetStatement(std::size_t index) const
{
    if (index >= Statements.size())
        throw std::out_of_range("statement index out of range");
    return std::string(Statements[index]);
}

} // namespace exec
