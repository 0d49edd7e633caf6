/*
 * Colours SQL in the editor by styling a window around the lines on view instead of the whole
 * text. A paint request reaches styleText(), which narrows it to whole lines, and ensureStyled()
 * grows the window or starts a new one. The scanner state needed at a new place comes from
 * stateAt(): out of the styles already set, or by a scan from the nearest checkpoint or the
 * window's end. Window, openings and checkpoints describe the text as it stands, so
 * textAboutToChange() has to run before a change and reset() after a replacement of the whole
 * text.
 */
#include "views/SqlHighlighter.h"

#include <QApplication>
#include <QPalette>
#include <Qsci/qsciscintilla.h>
#include <algorithm>

namespace views {

namespace {

using Sci = QsciScintillaBase;

// A jump closer than this to the styled window extends it instead of starting a new one.
constexpr long kJoinDistance = 256 * 1024;
// A fast scan leaves a checkpoint this often.
constexpr long kCheckpointDistance = 1024 * 1024;
// A checkpoint inside a dollar quote keeps its delimiter; one far longer than anyone writes is
// not kept that often.
constexpr std::size_t kCheckpointDelimiter = 256;

const QColor kStringColour(0x80, 0x40, 0x00);
const QColor kCommentColour(0x00, 0x00, 0xFF);

// Built once and kept in a static string, so the returned pointer stays valid. The count starts at
// 1 because a NUL would end the C string.
const char* editorWordCharacters()
{
    static const std::string chars = [] {
        std::string s;
        for (int c = 0x01; c <= 0xFF; ++c)
            if (c != '\t' && c != '\n' && c != '\r' && c != ' ' && c != ',' && c != '.' && c != ':'
                && c != ';')
                s += static_cast<char>(c);
        return s;
    }();
    return chars.c_str();
}

} // namespace

SqlHighlighter::SqlHighlighter(QObject* parent)
    : QsciLexerCustom(parent)
{
    // base_ is set first because defaultFont() derives its answers from it. Keywords and comments
    // get the plain font here, and applyFullFaces() or setBaseFont() gives them their own faces
    // later.
    base_ = QFont(QStringLiteral("Courier New"), 10);
    base_.setStyleHint(QFont::TypeWriter);
    base_.setFixedPitch(true);
    setDefaultFont(base_);
    setFont(base_, StyleKeyword);
    setFont(base_, StyleComment);
    setDefaultColor(defaultColor(StyleDefault));
    setDefaultPaper(defaultPaper(StyleDefault));
    setObjectName(QStringLiteral("ExtHighlighter1"));
}

const char* SqlHighlighter::language() const
{
    return "SQL";
}

QString SqlHighlighter::description(int style) const
{
    switch (style) {
    case StyleDefault:
        return QStringLiteral("Default");
    case StyleKeyword:
        return QStringLiteral("Keyword");
    case StyleString:
        return QStringLiteral("String");
    case StyleComment:
        return QStringLiteral("Comment");
    default:
        return {};
    }
}

const char* SqlHighlighter::wordCharacters() const
{
    return editorWordCharacters();
}

QColor SqlHighlighter::defaultColor(int style) const
{
    switch (style) {
    case StyleString:
        return kStringColour;
    case StyleComment:
        return kCommentColour;
    // Keywords land here too: they share the colour of plain text and differ only by the bold
    // face.
    default:
        return QApplication::palette().color(QPalette::WindowText);
    }
}

QFont SqlHighlighter::defaultFont(int style) const
{
    QFont font = base_;
    font.setBold(style == StyleKeyword);
    font.setItalic(style == StyleComment);
    return font;
}

QColor SqlHighlighter::defaultPaper(int) const
{
    return QApplication::palette().color(QPalette::Base);
}

void SqlHighlighter::applyFullFaces()
{
    if (fullFaces_)
        return;
    fullFaces_ = true;
    setFont(defaultFont(StyleKeyword), StyleKeyword);
    setFont(defaultFont(StyleComment), StyleComment);
}

void SqlHighlighter::setBaseFont(const QFont& font)
{
    base_ = font;
    // Every style gets its final face below, so a later applyFullFaces() has nothing left to do.
    fullFaces_ = true;
    setDefaultFont(font);
    for (int style = StyleDefault; style <= StyleComment; ++style)
        setFont(defaultFont(style), style);
}

long SqlHighlighter::send(unsigned int message, unsigned long wParam, long lParam) const
{
    return editor()->SendScintilla(message, wParam, lParam);
}

long SqlHighlighter::lineStart(long pos) const
{
    return send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(send(Sci::SCI_LINEFROMPOSITION, pos)));
}

void SqlHighlighter::styleText(int start, int end)
{
    if (!editor())
        return;
    const long length = send(Sci::SCI_GETTEXTLENGTH);
    // What the control asks for ends at a line start (or the end of the text); begin at the
    // first line shown, or at the last line asked for when that lies above the view.
    long to = std::min<long>(end, length);
    // An end inside a line moves to the start of the next line, because the window may end only at
    // a line start or at the end of the text.
    if (to < length && lineStart(to) != to)
        to = send(
            Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(send(Sci::SCI_LINEFROMPOSITION, to) + 1));
    const long topLine
        = send(Sci::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(send(Sci::SCI_GETFIRSTVISIBLELINE)));
    long from = std::max<long>(start, send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(topLine)));
    // The request lies wholly above the view: only its last line is styled. In an empty text both
    // ends are 0 and ensureStyled() returns at once.
    if (from >= to)
        from = lineStart(std::max(0L, to - 1));
    ensureStyled(from, to);
    // Keep the control asking at every paint, also for text above the window.
    send(Sci::SCI_STARTSTYLING, 0);
}

// Makes [from, to) part of the styled window. A request already inside costs nothing, one near
// either edge extends the window across the gap between them, and a farther one replaces it. With
// the window at [0, 10000), a request for [200000, 201000) is within 262144 bytes of the end, so
// [10000, 201000) is styled; one starting at 900000 begins a new window.
void SqlHighlighter::ensureStyled(long from, long to)
{
    if (from >= to || (window_.start <= from && to <= window_.end))
        return;
    if (window_.start <= from && from <= window_.end + kJoinDistance) {
        styleSpan(window_.end, to, stateAtWindowEnd());
        window_.end = to;
        return;
    }
    if (from < window_.start && to + kJoinDistance >= window_.start) {
        const ScanState state = stateAt(from);
        // Only the part before the old window is styled; its own styles stay valid, as the state
        // at its old start has not changed. The start moves before the end is extended, so that
        // stateAtWindowEnd() sees the joined window.
        styleSpan(from, window_.start, state);
        window_.start = from;
        window_.startState = state;
        if (to > window_.end) {
            styleSpan(window_.end, to, stateAtWindowEnd());
            window_.end = to;
        }
        return;
    }
    // Worked out before the openings are cleared: stateAt() may continue from the old window's
    // end, and inside a dollar quote that needs its openings.
    const ScanState state = stateAt(from);
    openings_.clear();
    window_ = { from, from, state };
    styleSpan(from, to, state);
    window_.end = to;
}

ScanState SqlHighlighter::stateAtWindowEnd() const
{
    // An empty window has no styled byte before its end to read, so the state it was started with
    // applies.
    if (window_.end <= window_.start)
        return window_.startState;
    return stateAfterStyled(window_.end);
}

ScanState SqlHighlighter::stateAfterStyled(long pos) const
{
    // At a line start the line end before it carries the comment style exactly when a "/*"
    // runs on past it, and the string style when a dollar quote does: the one that opened
    // last before it, or before the window.
    switch (send(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(pos - 1))) {
    case StyleComment:
        return { ScanMode::Block };
    case StyleString: {
        // Finds the last opening whose body begins before pos. With bodies at 100 and 900 and pos
        // 500, the search stops at 900 and the one before it, 100, supplies the delimiter.
        auto last = std::lower_bound(
            openings_.begin(), openings_.end(), pos, [](const Opening& o, long p) { return o.bodyAt < p; });
        if (last != openings_.begin())
            return { ScanMode::DollarQuoted, false, std::prev(last)->delimiter };
        // No opening in the window comes before pos, so the quote was already open where the
        // window starts.
        if (window_.startState.mode == ScanMode::DollarQuoted)
            return window_.startState;
        return {};
    }
    default:
        return {};
    }
}

// Answers from the styled window where it can; otherwise scans forward from the closest known
// point at or before pos, which is the start of the text when nothing else is known.
ScanState SqlHighlighter::stateAt(long pos)
{
    if (window_.start <= pos && pos <= window_.end) {
        if (pos == window_.start)
            return window_.startState;
        return stateAfterStyled(pos);
    }
    long from = 0;
    ScanState state;
    auto known = std::upper_bound(
        checkpoints_.begin(), checkpoints_.end(), pos, [](long p, const Checkpoint& c) { return p < c.pos; });
    if (known != checkpoints_.begin()) {
        --known;
        from = known->pos;
        state = known->state;
    }
    // The window's end wins when it is nearer than the checkpoint: for pos 5000000, a window
    // ending at 4500000 beats a checkpoint at 4194304 and saves about 300000 bytes of scanning.
    if (window_.end <= pos && window_.end > from) {
        from = window_.end;
        state = stateAtWindowEnd();
    }
    return scan(from, pos, state);
}

ScanState SqlHighlighter::scan(long from, long to, ScanState state)
{
    // The text is read where it lies, in the two parts around the control's gap, so a scan
    // never moves text.
    const long gap = send(Sci::SCI_GETGAPPOSITION);
    long pos = from;
    while (pos < to) {
        // Each piece ends at the next multiple of the checkpoint distance, at the gap or at to,
        // whichever comes first. From 1500000 the next multiple is 2097152.
        long stop = std::min(to, (pos / kCheckpointDistance + 1) * kCheckpointDistance);
        if (pos < gap && gap < stop)
            stop = gap;
        const auto* text = reinterpret_cast<const char*>(
            send(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(pos), stop - pos));
        char before[10];
        state = advanceSql(
            { text, static_cast<std::size_t>(stop - pos) }, std::move(state), contextAt(pos, before));
        pos = stop;
        // A state in the middle of an opening delimiter is not kept, nor one with an overlong
        // delimiter; a later scan then starts from an earlier checkpoint.
        const bool keep
            = state.mode != ScanMode::DollarOpening && state.delimiter.size() <= kCheckpointDelimiter;
        if (keep && pos % kCheckpointDistance == 0 && pos < to) {
            // Inserted at its sorted place, and not twice, because stateAt() and
            // textAboutToChange() search the list by halving.
            auto at = std::lower_bound(checkpoints_.begin(), checkpoints_.end(), pos,
                [](const Checkpoint& c, long p) { return c.pos < p; });
            if (at == checkpoints_.end() || at->pos != pos)
                checkpoints_.insert(at, { pos, state });
        }
    }
    return state;
}

ScanContext SqlHighlighter::contextAt(long pos, char (&buffer)[10])
{
    const long from = std::max(0L, pos - static_cast<long>(sizeof buffer));
    if (from < pos)
        editor()->SendScintilla(Sci::SCI_GETTEXTRANGE, from, pos, buffer);
    // A "$" at offset i of the text scanned from pos, by the terminator a run cuts with there.
    auto terminatorAllows = [this, pos](std::size_t i) {
        return terminators_.dollarQuotesAt(*editor(), pos + static_cast<long>(i));
    };
    // The view points into the caller's buffer, which has to outlive the context.
    return { std::string_view(buffer, static_cast<std::size_t>(pos - from)), true,
        std::move(terminatorAllows) };
}

// Styles [from, to) beginning in the given state and records the dollar quotes opened there. The
// caller moves the window's edges itself.
void SqlHighlighter::styleSpan(long from, long to, const ScanState& state)
{
    if (to <= from)
        return;
    const auto length = static_cast<std::size_t>(to - from);
    char before[10];
    const ScanContext context = contextAt(from, before);
    const auto* text = reinterpret_cast<const char*>(
        send(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), static_cast<long>(length)));
    styles_.resize(length);
    std::vector<DollarOpening> opened;
    styleSql({ text, length }, state, styles_.data(), context, &opened);
    // The span lies before the window or after it: its openings go in at their place.
    auto at = std::lower_bound(
        openings_.begin(), openings_.end(), from, [](const Opening& o, long p) { return o.bodyAt < p; });
    std::vector<Opening> added;
    added.reserve(opened.size());
    // The scanner counts from the start of the span, the openings from the start of the text:
    // offset 12 in a span at 40000 becomes 40012.
    for (DollarOpening& o : opened)
        added.push_back({ from + static_cast<long>(o.bodyAt), std::move(o.delimiter) });
    openings_.insert(at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    send(Sci::SCI_STARTSTYLING, static_cast<unsigned long>(from));
    editor()->SendScintilla(Sci::SCI_SETSTYLINGEX, static_cast<unsigned long>(length), styles_.data());
}

// Drops what the change can invalidate. A checkpoint at pos itself stays, since its state depends
// on the text before it. A change above the window discards the window; one inside cuts it back to
// the start of the changed line, and one behind it leaves it alone.
void SqlHighlighter::textAboutToChange(long pos)
{
    terminators_.textAboutToChange(pos);
    checkpoints_.erase(std::upper_bound(checkpoints_.begin(), checkpoints_.end(), pos,
                           [](long p, const Checkpoint& c) { return p < c.pos; }),
        checkpoints_.end());
    if (pos < window_.start) {
        window_ = {};
        openings_.clear();
    } else if (pos <= window_.end) {
        // A change in the window's first line leaves an empty window that still has its start
        // state, so styling can resume there without a scan.
        window_.end = std::max(window_.start, lineStart(pos));
        openings_.erase(std::lower_bound(openings_.begin(), openings_.end(), window_.end,
                            [](const Opening& o, long p) { return o.bodyAt < p; }),
            openings_.end());
    }
}

void SqlHighlighter::reset()
{
    terminators_.reset();
    window_ = {};
    checkpoints_.clear();
    openings_.clear();
}

void SqlHighlighter::setScriptRules(const ScriptRules& rules)
{
    if (rules == terminators_.rules())
        return;
    terminators_.setRules(rules);
    reset();
    // The repaint makes the control ask for styles again, which fills the emptied window under the
    // new rules.
    if (editor())
        editor()->viewport()->update();
}

} // namespace views
