#pragma once

// The table of scripts that the splitter is tested on: each case is run whole (TScriptParsTest)
// and as a file read a part at a time (ScriptFileTest).

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// A named namespace: the test suite Split is one fixture class for both files.
namespace splitcases {

using Statements = std::vector<std::string>;

// One script through the splitter: the flags, what must come out, and the terminator left
// behind (the one given when terminatorAfter is empty).
struct SplitCase {
    const char* name = "";
    std::string script;
    std::string terminator = ";";
    bool spacesRequired = false;
    bool removeComments = false;
    Statements statements {};
    std::string error {};
    std::string terminatorAfter {};
};

inline void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name << " (terminator \"" << c.terminator << "\""
        << (c.spacesRequired ? ", spaces required" : "") << (c.removeComments ? ", remove comments" : "")
        << ")";
}

inline std::string caseName(const testing::TestParamInfo<SplitCase>& info)
{
    return info.param.name;
}

class Split : public testing::TestWithParam<SplitCase> { };

} // namespace splitcases
