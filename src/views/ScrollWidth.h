#pragma once

#include "views/LineWidths.h"

#include <string_view>

class QsciScintillaBase;

namespace views {

/// Keeps the control's scroll width at the width of the widest line of the whole text, so that
/// the horizontal scroll bar shows exactly while a line does not fit: the control on its own
/// only ever widens it, by the lines it has drawn, so the bar stayed after the long line was
/// gone. The editor hands over the control's notification before each change; settle() counts
/// the lines of the last change once it is done and sets the width.
class ScrollWidth {
public:
    explicit ScrollWidth(QsciScintillaBase& control)
        : control_(control)
    {
    }

    /// length bytes are about to be inserted at pos, or removed from pos.
    void beforeChange(long pos, long length, bool insert);
    /// Counts the lines of the last change and gives the control the width of the widest line.
    void settle();
    /// The font changed: the same columns take another width.
    void fontChanged();

    const LineWidths& widths() const { return widths_; }

private:
    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
    long lineStart(long pos) const;
    long lineEnd(long pos) const;
    std::string_view text(long from, long to) const;

    QsciScintillaBase& control_;
    LineWidths widths_;
    // The lines of the last change, counted at the next change or at settle(): from the start of
    // the first to the end of the line that holds pendingTo_.
    long pendingFrom_ = -1;
    long pendingTo_ = -1;
    long width_ = 1; // the width given to the control
    double columnWidth_ = 0; // pixels a column; 0 until measured
};

} // namespace views
