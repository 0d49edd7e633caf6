#pragma once

#include <QFont>

namespace views {

/// The font of the detail window and the text viewer: MS Sans Serif 8 pt, or the system's
/// sans-serif face where that one is not installed.
inline QFont detailFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace views
