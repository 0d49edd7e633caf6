/*
 * Before a change, the lines it touches are taken out of the count while their old text can still
 * be read, and the range they turn into is remembered. That range is counted again at the next
 * change or in settle(), which converts the widest count to pixels.
 */
#include "views/ScrollWidth.h"

#include <Qsci/qsciscintillabase.h>
#include <cmath>
#include <string>

namespace views {

namespace {

using Sci = QsciScintillaBase;

} // namespace

long ScrollWidth::send(unsigned int message, unsigned long wParam, long lParam) const
{
    return control_.SendScintilla(message, wParam, lParam);
}

long ScrollWidth::lineStart(long pos) const
{
    return send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(send(Sci::SCI_LINEFROMPOSITION, pos)));
}

long ScrollWidth::lineEnd(long pos) const
{
    return send(
        Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(send(Sci::SCI_LINEFROMPOSITION, pos)));
}

std::string_view ScrollWidth::text(long from, long to) const
{
    if (to <= from)
        return {};
    // The view points into the control's own buffer, so it holds only until the text changes.
    const auto* bytes = reinterpret_cast<const char*>(
        send(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from));
    return { bytes, static_cast<std::size_t>(to - from) };
}

void ScrollWidth::beforeChange(long pos, long length, bool insert)
{
    if (pendingFrom_ >= 0) {
        widths_.add(text(pendingFrom_, lineEnd(pendingTo_)));
        pendingFrom_ = -1;
    }
    if (!insert && pos == 0 && length >= send(Sci::SCI_GETLENGTH)) {
        // The whole text goes (a new text is coming): nothing to look at.
        widths_.clear();
        // An emptied text still has one line, which this range puts back into the count.
        pendingFrom_ = pendingTo_ = 0;
        return;
    }
    const long from = lineStart(pos);
    widths_.remove(text(from, lineEnd(insert ? pos : pos + length)));
    pendingFrom_ = from;
    // Inserting 3 bytes at 10 in a line starting at 8 gives 8 to 13, covering line ends within the
    // insert; a removal leaves one joined line at pos.
    pendingTo_ = insert ? pos + length : pos;
}

void ScrollWidth::settle()
{
    if (pendingFrom_ >= 0) {
        widths_.add(text(pendingFrom_, lineEnd(pendingTo_)));
        pendingFrom_ = -1;
    }
    if (columnWidth_ == 0) {
        // Measuring 100 digits keeps fractions: 725 pixels give 7.25 a column, so 81 columns make
        // 587.25, rounded up to 588.
        const std::string hundred(100, '0');
        columnWidth_
            = static_cast<double>(control_.SendScintilla(Sci::SCI_TEXTWIDTH, 0UL, hundred.c_str())) / 100;
    }
    const long width
        = std::max(1L, static_cast<long>(std::ceil(static_cast<double>(widths_.widest()) * columnWidth_)));
    if (width != width_) {
        width_ = width;
        send(Sci::SCI_SETSCROLLWIDTH, static_cast<unsigned long>(width));
    }
}

void ScrollWidth::fontChanged()
{
    columnWidth_ = 0;
    // No computed width is below 1, so settle() must send the new one.
    width_ = -1;
    settle();
}

} // namespace views
