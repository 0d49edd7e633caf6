#pragma once

#include <QIcon>

namespace icons {

/// The program icon for the application's windows, at the sizes window managers show. Drawn
/// from the scalable picture once; the large sizes are left to the installed desktop entry.
QIcon programIcon();

} // namespace icons
