/*
 * Checks which piece of a script a caret position picks out, in two ways: the statement a splitter
 * with given settings would cut there, and the block that lies between blank lines. Both suites
 * take rows with the caret drawn into the script, and withoutMarker turns a row into plain text
 * and an index for the function under test. A found piece is compared by its text and, unless
 * comments are blanked, by the offset and length that must cut the same piece from the plain text.
 */
#include "exec/StatementAtCaret.h"

#include "exec/ParseError.h"
#include "exec/TScriptPars.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

namespace {

// A text with "|" where the caret stands (the marker is taken out), and the statement a run at
// the caret sends: its text, nothing, or the splitter's error.
struct CaretCase {
    const char* name;
    std::string script;
    // No value means that no statement is found at all. That differs from an empty string: in
    // "select 1;;| select 2" an empty statement is found between the two terminators.
    std::optional<std::string> statement;
    std::string error {};
    std::string terminator = ";";
    bool spacesRequired = false;
    bool removeComments = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CaretCase. It makes a failing row show its name instead of raw bytes.
void PrintTo(const CaretCase& c, std::ostream* os)
{
    *os << c.name;
}

struct Caret {
    std::string text;
    std::size_t at;
};

Caret withoutMarker(const std::string& script)
{
    // The first bar is taken as the caret, so a row cannot have a bar in its SQL before that
    // place.
    const std::size_t at = script.find('|');
    EXPECT_NE(at, std::string::npos) << "no caret in " << script;
    // The index lies between two bytes: "sel|ect 1" gives the text "select 1" and 3, the index of
    // the byte right after the caret.
    return { script.substr(0, at) + script.substr(at + 1), at };
}

class StatementAtCaretCases : public testing::TestWithParam<CaretCase> { };

TEST_P(StatementAtCaretCases, CutAsTheScriptRunCuts)
{
    const CaretCase& c = GetParam();
    const Caret caret = withoutMarker(c.script);
    exec::TScriptPars splitter;
    splitter.Terminator = c.terminator;
    splitter.SpacesRequired = c.spacesRequired;
    splitter.RemoveComments = c.removeComments;
    try {
        // A caret right after a terminator, or in the blanks that follow, still belongs to the
        // statement before. In "select 1; select 2" index 9 gives the first statement and index 10
        // the second.
        const std::optional<exec::CaretStatement> found = exec::statementAtCaret(splitter, caret.text, caret.at);
        // Reached when nothing was thrown, so a row that expects an error fails here.
        EXPECT_EQ(c.error, "") << "no error";
        // This has to stop the test on a mismatch, because the lines below dereference both
        // optionals.
        ASSERT_EQ(found.has_value(), c.statement.has_value());
        if (!found)
            return;
        EXPECT_EQ(found->text, *c.statement);
        // The splitter blanks comments in its own copy while caret.text keeps them, so a span with
        // a comment in it would read differently here.
        if (!c.removeComments) {
            EXPECT_EQ(caret.text.substr(found->offset, found->length), *c.statement) << "where it lies";
        }
    } catch (const exec::ParseError& error) {
        // A fault in a row that expects none ends up here too, and fails against the empty string
        // with the message shown.
        EXPECT_EQ(error.what(), c.error);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Terminator, StatementAtCaretCases, testing::Values(
    CaretCase{"AtTheStart", "|select 1; select 2", "select 1"},
    CaretCase{"Inside", "sel|ect 1; select 2", "select 1"},
    CaretCase{"BeforeTheTerminator", "select 1|; select 2", "select 1"},
    CaretCase{"AfterTheTerminator", "select 1;| select 2", "select 1"},
    CaretCase{"AtTheNextStatement", "select 1; |select 2", "select 2"},
    CaretCase{"BlankLinesAfterBelongBefore", "select 1;\n\n|\nselect 2", "select 1"},
    CaretCase{"ALeadingCommentBelongsAfter", "select 1;\n--| next\nselect 2;", "select 2"},
    CaretCase{"TrailingBlanksOfTheText", "select 1; select 2;  \n|", "select 2"},
    CaretCase{"AnEmptyStatement", "select 1;;| select 2", ""},
    CaretCase{"QuotedTerminator", "select ';|' ; select 2", "select ';'"},
    CaretCase{"LastPieceWithoutTerminator", "select 1;\nselect| 2", "select 2"},
    CaretCase{"GoBetweenBlanks", "select 1\nGO\n|select 2\nGO", "select 2", "", "GO", true},
    CaretCase{"OnGo", "select 1\nG|O\nselect 2", "select 1", "", "GO", true},
    CaretCase{"SetTermBody", "SET TERM ^ ;\ncreate procedure p as begin x;| y; end^\nSET TERM ; ^\nselect 1;",
              "create procedure p as begin x; y; end"},
    CaretCase{"AfterTheNewTerminator", "SET TERM ^ ;\nselect 1^\n|SET TERM ; ^\nselect 2;", "select 2"},
    CaretCase{"BlankedComment", "select 1 /* c */;| select 2", "select 1", "", ";", false, true},
    CaretCase{"FaultAfterTheCaret", "select| 1;\nselect 'abc", "select 1"},
    CaretCase{"FaultAtTheCaret", "select 1;\nselect 'a|bc", std::nullopt, "Unclosed string"},
    CaretCase{"EmptyTerminator", "select| 1", std::nullopt, "Terminator is empty", ""},
    CaretCase{"EmptyText", "|", std::nullopt},
    CaretCase{"BlanksOnly", "  |  \r\n", std::nullopt}));
// clang-format on

class BlockAtCaretCases : public testing::TestWithParam<CaretCase> { };

// No splitter takes part, so the error, terminator and flags of a row have no effect here.
TEST_P(BlockAtCaretCases, IsTheBlockBetweenBlankLines)
{
    const CaretCase& c = GetParam();
    const Caret caret = withoutMarker(c.script);
    const std::optional<exec::CaretStatement> found = exec::blockAtCaret(caret.text, caret.at);
    ASSERT_EQ(found.has_value(), c.statement.has_value());
    if (found) {
        EXPECT_EQ(found->text, *c.statement);
        // Nothing is blanked on this way, so the span is compared for each block found. In
        // "a\r\rb" the two carriage returns make a blank line and the block is offset 3, length 1.
        EXPECT_EQ(caret.text.substr(found->offset, found->length), *c.statement);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Blocks, BlockAtCaretCases, testing::Values(
    CaretCase{"TwoLines", "select 1\nfrom t|\n\nselect 2", "select 1\nfrom t"},
    CaretCase{"ABlankLineBelongsAbove", "select 1\n\n|\nselect 2", "select 1"},
    CaretCase{"BeforeTheFirstBlock", "\n|\nselect 2\n  from u\n\nselect 3", "select 2\n  from u"},
    CaretCase{"CrLf", "select 1\r\n  \r\n|select 2\r\nfrom u\r\n", "select 2\r\nfrom u"},
    CaretCase{"CrAlone", "a\r\rb|", "b"},
    CaretCase{"Indented", "  indented|\n", "  indented"},
    CaretCase{"WholeTextOneBlock", "|select 1\nfrom t", "select 1\nfrom t"},
    CaretCase{"AllBlank", "\n \n|\t\n", std::nullopt},
    CaretCase{"Empty", "|", std::nullopt}));
// clang-format on

} // namespace
