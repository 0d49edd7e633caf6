#pragma once

#include <QRect>
#include <QWidget>

namespace views {

/// Places a window at its designed outer rectangle: the frame's top left at the position, and
/// the client area sized so that the frame gets the designed size once the window system has
/// told its frame (call again from the first show event; before it the frame counts as none).
inline void applyDesignedGeometry(QWidget& window, const QRect& outer)
{
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    window.resize(outer.size() - frame);
    window.move(outer.topLeft());
}

} // namespace views
