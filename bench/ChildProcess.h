#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace bench {

/// How a child process ended: its wall-clock time from start to exit, its peak resident
/// memory, and whether it exited with status 0.
struct ChildRun {
    double seconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

/// A variable of this process's environment, empty when unset.
inline std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

/// "NAME=value", an entry of a child's environment.
inline std::string envEntry(const std::string& name, const std::string& value)
{
    std::string entry = name;
    entry += '=';
    entry += value;
    return entry;
}

/// Runs a program (found on PATH) with further environment entries ("NAME=value"), its
/// standard output to /dev/null and its standard input from a file (none: inherited), and
/// waits for it.
ChildRun runChild(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
    const std::string& stdinFile = {});

/// What runForked does with bytes: the child calls work with the pipe's writing end and exits;
/// the parent reads size bytes into `into`.
ChildRun runForkedBytes(const std::function<void(int fd)>& work, void* into, std::size_t size);
void writeAll(int fd, const void* bytes, std::size_t size);

/// Runs work in a forked child of this process and waits for it. The child's figures (a plain
/// struct) come back through a pipe; `run` gets the child's time and peak memory, and ok is
/// false when no figures came back. Fork before anything starts threads (no QApplication yet).
template <class Figures> Figures runForked(const std::function<Figures()>& work, ChildRun& run)
{
    static_assert(std::is_trivially_copyable_v<Figures>);
    Figures figures {};
    run = runForkedBytes(
        [&](int fd) { writeAll(fd, &(figures = work()), sizeof figures); }, &figures, sizeof figures);
    return figures;
}

} // namespace bench
