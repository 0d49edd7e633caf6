#pragma once

#include "views/ScriptRules.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <string>
#include <vector>

class QsciScintillaBase;

namespace views {

/// The editor's margin marks the first line of every statement that a script run will send,
/// while the current kind's Use terminator is on; the margin is not there while it is off.
///
/// Only the lines shown are marked, so the cost does not grow with the text: the text is cut
/// by the script splitter from the nearest statement boundary known before the view (the cuts
/// leave boundaries behind, and an edit drops those after it), in the idle time after a
/// change or a scroll and in slices, so typing never waits for it. The editor's own line ends
/// are cut as they are; they split as the run's CR LF does.
class StatementMarks final : public QObject {
    Q_OBJECT
public:
    explicit StatementMarks(QsciScintillaBase& editor);

    void setRules(const ScriptRules& rules);
    /// The text is about to change at pos.
    void textAboutToChange(long pos);

    /// The lines marked now (0-based), in order.
    std::vector<long> markedLines() const;
    /// The marks are those of the text and the lines shown now.
    bool upToDate() const { return upToDate_ && (!rules_.useTerminator || currentView() == marked_); }

    static constexpr int kMargin = 1;
    static constexpr int kMarker = 1;

private:
    struct Boundary {
        long pos; // where a statement's text begins
        std::string terminator; // the terminator there (SET TERM changes it)
    };
    struct View {
        long firstLine = -1;
        long lastLine = -1; // the last line shown, whole or in part
        long from = 0; // where the first line begins
        long to = 0; // where the line after the last begins, or the text's end
        bool operator==(const View&) const = default;
    };

    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
    View currentView() const;
    void schedule(int delayMs);
    /// Cuts as much as one slice allows; marks the view once the cut reaches it.
    void work();
    void mark(const View& view, const std::vector<long>& starts);
    void clearMarks();
    std::string textRange(long from, long to) const;

    QsciScintillaBase& editor_;
    ScriptRules rules_;
    std::vector<Boundary> boundaries_; // sorted by pos, the first at 0
    std::vector<int> handles_; // of the markers set
    View marked_; // the view the marks were worked out for
    bool upToDate_ = true;
    QTimer timer_;
    QElapsedTimer sinceChange_; // since the last change of the text
};

} // namespace views
