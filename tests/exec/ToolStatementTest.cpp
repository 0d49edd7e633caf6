/*
 * Checks that exec::toolStatement reports a commit or rollback only when the whole text, trimmed
 * and compared without regard to case, is that one word. A table of named cases feeds a single
 * parameterised test.
 */
#include "exec/ToolStatement.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct Case {
    const char* name;
    std::string statement;
    exec::ToolStatement expected;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

using exec::ToolStatement;

// In ControlBytesTrimmed the length 9 is 1 + 6 + 1 + 1 bytes; without it the string would end
// before the NUL. The literal is split after \x01 because the c of commit is a hex digit and would
// be read into the escape.
const Case kCases[] = {
    { "Commit", "COMMIT", ToolStatement::Commit },
    { "LowerCase", "commit", ToolStatement::Commit },
    { "MixedCaseWithBlanks", " \t Commit \r\n", ToolStatement::Commit },
    { "ControlBytesTrimmed",
        std::string("\x01"
                    "commit"
                    "\x1f\0",
            9),
        ToolStatement::Commit },
    { "Rollback", "rollback", ToolStatement::Rollback },
    { "RollbackMixed", "\r\nRollBack  ", ToolStatement::Rollback },
    { "CommitWork", "COMMIT WORK", ToolStatement::None },
    { "CommitWithTerminator", "COMMIT;", ToolStatement::None },
    { "RollbackToSavepoint", "ROLLBACK TO s1", ToolStatement::None },
    { "CommentedCommit", "-- x\r\nCOMMIT", ToolStatement::None },
    // Only a to z change case: a dotless i does not become I.
    { "NonAsciiLetter", "comm\xc4\xb1t", ToolStatement::None },
    { "Empty", "", ToolStatement::None },
    { "Commi", "commi", ToolStatement::None },
    { "Begin", "BEGIN", ToolStatement::None },
};

class ToolStatementTest : public ::testing::TestWithParam<Case> { };

TEST_P(ToolStatementTest, RecognisesTheExactWordsOnly)
{
    EXPECT_EQ(exec::toolStatement(GetParam().statement), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, ToolStatementTest, ::testing::ValuesIn(kCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
