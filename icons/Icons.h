#pragma once

#include <QIcon>

namespace icons {

/// The button picture of that name (":/icons/<name>.svg"). The sizes baked at build time come
/// without drawing the SVG; any other size is drawn from it, so every size and mode looks as
/// the SVG drawn by Qt's own icon engine would.
QIcon picture(const char* name);

/// The picture of an SVG of the resource by its path; baked sizes as for picture().
QIcon svgPicture(const QString& resource);

/// Whether the SVG of that resource path was drawn at that size (square) at build time.
bool isBaked(const QString& resource, int size);

/// The program icon for the application's windows, at the sizes window managers show. Baked
/// from the scalable picture at build time; the large sizes are left to the installed desktop
/// entry.
QIcon programIcon();

} // namespace icons
