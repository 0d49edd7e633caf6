#include "exec/StatementAtCaret.h"

#include "exec/TScriptPars.h"
#include "exec/TextRules.h"

namespace exec {

namespace {

// Where a statement that ends at `end` hands the text over to the next one, which begins at
// `next`: past the blanks, one run of other bytes (its terminator) and the blanks after it.
std::size_t handOver(std::string_view text, std::size_t end, std::size_t next)
{
    std::size_t i = end;
    while (i < next && isTrimmed(text[i]))
        ++i;
    while (i < next && !isTrimmed(text[i]))
        ++i;
    while (i < next && isTrimmed(text[i]))
        ++i;
    return i;
}

// A line of the text: from its first byte to its line end (CR LF, CR or LF) or the text's end.
struct Line {
    std::size_t start = 0;
    std::size_t end = 0;
};

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

Line lineAt(std::string_view text, std::size_t pos)
{
    std::size_t start = pos;
    while (start > 0 && !isLineEnd(text[start - 1]))
        --start;
    std::size_t end = pos;
    while (end < text.size() && !isLineEnd(text[end]))
        ++end;
    return { start, end };
}

std::optional<Line> nextLine(std::string_view text, const Line& line)
{
    if (line.end >= text.size())
        return std::nullopt;
    const bool crLf = text[line.end] == '\r' && line.end + 1 < text.size() && text[line.end + 1] == '\n';
    return lineAt(text, line.end + (crLf ? 2 : 1));
}

std::optional<Line> previousLine(std::string_view text, const Line& line)
{
    if (line.start == 0)
        return std::nullopt;
    std::size_t end = line.start - 1;
    if (text[end] == '\n' && end > 0 && text[end - 1] == '\r')
        --end;
    return lineAt(text, end);
}

bool isBlank(std::string_view text, const Line& line)
{
    return trim(text.substr(line.start, line.end - line.start)).empty();
}

} // namespace

std::optional<CaretStatement> statementAtCaret(TScriptPars& splitter, std::string_view text, std::size_t caret)
{
    splitter.SetScriptText(std::string(text));
    std::optional<ParseError> failure;
    try {
        splitter.Parse();
    } catch (const ParseError& error) {
        failure = error;
    }
    const std::size_t count = splitter.Count();
    // Where statement i hands over to the next; the last one owns the rest of a text that was
    // cut to its end. Comments the splitter blanked count as blanks, as they do for it.
    const std::string_view parsed = splitter.ScriptText();
    const auto boundary = [&](std::size_t i) {
        const StatementList::Span span = splitter.StatementSpan(i);
        const bool last = i + 1 == count;
        if (last && !failure)
            return parsed.size() + 1;
        return handOver(
            parsed, span.offset + span.length, last ? parsed.size() : splitter.StatementSpan(i + 1).offset);
    };
    // The first statement whose boundary lies past the caret; the boundaries only grow.
    std::size_t low = 0;
    std::size_t high = count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (caret < boundary(middle))
            high = middle;
        else
            low = middle + 1;
    }
    if (low == count) {
        if (failure)
            throw *failure;
        return std::nullopt;
    }
    const StatementList::Span span = splitter.StatementSpan(low);
    return CaretStatement { span.offset, span.length, splitter.GetStatement(low) };
}

std::optional<CaretStatement> blockAtCaret(std::string_view text, std::size_t caret)
{
    Line line = lineAt(text, std::min(caret, text.size()));
    if (isBlank(text, line)) {
        std::optional<Line> found;
        for (std::optional<Line> up = previousLine(text, line); up && !found; up = previousLine(text, *up))
            if (!isBlank(text, *up))
                found = up;
        for (std::optional<Line> down = nextLine(text, line); down && !found; down = nextLine(text, *down))
            if (!isBlank(text, *down))
                found = down;
        if (!found)
            return std::nullopt;
        line = *found;
    }
    Line first = line;
    for (std::optional<Line> up = previousLine(text, first); up && !isBlank(text, *up); up = previousLine(text, *up))
        first = *up;
    Line last = line;
    for (std::optional<Line> down = nextLine(text, last); down && !isBlank(text, *down); down = nextLine(text, *down))
        last = *down;
    const std::size_t length = last.end - first.start;
    return CaretStatement { first.start, length, std::string(text.substr(first.start, length)) };
}

} // namespace exec
