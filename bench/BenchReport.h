#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace bench {

/// Prints a benchmark's figures, one line each: "name: value unit" and, where the figure has a
/// goal, " (goal: <= G)" or " (goal: >= G)". finish() prints "goals met: K of N".
class Report {
public:
    void figure(const std::string& name, double value, const std::string& unit);
    void atMost(const std::string& name, double value, const std::string& unit, double goal);
    void atLeast(const std::string& name, double value, const std::string& unit, double goal);
    /// Prints the closing line; returns 0 (a benchmark reports, it does not fail).
    int finish();

private:
    void print(const std::string& name, double value, const std::string& unit, const char* op, double goal, bool hasGoal);
    int goals_ = 0;
    int met_ = 0;
};

/// Wall-clock stopwatch started at construction.
class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    void restart() { start_ = std::chrono::steady_clock::now(); }

private:
    std::chrono::steady_clock::time_point start_;
};

/// Peak resident memory of this process so far (VmHWM), in bytes.
std::int64_t peakMemoryBytes();
/// Current resident memory (VmRSS), in bytes.
std::int64_t currentMemoryBytes();
/// Resets the peak to the current resident size, so the next peak belongs to what follows.
void resetPeakMemory();

} // namespace bench
