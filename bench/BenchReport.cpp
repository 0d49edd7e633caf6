/*
 * Prints benchmark figures to stdout and reads this process's memory sizes from Linux's /proc. A
 * figure with a goal is compared and tallied before it is printed, and the closing line reads that
 * tally, so it has to come last.
 */
#include "BenchReport.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace bench {

void Report::print(const std::string& name, double value, const std::string& unit, const char* op, double goal,
                   bool hasGoal)
{
    std::printf("%s: %.4g %s", name.c_str(), value, unit.c_str());
    if (hasGoal)
        std::printf(" (goal: %s %.4g)", op, goal);
    std::printf("\n");
    std::fflush(stdout);
}

void Report::figure(const std::string& name, double value, const std::string& unit)
{
    print(name, value, unit, "", 0, false);
}

void Report::atMost(const std::string& name, double value, const std::string& unit, double goal)
{
    ++goals_;
    // The comparison adds 1 or 0. Equality meets the goal, and a NaN value compares false, so it
    // counts as missed.
    met_ += value <= goal;
    print(name, value, unit, "<=", goal, true);
}

void Report::atLeast(const std::string& name, double value, const std::string& unit, double goal)
{
    ++goals_;
    met_ += value >= goal;
    print(name, value, unit, ">=", goal, true);
}

int Report::finish()
{
    std::printf("goals met: %d of %d\n", met_, goals_);
    std::fflush(stdout);
    return 0;
}

namespace {

std::int64_t statusKilobytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            std::istringstream fields(line.substr(std::char_traits<char>::length(key)));
            std::int64_t kb = 0;
            // Extraction skips the blanks and stops at the unit: "VmRSS: 2048 kB" gives 2048,
            // which the caller turns into 2097152 bytes.
            fields >> kb;
            return kb;
        }
    }
    return 0;
}

} // namespace

std::int64_t peakMemoryBytes()
{
    return statusKilobytes("VmHWM:") * 1024;
}

std::int64_t currentMemoryBytes()
{
    return statusKilobytes("VmRSS:") * 1024;
}

void resetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

} // namespace bench
