#include "views/StatementMarks.h"

#include "exec/TScriptPars.h"

#include <QColor>
#include <QElapsedTimer>
#include <Qsci/qsciscintillabase.h>
#include <algorithm>

namespace views {

namespace {

using Sci = QsciScintillaBase;

// Before the view the text is cut in parts of this size, each leaving the boundary where it
// stops, so that the next cut near there starts close by.
constexpr long kPart = 1024 * 1024;
// The view's cut reads this far past the last line shown: a terminator right at the end of the
// view counts only with the byte after it.
constexpr long kLookAhead = 4096;
// One slice of idle work takes about this long at most (a single part takes what it takes).
constexpr qint64 kSliceMs = 8;
// After a change the marks wait this long, so that typing goes on without the work between
// the keys.
constexpr int kAfterChangeMs = 150;
constexpr int kMarginWidth = 12;
const QColor kMarkColour(0x20, 0x60, 0xC0);

bool beginsWithComment(std::string_view text)
{
    return text.starts_with("/*") || text.starts_with("--") || text.starts_with("//");
}

} // namespace

StatementMarks::StatementMarks(QsciScintillaBase& editor)
    : QObject(&editor)
    , editor_(editor)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &StatementMarks::work);
    // A scroll or a resize shows other lines: they are marked after the paint.
    connect(&editor_, &QsciScintillaBase::SCN_PAINTED, this, [this] {
        if (rules_.useTerminator && upToDate_ && currentView() != marked_) {
            upToDate_ = false;
            schedule(0);
        }
    });
    send(Sci::SCI_SETMARGINTYPEN, kMargin, Sci::SC_MARGIN_SYMBOL);
    send(Sci::SCI_SETMARGINMASKN, kMargin, 1L << kMarker);
    send(Sci::SCI_SETMARGINWIDTHN, kMargin, 0);
    send(Sci::SCI_MARKERDEFINE, kMarker, Sci::SC_MARK_SHORTARROW);
    editor_.SendScintilla(Sci::SCI_MARKERSETFORE, static_cast<unsigned long>(kMarker), kMarkColour);
    editor_.SendScintilla(Sci::SCI_MARKERSETBACK, static_cast<unsigned long>(kMarker), kMarkColour);
}

long StatementMarks::send(unsigned int message, unsigned long wParam, long lParam) const
{
    return editor_.SendScintilla(message, wParam, lParam);
}

void StatementMarks::setRules(const ScriptRules& rules)
{
    if (rules == rules_)
        return;
    rules_ = rules;
    boundaries_.clear();
    clearMarks();
    marked_ = {};
    send(Sci::SCI_SETMARGINWIDTHN, kMargin, rules_.useTerminator ? kMarginWidth : 0);
    upToDate_ = !rules_.useTerminator;
    if (rules_.useTerminator)
        schedule(0);
    else
        timer_.stop();
}

void StatementMarks::textAboutToChange(long pos)
{
    if (!rules_.useTerminator)
        return;
    // A boundary depends on the text before it and, where Spaces required looks at the blank
    // after a SET TERM's terminator, on the byte at it.
    boundaries_.erase(std::lower_bound(boundaries_.begin(), boundaries_.end(), pos,
                          [](const Boundary& b, long p) { return b.pos < p; }),
        boundaries_.end());
    upToDate_ = false;
    // The wait runs from the last change; a change only notes the time (a Replace all makes
    // many at once).
    sinceChange_.start();
    if (!timer_.isActive())
        timer_.start(kAfterChangeMs);
}

void StatementMarks::schedule(int delayMs)
{
    timer_.start(delayMs);
}

StatementMarks::View StatementMarks::currentView() const
{
    View view;
    const long lines = send(Sci::SCI_GETLINECOUNT);
    view.firstLine
        = send(Sci::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(send(Sci::SCI_GETFIRSTVISIBLELINE)));
    view.lastLine = std::min(lines - 1, view.firstLine + send(Sci::SCI_LINESONSCREEN));
    view.from = send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(view.firstLine));
    view.to = view.lastLine + 1 < lines
        ? send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(view.lastLine + 1))
        : send(Sci::SCI_GETLENGTH);
    return view;
}

std::string StatementMarks::textRange(long from, long to) const
{
    // Copied without moving the control's gap, so that the next key costs what it did.
    std::string text(static_cast<std::size_t>(to - from) + 1, '\0');
    if (to > from)
        editor_.SendScintilla(Sci::SCI_GETTEXTRANGE, from, to, text.data());
    text.resize(static_cast<std::size_t>(to - from));
    return text;
}

void StatementMarks::work()
{
    if (!rules_.useTerminator)
        return;
    if (sinceChange_.isValid() && sinceChange_.elapsed() < kAfterChangeMs) {
        timer_.start(static_cast<int>(kAfterChangeMs - sinceChange_.elapsed()));
        return;
    }
    if (rules_.terminator.empty()) {
        // Nothing of such a script runs ("Terminator is empty").
        mark(currentView(), {});
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const long length = send(Sci::SCI_GETLENGTH);
    const View view = currentView();
    if (boundaries_.empty())
        boundaries_.push_back({ 0, rules_.terminator });

    const auto cutter = [this](const Boundary& from, long to, bool goesOn) {
        exec::TScriptPars pars;
        pars.Terminator = from.terminator;
        pars.SpacesRequired = rules_.spacesRequired;
        pars.RemoveComments = rules_.removeComments;
        pars.TextGoesOn = goesOn;
        pars.SetScriptText(textRange(from.pos, to));
        return pars;
    };
    const auto addBoundary = [this](const Boundary& boundary) {
        auto at = std::lower_bound(boundaries_.begin(), boundaries_.end(), boundary.pos,
            [](const Boundary& b, long p) { return b.pos < p; });
        if (at == boundaries_.end() || at->pos != boundary.pos)
            boundaries_.insert(at, boundary);
    };

    for (;;) {
        const Boundary from = *std::prev(std::upper_bound(boundaries_.begin(), boundaries_.end(), view.from,
            [](long p, const Boundary& b) { return p < b.pos; }));
        if (from.pos + kPart < view.from) {
            exec::TScriptPars part = cutter(from, from.pos + kPart, true);
            try {
                part.Parse();
            } catch (const exec::ParseError&) {
                // A string or comment that does not close: the run would send nothing, and no
                // statement after it is marked.
                mark(view, {});
                return;
            }
            if (part.ResumeAt() > 0) {
                addBoundary({ from.pos + static_cast<long>(part.ResumeAt()), part.Terminator });
                if (clock.elapsed() >= kSliceMs) {
                    schedule(0);
                    return;
                }
                continue;
            }
            // One statement longer than the part: the view's cut starts at its beginning.
        }

        const long to = std::min(length, view.to + kLookAhead);
        const bool goesOn = to < length;
        exec::TScriptPars pars = cutter(from, to, goesOn);
        bool cut = true;
        try {
            pars.Parse();
        } catch (const exec::ParseError&) {
            cut = false; // the statements before the fault are marked, none after
        }
        std::vector<long> starts;
        for (std::size_t i = 0; i < pars.Count(); ++i)
            starts.push_back(from.pos + static_cast<long>(pars.StatementSpan(i).offset));
        if (cut && goesOn) {
            // The statement that goes on past the cut begins where its text does, unless a
            // comment that goes on too stands first.
            const std::string& text = pars.ScriptText();
            const std::string_view open
                = exec::TScriptPars::StripLeadingComments(std::string_view(text).substr(pars.ResumeAt()));
            if (!open.empty() && !beginsWithComment(open))
                starts.push_back(from.pos + static_cast<long>(open.data() - text.data()));
            if (pars.ResumeAt() > 0)
                addBoundary({ from.pos + static_cast<long>(pars.ResumeAt()), pars.Terminator });
        }
        mark(view, starts);
        return;
    }
}

void StatementMarks::mark(const View& view, const std::vector<long>& starts)
{
    std::vector<long> lines;
    for (const long pos : starts) {
        const long line = send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
        if (line >= view.firstLine && line <= view.lastLine && (lines.empty() || lines.back() != line))
            lines.push_back(line);
    }
    if (lines != markedLines()) {
        clearMarks();
        for (const long line : lines)
            handles_.push_back(
                static_cast<int>(send(Sci::SCI_MARKERADD, static_cast<unsigned long>(line), kMarker)));
    }
    marked_ = view;
    upToDate_ = true;
}

void StatementMarks::clearMarks()
{
    for (const int handle : handles_)
        send(Sci::SCI_MARKERDELETEHANDLE, static_cast<unsigned long>(handle));
    handles_.clear();
}

std::vector<long> StatementMarks::markedLines() const
{
    std::vector<long> lines;
    for (const int handle : handles_) {
        const long line = send(Sci::SCI_MARKERLINEFROMHANDLE, static_cast<unsigned long>(handle));
        if (line >= 0)
            lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

} // namespace views
