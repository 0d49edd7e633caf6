/*
 * Builds the font by name; the style hint guides Qt's substitute.
 */
#include "platform/DesignedFont.h"

namespace platform {

QFont designedFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace platform
