#pragma once

#include <QString>

// The connection name of the main window's native connection: a random whole number drawn
// once per run from a generator seeded from the clock when the program starts.
namespace app {

/// A random fraction f with 0 <= f < 1.
double randomFraction();
/// fraction times one million, rounded to the nearest whole number (an exact half to the even
/// neighbour), as decimal text without sign or leading zeros: "0" to "1000000".
QString databaseNameFor(double fraction);

} // namespace app
