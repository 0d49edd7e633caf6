/*
 * The mark is a translucent indicator box drawn under the text. It stays after mark() until fade()
 * starts the single-shot timer, whose timeout calls clear().
 */
#include "views/SentMark.h"

#include "views/EditorIndicators.h"
#include "views/SqlEditor.h"

namespace views {

namespace {

using Sci = QsciScintillaBase;

} // namespace

SentMark::SentMark(SqlEditor& editor)
    : QObject(&editor)
    , editor_(editor)
{
    editor_.SendScintilla(Sci::SCI_INDICSETSTYLE, kSentIndicator, Sci::INDIC_FULLBOX);
    editor_.SendScintilla(Sci::SCI_INDICSETFORE, kSentIndicator, QColor(255, 200, 0));
    editor_.SendScintilla(Sci::SCI_INDICSETALPHA, kSentIndicator, 70);
    editor_.SendScintilla(Sci::SCI_INDICSETUNDER, kSentIndicator, 1);
    timer_.setSingleShot(true);
    timer_.setInterval(kShownMs);
    connect(&timer_, &QTimer::timeout, this, &SentMark::clear);
}

void SentMark::mark(long start, long end)
{
    // This also stops a countdown left from an earlier mark, which would remove the new one too
    // soon.
    clear();
    editor_.SendScintilla(Sci::SCI_SETINDICATORCURRENT, kSentIndicator);
    editor_.SendScintilla(Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start), end - start);
}

void SentMark::fade()
{
    timer_.start();
}

void SentMark::clear()
{
    timer_.stop();
    // The range messages act on the control's current indicator, so it is selected before each
    // use.
    editor_.SendScintilla(Sci::SCI_SETINDICATORCURRENT, kSentIndicator);
    editor_.SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL, editor_.SendScintilla(Sci::SCI_GETLENGTH));
}

} // namespace views
