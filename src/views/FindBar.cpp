/*
 * Builds the find and replace strip and runs its searches directly over the editor's bytes, so
 * positions and lengths here are byte counts, not characters. Typing, the buttons and the keys
 * lead to find(), which picks a starting place from the editor's selection, tries searchOnce(),
 * goes round the end of the text if needed, and lets show() select and box the match. The
 * selection is thus the memory between searches: the next search starts from it, and replace()
 * acts on it only if it is itself a match.
 */
#include "views/FindBar.h"

#include "views/EditorIndicators.h"
#include "views/SqlEditor.h"
#include "views/TextSearch.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <vector>

namespace views {

namespace {

using Sci = QsciScintillaBase;

// A selection longer than this is not offered as the text to find.
constexpr long kLongestOffered = 256;

template <class Widget> Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QToolButton* textButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = named(new QToolButton(parent), name);
    button->setText(text);
    button->setAutoRaise(true);
    // Reached with Tab but not focused by a click, so clicking a button leaves the focus in the
    // field or the editor.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

FindBar::FindBar(SqlEditor& editor, QWidget* parent)
    : QWidget(parent)
    , editor_(editor)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(4);
    row->addWidget(new QLabel(QStringLiteral("Find:"), this));
    e_find = named(new QLineEdit(this), "e_find");
    e_find->setClearButtonEnabled(true);
    row->addWidget(e_find, 2);
    sb_findprev = textButton(this, "sb_findprev", QStringLiteral("Previous"));
    sb_findnext = textButton(this, "sb_findnext", QStringLiteral("Next"));
    ch_matchcase = named(new QCheckBox(QStringLiteral("Match case"), this), "ch_matchcase");
    row->addWidget(sb_findprev);
    row->addWidget(sb_findnext);
    row->addWidget(ch_matchcase);
    l_replace = named(new QLabel(QStringLiteral("Replace with:"), this), "l_replace");
    e_replace = named(new QLineEdit(this), "e_replace");
    sb_replace = textButton(this, "sb_replace", QStringLiteral("Replace"));
    sb_replaceall = textButton(this, "sb_replaceall", QStringLiteral("Replace all"));
    row->addWidget(l_replace);
    row->addWidget(e_replace, 2);
    row->addWidget(sb_replace);
    row->addWidget(sb_replaceall);
    l_findstate = named(new QLabel(this), "l_findstate");
    row->addWidget(l_findstate, 1);
    sb_findclose = textButton(this, "sb_findclose", QStringLiteral("Close"));
    row->addWidget(sb_findclose);

    // A box over the found text, under the letters, in the selection's colour.
    editor_.SendScintilla(Sci::SCI_INDICSETSTYLE, kFoundIndicator, Sci::INDIC_STRAIGHTBOX);
    editor_.SendScintilla(Sci::SCI_INDICSETFORE, kFoundIndicator, palette().color(QPalette::Highlight));
    editor_.SendScintilla(Sci::SCI_INDICSETALPHA, kFoundIndicator, 90);
    editor_.SendScintilla(Sci::SCI_INDICSETUNDER, kFoundIndicator, 1);

    // Edits search from the selection's start, so a growing text can stay on its match: with "se"
    // found at 10 to 12, typing "l" looks from 10 again and finds "sel" there, where a search from
    // 12 would skip it.
    connect(e_find, &QLineEdit::textEdited, this, [this] { find(true, true); });
    connect(ch_matchcase, &QCheckBox::toggled, this, [this] { find(true, true); });
    connect(sb_findnext, &QToolButton::clicked, this, &FindBar::findNext);
    connect(sb_findprev, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(sb_replace, &QToolButton::clicked, this, &FindBar::replace);
    connect(sb_replaceall, &QToolButton::clicked, this, &FindBar::replaceAll);
    connect(sb_findclose, &QToolButton::clicked, this, &FindBar::closeBar);
    hide();
}

void FindBar::showFind()
{
    open(false);
}

void FindBar::showReplace()
{
    open(true);
}

// Takes a short selection within one line as the text to find; otherwise the field keeps what it
// had. setText() does not emit textEdited, so opening the strip starts no search.
void FindBar::open(bool withReplace)
{
    const long start = editor_.SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long end = editor_.SendScintilla(Sci::SCI_GETSELECTIONEND);
    if (end > start && end - start <= kLongestOffered) {
        // The pointer leads into the editor's own buffer and is good until the text changes, so
        // the bytes are copied into the field straight away.
        const auto* bytes = reinterpret_cast<const char*>(
            editor_.SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
        const std::string_view selected(bytes, static_cast<std::size_t>(end - start));
        if (selected.find_first_of("\r\n") == std::string_view::npos)
            e_find->setText(QString::fromUtf8(selected.data(), static_cast<qsizetype>(selected.size())));
    }
    for (QWidget* part : std::initializer_list<QWidget*> { l_replace, e_replace, sb_replace, sb_replaceall })
        part->setVisible(withReplace);
    l_findstate->clear();
    setVisible(true);
    e_find->setFocus(Qt::ShortcutFocusReason);
    e_find->selectAll();
}

void FindBar::closeBar()
{
    hide();
    clearFound();
    l_findstate->clear();
    editor_.setFocus(Qt::OtherFocusReason);
}

void FindBar::findNext()
{
    find(true, false);
}

void FindBar::findPrevious()
{
    find(false, false);
}

std::string FindBar::needle() const
{
    return e_find->text().toStdString();
}

// One search in one direction without going round; find() adds that. The view over the editor's
// buffer must not outlive this call, which is why plain positions are returned.
std::optional<FindBar::Match> FindBar::searchOnce(long from, bool forward) const
{
    const long length = editor_.SendScintilla(Sci::SCI_GETLENGTH);
    const auto* text = reinterpret_cast<const char*>(editor_.SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
    const std::string_view all(text, static_cast<std::size_t>(length));
    const TextSearch search(needle(), ch_matchcase->isChecked());
    const auto match = forward ? search.forward(all, static_cast<std::size_t>(from))
                               : search.backward(all, static_cast<std::size_t>(from));
    if (!match)
        return std::nullopt;
    const auto start = static_cast<long>(match->pos);
    return Match { start, start + static_cast<long>(match->length) };
}

// The starting place depends on the caller. With a selection from 10 to 14, Next looks from 14,
// Previous from 10, and an edit of the text or of the case box from 10.
void FindBar::find(bool forward, bool fromSelectionStart)
{
    if (needle().empty()) {
        clearFound();
        l_findstate->clear();
        // Find next with the strip closed and no text opens it for typing. Even if open() fills
        // the field from the selection, the search waits for the next request.
        if (!isVisible())
            open(false);
        return;
    }
    // A search looks at the whole text, also while a large file is still coming in.
    editor_.finishLoading();
    const long start = editor_.SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long end = editor_.SendScintilla(Sci::SCI_GETSELECTIONEND);
    std::optional<Match> match = searchOnce(forward && !fromSelectionStart ? end : start, forward);
    bool wentRound = false;
    if (!match) {
        // The second try covers the text from its other end, the selection included. If the sole
        // match is already selected at 10 to 14, Next finds nothing from 14, finds it again from
        // 0, and reports that it went round.
        match = searchOnce(forward ? 0 : editor_.SendScintilla(Sci::SCI_GETLENGTH), forward);
        wentRound = match.has_value();
    }
    if (!match) {
        clearFound();
        l_findstate->setText(QStringLiteral("Not found"));
        return;
    }
    show(*match);
    l_findstate->setText(!wentRound   ? QString()
            : forward                 ? QStringLiteral("Went on from the start")
                                      : QStringLiteral("Went on from the end"));
    // Shows the strip without open(), which would replace the text to find and take the focus from
    // the editor.
    if (!isVisible())
        setVisible(true);
}

void FindBar::show(const Match& match)
{
    // The box of the last match goes first, so one match at a time is boxed.
    clearFound();
    editor_.SendScintilla(Sci::SCI_SETINDICATORCURRENT, kFoundIndicator);
    editor_.SendScintilla(
        Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(match.start), match.end - match.start);
    // The selection's caret end is at the match's end. Scrolling then brings the whole match into
    // view and favours its start when there is not room for both.
    editor_.SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(match.start), match.end);
    editor_.SendScintilla(Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(match.end), match.start);
}

// Clears the found indicator over the whole text; other indicators, such as the underlines of
// failed statements, stay.
void FindBar::clearFound()
{
    editor_.SendScintilla(Sci::SCI_SETINDICATORCURRENT, kFoundIndicator);
    editor_.SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL, editor_.SendScintilla(Sci::SCI_GETLENGTH));
}

// Searches from the selection's start and compares both ends, so the search's own handling of case
// decides, not a plain comparison of strings.
bool FindBar::selectionIsMatch() const
{
    const long start = editor_.SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long end = editor_.SendScintilla(Sci::SCI_GETSELECTIONEND);
    if (end <= start)
        return false;
    const std::optional<Match> match = searchOnce(start, true);
    return match && match->start == start && match->end == end;
}

// When the selection is not a match, nothing is replaced and the next match is selected, so a
// first press may just find and the second one replaces.
void FindBar::replace()
{
    editor_.finishLoading();
    if (selectionIsMatch()) {
        const std::string with = e_replace->text().toStdString();
        const long start = editor_.SendScintilla(Sci::SCI_GETSELECTIONSTART);
        editor_.SendScintilla(Sci::SCI_TARGETFROMSELECTION);
        editor_.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(with.size()), with.c_str());
        // The caret goes behind the new text so that findNext() does not look inside it. Replacing
        // "a" with "aa" would otherwise find its own result again.
        const long after = start + static_cast<long>(with.size());
        editor_.SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(after), after);
        closeUndoStep();
    }
    findNext();
}

void FindBar::replaceAll()
{
    // An empty text to find leaves the editor and the strip's message untouched.
    if (needle().empty())
        return;
    editor_.finishLoading();
    // Every match first, on the text as it is; then the replacements from the last to the
    // first, so the places still to come stay where they were and the control's gap moves
    // through the text once.
    std::vector<Match> matches;
    const long length = editor_.SendScintilla(Sci::SCI_GETLENGTH);
    for (long from = 0; from < length;) {
        const std::optional<Match> match = searchOnce(from, true);
        if (!match)
            break;
        matches.push_back(*match);
        // Goes on behind the match, so matches do not overlap: "aa" in "aaa" gives 0 to 2 and then
        // nothing from 2. The start plus one ensures progress even for a match of no length.
        from = std::max(match->end, match->start + 1);
    }
    // The box goes before the edits, since the text under it may be replaced.
    clearFound();
    const std::string with = e_replace->text().toStdString();
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        editor_.SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(match->start), match->end);
        // The length is passed in bytes of UTF-8; an empty replacement deletes the match.
        editor_.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(with.size()), with.c_str());
    }
    closeUndoStep();
    l_findstate->setText(QStringLiteral("%1 replaced").arg(matches.size()));
}

void FindBar::closeUndoStep()
{
    // Asking the editor about its history makes the edits so far one step, and the undo
    // button follows at once; each replacement is then undone by itself, however soon the
    // next one comes.
    editor_.canUndo();
}

// Receives the keys that the focused child passes on. Enter in the replace field replaces, with or
// without Shift; elsewhere it finds the next match, or the previous one with Shift.
void FindBar::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        closeBar();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (e_replace->hasFocus())
            replace();
        else if (event->modifiers() & Qt::ShiftModifier)
            findPrevious();
        else
            findNext();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace views
