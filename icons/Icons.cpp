#include "Icons.h"

#include <QPixmap>

namespace icons {

QIcon programIcon()
{
    // The scalable icon itself would make X11 window managers render it at every standard
    // size up to 256 pixels at the first show, which the start-up pays for.
    const QIcon scalable(QStringLiteral(":/icons/quarvel.svg"));
    QIcon icon;
    for (const int size : { 16, 24, 32, 48 })
        icon.addPixmap(scalable.pixmap(size, size));
    return icon;
}

} // namespace icons
