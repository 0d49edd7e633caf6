#include "app/RandomDatabaseName.h"

#include <chrono>
#include <cmath>
#include <random>

namespace app {

namespace {

// Seeded while the program's modules start, before any window exists.
std::mt19937_64 generator(
    static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));

} // namespace

double randomFraction()
{
    // 53 random bits over 2^53: every value below 1, none equal to it.
    return static_cast<double>(generator() >> 11) * 0x1.0p-53;
}

QString databaseNameFor(double fraction)
{
    const double scaled = fraction * 1000000.0;
    double whole = std::floor(scaled);
    const double rest = scaled - whole;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    return QString::number(static_cast<qint64>(whole));
}

} // namespace app
