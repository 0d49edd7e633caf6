/*
 * Runs work in child processes, by fork alone or with exec, and measures each one. Both ways start
 * the clock just before the fork and end in the same wait, which reaps the child. The fork-only
 * way first drains a pipe that carries the child's result.
 */
#include "ChildProcess.h"

#include "BenchReport.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace {

ChildRun finished(pid_t pid, const Stopwatch& clock)
{
    int status = 0;
    rusage usage {};
    // wait4 reports the usage of this one child, so earlier, larger children don't affect the
    // peak.
    wait4(pid, &status, 0, &usage);
    ChildRun run;
    run.seconds = clock.seconds();
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0; // KiB -> MiB
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

} // namespace

void writeAll(int fd, const void* bytes, std::size_t size)
{
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = write(fd, at, size);
        // Ends the calling process, so this belongs in a child; the parent then sees a nonzero
        // status.
        if (n <= 0)
            _exit(1);
        at += n;
        size -= static_cast<std::size_t>(n);
    }
}

ChildRun runForkedBytes(const std::function<void(int fd)>& work, void* into, std::size_t size)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    Stopwatch clock;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        work(fds[1]);
        // _exit leaves the stdio buffers copied from the parent unflushed, so their text isn't
        // printed twice.
        _exit(0);
    }
    // While the parent held this end open, read would never report end of file.
    close(fds[1]);
    std::size_t got = 0;
    // Reads before waiting, since a child blocked on a full pipe would never exit.
    while (got < size) {
        const ssize_t n = read(fds[0], static_cast<char*>(into) + got, size - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    close(fds[0]);
    ChildRun run = finished(pid, clock);
    run.ok = run.ok && got == size;
    return run;
}

ChildRun runChild(
    const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& stdinFile)
{
    Stopwatch clock;
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        if (!stdinFile.empty()) {
            const int in = open(stdinFile.c_str(), O_RDONLY);
            if (in < 0)
                _exit(126);
            dup2(in, 0);
        }
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when exec fails.
        _exit(127);
    }
    return finished(pid, clock);
}

} // namespace bench
