/*
 * Underlines the failed statements of a script run with an indicator and puts the caret at the
 * first fault. A run starts with clear(); the faults then arrive as offsets of the CR LF joined
 * text, and places_ turns them into editor positions. That mapping holds as long as the editor's
 * text does not change between the calls.
 */
#include "views/FaultMarks.h"

#include "views/EditorIndicators.h"

#include <QColor>
#include <Qsci/qsciscintillabase.h>
#include <string_view>

namespace views {

namespace {

using Sci = QsciScintillaBase;

const QColor kFaultColour(0xD0, 0x00, 0x00);

} // namespace

FaultMarks::FaultMarks(QsciScintillaBase& editor)
    : editor_(editor)
{
    editor_.SendScintilla(Sci::SCI_INDICSETSTYLE, kFailedIndicator, Sci::INDIC_SQUIGGLE);
    editor_.SendScintilla(Sci::SCI_INDICSETFORE, kFailedIndicator, kFaultColour);
}

long FaultMarks::send(unsigned int message, unsigned long wParam, long lParam) const
{
    return editor_.SendScintilla(message, wParam, lParam);
}

void FaultMarks::clear()
{
    textAboutToChange();
    caretMoved_ = false;
    places_ = {};
}

void FaultMarks::textAboutToChange()
{
    // With nothing underlined this returns at once, so calling it before an edit costs no pass
    // over the text.
    if (!marked_)
        return;
    marked_ = false;
    send(Sci::SCI_SETINDICATORCURRENT, kFailedIndicator);
    send(Sci::SCI_INDICATORCLEARRANGE, 0, send(Sci::SCI_GETLENGTH));
}

// Lone line ends make the two texts drift apart: for the editor text "a\nb" the run's text is
// "a\r\nb", and its offset 3, the "b", gives position 2.
long FaultMarks::editorPosition(std::size_t joined)
{
    // Read where the text lies; after the first look the gap is at its end, so this is cheap.
    const long length = send(Sci::SCI_GETLENGTH);
    const auto* text = reinterpret_cast<const char*>(send(Sci::SCI_GETCHARACTERPOINTER));
    return static_cast<long>(places_.editorOffset({ text, static_cast<std::size_t>(length) }, joined));
}

void FaultMarks::statementFailed(std::size_t offset, std::size_t length)
{
    const long from = editorPosition(offset);
    // The end is never taken before the start; an empty range draws no underline, but the caret
    // below may still go to it.
    const long to = std::max(from, editorPosition(offset + length));
    if (to > from) {
        send(Sci::SCI_SETINDICATORCURRENT, kFailedIndicator);
        send(Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(from), to - from);
        marked_ = true;
    }
    if (!caretMoved_) {
        caretMoved_ = true;
        send(Sci::SCI_GOTOPOS, static_cast<unsigned long>(from));
    }
}

void FaultMarks::unclosedAt(std::size_t offset)
{
    // Counts as the first fault, so a statementFailed() later in the same run leaves the caret
    // here.
    caretMoved_ = true;
    send(Sci::SCI_GOTOPOS, static_cast<unsigned long>(editorPosition(offset)));
}

// Steps through the text from one change of the indicator to the next and keeps the stretches
// where it is set. Failed statements that touch come out as one range.
std::vector<std::pair<long, long>> FaultMarks::ranges() const
{
    std::vector<std::pair<long, long>> out;
    const long length = send(Sci::SCI_GETLENGTH);
    for (long pos = 0; pos < length;) {
        const long end = send(Sci::SCI_INDICATOREND, kFailedIndicator, pos);
        if (send(Sci::SCI_INDICATORVALUEAT, kFailedIndicator, pos) != 0)
            out.emplace_back(pos, end);
        // An end that does not lie past pos would keep the loop at the same place forever.
        if (end <= pos)
            break;
        pos = end;
    }
    return out;
}

} // namespace views
