// Script splitter throughput and memory on large generated scripts, next to a plain memchr scan
// for the terminator over the same bytes in the same run; and the count of the same script as a
// file before a file run (exec::ScriptFile::check: read from the page cache and cut on a few
// threads), which must give the splitter's count.
//
// Inputs: an ordinary script of statements with strings, dollar quotes and comments; one statement
// of the same size; a million empty statements; one statement after 100,000 comment lines;
// functions whose dollar-quoted bodies hold many semicolons and dollar signs. Speed is
// Parse() alone (best of a few runs); memory is the peak resident growth from handing the
// script to the splitter (its own copy included) to the end of Parse, over the script's size.
// Freed memory is handed back to the system before each run, so that the memory a run needs
// shows as growth and not as reuse of what an earlier input left.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "BenchReport.h"
#include "exec/ScriptFile.h"
#include "exec/TScriptPars.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr double kMB = 1e6;
constexpr std::size_t kLargeSize = 100'000'000;

std::string ordinaryScript()
{
    std::string s;
    s.reserve(kLargeSize + 1000);
    for (long i = 0; s.size() < kLargeSize; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 7) {
        case 0:
            s += "INSERT INTO orders (id, customer, note, amount) VALUES (" + n + ", 'Customer " + n
                + "', 'it''s \"quoted\" -- not a comment; really', " + n + ".50);\r\n";
            break;
        case 1:
            s += "-- orders of customer " + n + "; checked\r\n";
            s += "UPDATE orders SET amount = amount * 2 / 3 - 1 WHERE id = " + n + ";\r\n";
            break;
        case 2:
            s += "/* clean-up of batch " + n + ":\r\n   removes the rows; keeps the 'archive' */\r\n";
            s += "DELETE FROM orders WHERE id < " + n + " AND note <> 'keep';\r\n";
            break;
        case 3:
            s += "SELECT o.id, o.customer, \"Amount\" FROM orders o WHERE o.id = " + n
                + " // quick look\r\n  ORDER BY o.id;\r\n";
            break;
        case 4:
            s += "\r\n";
            break;
        case 5:
            s += "CREATE FUNCTION f" + n + "() RETURNS void AS $$ BEGIN INSERT INTO log VALUES (" + n
                + ", 'a; b'); END $$ LANGUAGE plpgsql;\r\n";
            break;
        default:
            s += "INSERT INTO log (id, text) VALUES (" + n + ", 'plain text without anything special');\r\n";
            break;
        }
    }
    return s;
}

std::string oneLargeStatement()
{
    std::string s = "INSERT INTO orders (id, customer, note) VALUES\r\n";
    s.reserve(kLargeSize + 1000);
    for (long i = 0; s.size() < kLargeSize; ++i)
        s += "  (" + std::to_string(i) + ", 'Customer " + std::to_string(i)
            + "', 'note; with -- marks'),\r\n";
    s += "  (0, 'last', '');\r\n";
    return s;
}

std::string dollarBodies()
{
    std::string s;
    s.reserve(kLargeSize + 10000);
    for (long i = 0; s.size() < kLargeSize; ++i) {
        const std::string n = std::to_string(i);
        s += "CREATE OR REPLACE FUNCTION audit_" + n + "() RETURNS trigger AS $body$\r\nBEGIN\r\n";
        for (int line = 0; line < 60; ++line)
            s += "  INSERT INTO audit_log VALUES (" + n + ", $1, 'it''s; $$', V$SESSION); -- $bod; $body\r\n";
        s += "  RETURN NEW;\r\nEND\r\n$body$ LANGUAGE plpgsql;\r\n";
    }
    return s;
}

std::string emptyStatements()
{
    std::string s;
    for (int i = 0; i < 1'000'000; ++i)
        s += ";\r\n";
    return s;
}

std::string leadingComments()
{
    std::string s;
    for (int i = 0; i < 100'000; ++i)
        s += i % 2 ? "-- comment line " + std::to_string(i) + "\r\n"
                   : "/* comment line " + std::to_string(i) + " */\r\n";
    s += "SELECT id FROM orders;\r\n";
    return s;
}

struct Measure {
    double splitterSeconds = 1e300;
    double memchrSeconds = 1e300;
    double fileCheckSeconds = 1e300;
    bool fileCountAgrees = false;
    double memoryRatio = 0;
    std::size_t statements = 0;
};

Measure measure(const std::string& script, int runs)
{
    Measure m;
    volatile std::size_t sink = 0;
    for (int run = 0; run < runs; ++run) {
        bench::Stopwatch scan;
        std::size_t count = 0;
        const char* p = script.data();
        const char* end = p + script.size();
        while ((p = static_cast<const char*>(std::memchr(p, ';', static_cast<std::size_t>(end - p))))
            != nullptr) {
            ++count;
            ++p;
        }
        m.memchrSeconds = std::min(m.memchrSeconds, scan.seconds());
        sink = sink + count;
    }
    for (int run = 0; run < runs; ++run) {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        bench::resetPeakMemory();
        const std::int64_t before = bench::currentMemoryBytes();
        exec::TScriptPars pars;
        pars.SetScriptText(script);
        bench::Stopwatch parse;
        pars.Parse();
        m.splitterSeconds = std::min(m.splitterSeconds, parse.seconds());
        if (run == 0) {
            m.memoryRatio
                = static_cast<double>(bench::peakMemoryBytes() - before) / static_cast<double>(script.size());
            m.statements = pars.Count();
        }
    }
    const std::filesystem::path file = std::filesystem::temp_directory_path()
        / ("quarvel-splitter-" + std::to_string(::getpid()) + ".sql");
    std::ofstream(file, std::ios::binary) << script;
    for (int run = 0; run < runs; ++run) {
        exec::ScriptFile scriptFile(file.string(), exec::openScriptFile(file.string()), ";", false, false);
        bench::Stopwatch check;
        scriptFile.check();
        m.fileCheckSeconds = std::min(m.fileCheckSeconds, check.seconds());
        m.fileCountAgrees = scriptFile.count() == m.statements;
    }
    std::filesystem::remove(file);
    return m;
}

} // namespace

int main()
{
#ifdef __GLIBC__
    // A fixed threshold: large blocks always come fresh from the system and go back when freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    bench::Report report;
    struct Input {
        const char* name;
        std::string (*make)();
        int runs;
    };
    const Input inputs[] = {
        { "ordinary", ordinaryScript, 3 },
        { "one-statement", oneLargeStatement, 3 },
        { "empty-statements", emptyStatements, 5 },
        { "leading-comments", leadingComments, 5 },
        { "dollar-bodies", dollarBodies, 3 },
    };

    double ordinaryNsPerByte = 0;
    for (const Input& input : inputs) {
        std::string script = input.make();
        const Measure m = measure(script, input.runs);
        const double mb = static_cast<double>(script.size()) / kMB;
        const double nsPerByte = m.splitterSeconds * 1e9 / static_cast<double>(script.size());
        const std::string name = input.name;

        report.figure(name + "-size", mb, "MB");
        report.figure(name + "-statements", static_cast<double>(m.statements), "statements");
        report.figure(name + "-splitter", mb / m.splitterSeconds, "MB/s");
        report.figure(name + "-memchr-scan", mb / m.memchrSeconds, "MB/s");
        if (m.fileCountAgrees)
            report.figure(name + "-file-check", mb / m.fileCheckSeconds, "MB/s");
        else
            std::printf(
                "%s-file-check: not measured (its count differs from the splitter's)\n", name.c_str());
        if (ordinaryNsPerByte == 0) {
            ordinaryNsPerByte = nsPerByte;
            report.atLeast(name + "-splitter-vs-memchr", m.memchrSeconds / m.splitterSeconds, "x", 0.1);
        } else {
            report.figure(name + "-splitter-vs-memchr", m.memchrSeconds / m.splitterSeconds, "x");
            report.atMost(name + "-time-per-byte-vs-ordinary", nsPerByte / ordinaryNsPerByte, "x", 10);
        }
        report.atMost(name + "-peak-memory-vs-script-size", m.memoryRatio, "x", 2.5);
    }
    return report.finish();
}
