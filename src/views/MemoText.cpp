/*
 * Splits a text into lines, and long lines into pieces, for the text box, and undoes the splitting
 * when text leaves it. setText makes one paragraph per piece and sets kContinuation as the block
 * state of a piece that goes on with the line before it. joined reads those states back to decide
 * where a line feed belongs, and text() as well as copy and drag go through it. The states have to
 * be set after setPlainText, which makes the blocks anew.
 */
#include "views/MemoText.h"

#include <QMimeData>
#include <QTextBlock>
#include <vector>

namespace views {

namespace {

// Block state of a paragraph that continues the line of the one before it.
constexpr int kContinuation = 1;
// How far back from a piece's end a blank is looked for.
constexpr int kBlankReach = 256;

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Where the piece of `line` that starts at `start` ends.
qsizetype pieceEnd(QStringView line, qsizetype start)
{
    // The search walks back from the limit, so the last blank in reach wins, and that blank stays
    // with the piece it ends. In a line of 5000 characters with its only blank at index 4000 the
    // first piece is 0 to 4001 and the next one starts at 4001.
    const qsizetype limit = start + MemoText::kPieceChars;
    if (limit >= line.size())
        return line.size();
    for (qsizetype at = limit; at > limit - kBlankReach; --at)
        if (isBlank(line[at - 1]))
            return at;
    // No blank near: cut anywhere, but not inside a surrogate pair.
    return line[limit - 1].isHighSurrogate() ? limit - 1 : limit;
}

} // namespace

MemoText::MemoText(QWidget* parent)
    : QPlainTextEdit(parent)
{
}

void MemoText::setText(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    const QStringView shown = nul < 0 ? QStringView(text) : QStringView(text).left(nul);
    QString paragraphs;
    paragraphs.reserve(shown.size() + shown.size() / kPieceChars + 1);
    std::vector<bool> continues;
    qsizetype lineStart = 0;
    while (true) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < shown.size() && shown[lineEnd] != QLatin1Char('\r')
            && shown[lineEnd] != QLatin1Char('\n'))
            ++lineEnd;
        const QStringView line = shown.mid(lineStart, lineEnd - lineStart);
        qsizetype at = 0;
        // The body runs once even for an empty line, which so gets its empty paragraph; a text
        // that ends with a line end gets one more after it.
        do {
            const qsizetype end = pieceEnd(line, at);
            if (!continues.empty())
                paragraphs += QLatin1Char('\n');
            continues.push_back(at > 0);
            paragraphs += line.mid(at, end - at);
            at = end;
        } while (at < line.size());
        if (lineEnd == shown.size())
            break;
        lineStart = lineEnd
            + (shown[lineEnd] == QLatin1Char('\r') && lineEnd + 1 < shown.size()
                        && shown[lineEnd + 1] == QLatin1Char('\n')
                    ? 2
                    : 1);
    }
    setPlainText(paragraphs);
    QTextBlock block = document()->begin();
    for (std::size_t i = 0; i < continues.size() && block.isValid(); ++i, block = block.next())
        block.setUserState(continues[i] ? kContinuation : 0);
}

QString MemoText::text() const
{
    // The character count includes the separator after the last paragraph, which is no part of the
    // text.
    return joined(0, document()->characterCount() - 1);
}

QString MemoText::joined(int from, int to) const
{
    QString text;
    const QTextBlock first = document()->findBlock(from);
    for (QTextBlock block = first; block.isValid() && block.position() <= to; block = block.next()) {
        if (block != first && block.userState() != kContinuation)
            text += QLatin1Char('\n');
        // Both ends are clamped to the block, whose length counts its separator. For a block at
        // position 10 with 5 characters, from 12 and to 40 give start 2 and end 5.
        const int start = std::max(from, block.position()) - block.position();
        const int end = std::min(to, block.position() + block.length() - 1) - block.position();
        text += block.text().mid(start, end - start);
    }
    return text;
}

QMimeData* MemoText::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(joined(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

} // namespace views
