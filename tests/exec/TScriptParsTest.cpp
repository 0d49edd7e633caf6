/*
 * Pins down how TScriptPars cuts a script into statements. Rows of SplitCase go through one
 * parameterized test, which compares statements, error and final terminator. The tests after them
 * work on the object itself for what a row does not show: the blanked text, the place of an error,
 * the terminator changes, repeated parses and text that comes in parts. The last test compares it
 * with a second splitter on random scripts. Text and settings have to be in place before Parse,
 * and results are read after it, in some tests even after it has thrown.
 */
#include "exec/TScriptPars.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "ReferenceSplitter.h"
#include "SplitCase.h"

namespace {

using splitcases::caseName;
using splitcases::Split;
using splitcases::SplitCase;

// The outcome carries the error next to the statements, so a row can expect both: "a;'b\r\nc';"
// gives the statement "a" and then "Unclosed string".
TEST_P(Split, GivesTheExpectedStatements)
{
    const SplitCase& c = GetParam();
    const reference::Outcome got
        = reference::outcomeOfTScriptPars(c.script, c.terminator, c.spacesRequired, c.removeComments);
    EXPECT_EQ(got.error, c.error);
    EXPECT_EQ(got.statements, c.statements);
    // An empty terminatorAfter stands for no lasting change. That also fits a script that switches
    // from ";" to "^" and back again, since the value left after the parse is what counts.
    EXPECT_EQ(got.terminator, c.terminatorAfter.empty() ? c.terminator : c.terminatorAfter);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Basics, Split, testing::Values(
    SplitCase{.name = "EmptyText", .script = "", .statements = {}},
    SplitCase{.name = "BlanksOnly", .script = " \r\n\t \r\n", .statements = {}},
    SplitCase{.name = "NoTerminatorGivesWholeTextTrimmed", .script = "  select *\r\nfrom t  \r\n",
              .statements = {"select *\r\nfrom t"}},
    SplitCase{.name = "TwoStatements", .script = "select 1;\r\nselect 2;\r\n",
              .statements = {"select 1", "select 2"}},
    SplitCase{.name = "LastStatementWithoutTerminator", .script = "select 1;\r\nselect 2",
              .statements = {"select 1", "select 2"}},
    SplitCase{.name = "LeadingTerminatorGivesEmptyStatement", .script = ";select 1",
              .statements = {"", "select 1"}},
    SplitCase{.name = "BlanksBetweenTerminatorsGiveEmptyStatement", .script = "a; \r\n ;b",
              .statements = {"a", "", "b"}},
    SplitCase{.name = "MultiCharacterTerminator", .script = "select 1GOselect 2GO", .terminator = "GO",
              .statements = {"select 1", "select 2"}},
    SplitCase{.name = "TerminatorIsCaseSensitive", .script = "select 1 go", .terminator = "GO",
              .statements = {"select 1 go"}},
    SplitCase{.name = "PartialTerminatorAtEnd", .script = "select 1 G", .terminator = "GO",
              .statements = {"select 1 G"}},
    SplitCase{.name = "TrimRemovesControlBytesButNotHighBytes", .script = "\x01" "a\x1f;\xa0" "b\xa0",
              .statements = {"a", "\xa0" "b\xa0"}}),
    caseName);

// Between quotes neither terminators nor comment marks count, until the same quote comes again.
// Doubled quotes work without a rule of their own: 'it''s; ok' reads as two strings side by side,
// and the semicolon lies in the second. A backslash does not protect a quote. With a quote as
// terminator, "a 'b' c" is cut at the second one, because the first opens a string.
INSTANTIATE_TEST_SUITE_P(Strings, Split, testing::Values(
    SplitCase{.name = "TerminatorInSingleQuotes", .script = "insert into t values ('a;b');select 2",
              .statements = {"insert into t values ('a;b')", "select 2"}},
    SplitCase{.name = "TerminatorInDoubleQuotes", .script = "select \"a;b\" from t;x",
              .statements = {"select \"a;b\" from t", "x"}},
    SplitCase{.name = "DoubledQuotesNeedNoRule", .script = "select 'it''s; ok';x",
              .statements = {"select 'it''s; ok'", "x"}},
    SplitCase{.name = "BackslashMeansNothing", .script = "select 'a\\';x",
              .statements = {"select 'a\\'", "x"}},
    SplitCase{.name = "OtherQuoteInsideString", .script = "select 'say \"hi;\"', \"it's;\";x",
              .statements = {"select 'say \"hi;\"', \"it's;\"", "x"}},
    SplitCase{.name = "CommentMarksInsideString", .script = "select '--;', '/*;', '//;';x",
              .statements = {"select '--;', '/*;', '//;'", "x"}},
    SplitCase{.name = "TerminatorRightAfterClosingQuote", .script = "select 'a';", .statements = {"select 'a'"}},
    SplitCase{.name = "QuoteAsTerminatorMatchesClosingQuote", .script = "a 'b' c", .terminator = "'",
              .statements = {"a 'b", "c"}}),
    caseName);

// A dollar quote runs to the next tag with the same bytes, letter case included, and hides what
// lies between. It does not open inside a word or number, nor with a tag that begins with a digit.
// The start of a statement counts as fresh ground: after the terminator GO in "GO$$;$$" the quote
// opens although a letter stands before it. While the terminator is "$" or "$$" dollar quotes are
// off, and a SET TERM back to ";" turns them on again.
INSTANTIATE_TEST_SUITE_P(DollarQuotes, Split, testing::Values(
    SplitCase{.name = "FunctionBodyIsOneStatement",
              .script = "CREATE FUNCTION f() RETURNS void AS $$ BEGIN INSERT INTO audit_log VALUES (1); "
                        "DELETE FROM important; END $$ LANGUAGE plpgsql;\r\nSELECT 1;",
              .statements = {"CREATE FUNCTION f() RETURNS void AS $$ BEGIN INSERT INTO audit_log VALUES (1); "
                             "DELETE FROM important; END $$ LANGUAGE plpgsql", "SELECT 1"}},
    SplitCase{.name = "TaggedOverLines", .script = "DO $body$\r\nBEGIN\r\n  PERFORM 1; -- ;\nEND\r$body$;x",
              .statements = {"DO $body$\r\nBEGIN\r\n  PERFORM 1; -- ;\nEND\r$body$", "x"}},
    SplitCase{.name = "OnlyTheSameTagCloses", .script = "$a$ $$; $b$ ; $A$ ; $a$;x",
              .statements = {"$a$ $$; $b$ ; $A$ ; $a$", "x"}},
    SplitCase{.name = "QuotesAndCommentMarksInsideAreText", .script = "$$ it's \"; -- /* ; $$;x",
              .statements = {"$$ it's \"; -- /* ; $$", "x"}},
    SplitCase{.name = "TagWithDigitsAndHighBytes", .script = "$t_1\xe9$;$t_1\xe9$;x",
              .statements = {"$t_1\xe9$;$t_1\xe9$", "x"}},
    SplitCase{.name = "NotInsideAWordOrANumber", .script = "select a$$b; x$$;V$SESSION$$;1$$;y",
              .statements = {"select a$$b", "x$$", "V$SESSION$$", "1$$", "y"}},
    SplitCase{.name = "ParametersAndLoneDollarsArePlain", .script = "select $1, $ 2; $a b$; $9$;x",
              .statements = {"select $1, $ 2", "$a b$", "$9$", "x"}},
    SplitCase{.name = "OpensRightAfterAClosingDollar", .script = "select $a$;$a$$b$;$b$;x",
              .statements = {"select $a$;$a$$b$;$b$", "x"}},
    SplitCase{.name = "OpensRightAfterAStringAndAtAStatementStart",
              .script = "select 'a'$$;$$GO$$;$$GOx", .terminator = "GO",
              .statements = {"select 'a'$$;$$", "$$;$$", "x"}},
    SplitCase{.name = "EmptyBody", .script = "$$$$;x", .statements = {"$$$$", "x"}},
    SplitCase{.name = "NotInStringsOrComments", .script = "select '$$';/* $$ */ x -- $$\r\n;y",
              .statements = {"select '$$'", "x -- $$", "y"}},
    SplitCase{.name = "NotBlankedByRemoveComments", .script = "$$ -- a /* b */ $$ -- c\r\n;",
              .removeComments = true, .statements = {"$$ -- a /* b */ $$"}},
    SplitCase{.name = "WithSpacesRequired", .script = "$$ ; $$ ; x", .spacesRequired = true,
              .statements = {"$$ ; $$", "x"}},
    SplitCase{.name = "DollarTerminatorCutsAsBefore", .script = "select 1$$select $a$ 2$$", .terminator = "$$",
              .statements = {"select 1", "select $a$ 2"}},
    SplitCase{.name = "SingleDollarTerminator", .script = "a$b$$c", .terminator = "$",
              .statements = {"a", "b", "", "c"}},
    SplitCase{.name = "SetTermToADollarTerminatorTurnsThemOff",
              .script = "select $$;$$;SET TERM $$ ;select 1$$SET TERM ; $$select $$;$$;",
              .statements = {"select $$;$$", "select 1", "select $$;$$"}},
    SplitCase{.name = "SetTermDollarsAreTheNewTerminator",
              .script = "set term $$ ;\r\nCREATE PROCEDURE p AS BEGIN x = 1; END$$\r\nSET TERM ; $$\r\n"
                        "upset term $$;$$;x",
              .statements = {"CREATE PROCEDURE p AS BEGIN x = 1; END", "upset term $$;$$", "x"}},
    SplitCase{.name = "UnclosedFailsLikeAString", .script = "select 1;\r\nselect $$ ;\r\n",
              .statements = {"select 1"}, .error = "Unclosed string"},
    SplitCase{.name = "OtherTagDoesNotClose", .script = "$a$ x $b$", .statements = {}, .error = "Unclosed string"},
    SplitCase{.name = "ThreeDollarsAreUnclosed", .script = "$$$", .statements = {}, .error = "Unclosed string"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(Comments, Split, testing::Values(
    SplitCase{.name = "TerminatorInLineComment", .script = "select 1 -- note; more\r\n;x",
              .statements = {"select 1 -- note; more", "x"}},
    SplitCase{.name = "TerminatorInSlashLineComment", .script = "select 1 // note; more\r\n;x",
              .statements = {"select 1 // note; more", "x"}},
    SplitCase{.name = "QuoteInLineComment", .script = "select 1 -- it's\r\n;x",
              .statements = {"select 1 -- it's", "x"}},
    SplitCase{.name = "SingleHyphenAndSlashAreText", .script = "select 4-2/1;x",
              .statements = {"select 4-2/1", "x"}},
    SplitCase{.name = "TerminatorInBlockComment", .script = "select /* ; */ 1;x",
              .statements = {"select /* ; */ 1", "x"}},
    SplitCase{.name = "BlockCommentOverLines", .script = "select /* a\r\n;b\r\n */ 1;x",
              .statements = {"select /* a\r\n;b\r\n */ 1", "x"}},
    SplitCase{.name = "QuoteInBlockComment", .script = "a /* it's */;b", .statements = {"a /* it's */", "b"}},
    SplitCase{.name = "BlockCommentsDoNotNest", .script = "a /* /* */ b */;c",
              .statements = {"a /* /* */ b */", "c"}},
    SplitCase{.name = "EmptyBlockComment", .script = "a/**/;b", .statements = {"a/**/", "b"}},
    SplitCase{.name = "ClosingSlashNeverBeginsTerminator", .script = "a /* x */ b", .terminator = "/",
              .statements = {"a /* x */ b"}},
    SplitCase{.name = "SlashTerminatorIsNotSeenWhereItStartsComment", .script = "a //x/\r\n/* / */ b/c",
              .terminator = "/", .statements = {"a //x/\r\n/* / */ b", "c"}},
    SplitCase{.name = "DoubleHyphenCanNeverTerminate", .script = "a -- b\r\nc", .terminator = "--",
              .statements = {"a -- b\r\nc"}},
    SplitCase{.name = "CommentBeforeTerminatorIsKept", .script = "select 1 /* c */;x",
              .statements = {"select 1 /* c */", "x"}}),
    caseName);

INSTANTIATE_TEST_SUITE_P(RemoveComments, Split, testing::Values(
    SplitCase{.name = "TrailingCommentLineIsAStatement",
              .script = "select 1;\r\n-- one\r\nselect 2;\r\n-- two",
              .statements = {"select 1", "select 2", "-- two"}},
    SplitCase{.name = "TrailingCommentLineIsBlanked",
              .script = "select 1;\r\n-- one\r\nselect 2;\r\n-- two", .removeComments = true,
              .statements = {"select 1", "select 2"}},
    SplitCase{.name = "StatementsCarryBlanksWhereCommentsWere", .script = "select /* x */ 1 -- y\r\n;",
              .removeComments = true, .statements = {"select         1"}},
    SplitCase{.name = "CommentBeforeTerminatorIsBlanked", .script = "select 1 /* c */;x", .removeComments = true,
              .statements = {"select 1", "x"}},
    SplitCase{.name = "TerminatorInBlankedCommentStillHidden", .script = "a /* ; */ b; c -- ;\r\n",
              .removeComments = true, .statements = {"a         b", "c"}}),
    caseName);

INSTANTIATE_TEST_SUITE_P(SpacesRequired, Split, testing::Values(
    SplitCase{.name = "GoOnItsOwnLineAndAtTheEnd",
              .script = "select 1\r\nGO\r\nselect 2\r\ngo\r\nselect 3 GOTO x ERGO y\r\nGO",
              .terminator = "GO", .spacesRequired = true,
              .statements = {"select 1", "select 2\r\ngo\r\nselect 3 GOTO x ERGO y"}},
    SplitCase{.name = "GotoSplitsWithoutSpacesRequired", .script = "select 3 GOTO x", .terminator = "GO",
              .statements = {"select 3", "TO x"}},
    SplitCase{.name = "SlashTerminator",
              .script = "select a/b from t\r\n/\r\nselect 1 / 2 from t", .terminator = "/",
              .spacesRequired = true, .statements = {"select a/b from t", "select 1", "2 from t"}},
    SplitCase{.name = "GluedTerminatorIsText", .script = "a;b; c ; d;e", .spacesRequired = true,
              .statements = {"a;b; c", "d;e"}},
    SplitCase{.name = "EveryTerminatorGluedGivesOneStatement", .script = "select 1;\r\nselect 2;\r\n",
              .spacesRequired = true, .statements = {"select 1;\r\nselect 2;"}},
    SplitCase{.name = "TextStartCountsAsBlank", .script = "; a", .spacesRequired = true,
              .statements = {"", "a"}},
    SplitCase{.name = "BlankAfterTerminatorIsSteppedOver", .script = "a ; ; b ;; c", .spacesRequired = true,
              .statements = {"a", "", "b ;; c"}},
    SplitCase{.name = "BlockCommentRightBeforeTerminatorIsNotBlank", .script = "select 1 /*c*/; select 2",
              .spacesRequired = true, .statements = {"select 1 /*c*/; select 2"}},
    SplitCase{.name = "BlankedCommentRightBeforeTerminatorIsBlank", .script = "select 1 /*c*/; select 2",
              .spacesRequired = true, .removeComments = true, .statements = {"select 1", "select 2"}},
    SplitCase{.name = "BlankedCommentRightBeforeGo", .script = "select 1 --c\r\nselect 2 /*c*/GO x",
              .terminator = "GO", .spacesRequired = true, .removeComments = true,
              .statements = {"select 1    \r\nselect 2", "x"}}),
    caseName);

// A statement that begins with SET TERM in either letter case is not listed but changes the
// terminator. Its ninth character is skipped whatever it is and the rest, trimmed at the end, is
// the new terminator: "SET TERM ^ ;" gives "^", and two blanks before the "^" give " ^". With
// nothing after the ninth character, or without the old terminator behind it, the piece is an
// ordinary statement.
INSTANTIATE_TEST_SUITE_P(SetTerm, Split, testing::Values(
    SplitCase{.name = "ProcedureBody",
              .script = "SET TERM ^ ;\r\n"
                        "CREATE PROCEDURE p AS\r\nBEGIN\r\n  x = 1;\r\n  y = 'a;b';\r\nEND^\r\n"
                        "SET TERM ; ^\r\n"
                        "SELECT 1 FROM t;\r\n",
              .statements = {"CREATE PROCEDURE p AS\r\nBEGIN\r\n  x = 1;\r\n  y = 'a;b';\r\nEND", "SELECT 1 FROM t"}},
    SplitCase{.name = "AnyLetterCaseAndReplacementStays", .script = "set term ^ ;select 1^Set Term !! ^select 2!!",
              .statements = {"select 1", "select 2"}, .terminatorAfter = "!!"},
    SplitCase{.name = "NinthCharacterIsSkippedWhateverItIs", .script = "SET TERMx!!;a!!b",
              .statements = {"a", "b"}, .terminatorAfter = "!!"},
    SplitCase{.name = "TwoBlanksGiveTerminatorWithBlank", .script = "SET TERM  ^;a ^b^",
              .statements = {"a", "b^"}, .terminatorAfter = " ^"},
    SplitCase{.name = "FinalPieceIsAnOrdinaryStatement", .script = "select 1;\r\nSET TERM ^",
              .statements = {"select 1", "SET TERM ^"}},
    SplitCase{.name = "NineCharactersIsAnOrdinaryStatement", .script = "SET TERM^;x",
              .statements = {"SET TERM^", "x"}},
    SplitCase{.name = "AfterLeadingComments", .script = "-- c\r\n/* d */ SET TERM ^ ;x^",
              .statements = {"x"}, .terminatorAfter = "^"},
    SplitCase{.name = "LongOldTerminator", .script = "SET TERM ;GOa;b", .terminator = "GO",
              .statements = {"a", "b"}, .terminatorAfter = ";"},
    SplitCase{.name = "WithSpacesRequired", .script = "SET TERM ^ ;\r\nselect 1 ^\r\nselect 2 ^",
              .spacesRequired = true, .statements = {"select 1", "select 2"}, .terminatorAfter = "^"}),
    caseName);

// Comments before the first code are dropped from a statement that a terminator ends, but stay in
// the last piece, which has none. With no code behind them, a block comment leaves an empty
// statement, while the last line comment stays: "-- one\r\n-- two\r\n;" gives "-- two".
INSTANTIATE_TEST_SUITE_P(LeadingComments, Split, testing::Values(
    SplitCase{.name = "LineAndBlockCommentBeforeStatement",
              .script = "-- note\r\n/* block\r\n comment */\r\nselect 1;",
              .statements = {"select 1"}},
    SplitCase{.name = "SlashLineComment", .script = "// note\r\nselect 1;", .statements = {"select 1"}},
    SplitCase{.name = "BlockCommentAloneGivesEmptyStatement", .script = "select 1;\r\n/* only */;x",
              .statements = {"select 1", "", "x"}},
    SplitCase{.name = "OneCommentLineStays", .script = "-- only\r\n;", .statements = {"-- only"}},
    SplitCase{.name = "TwoCommentLinesKeepTheSecond", .script = "-- one\r\n-- two\r\n;", .statements = {"-- two"}},
    SplitCase{.name = "CommentsAfterCodeStay", .script = "select 1 -- tail\r\n/* x */;",
              .statements = {"select 1 -- tail\r\n/* x */"}},
    SplitCase{.name = "FinalPieceIsNotStripped", .script = "select 1;\r\n-- c\r\nselect 2",
              .statements = {"select 1", "-- c\r\nselect 2"}},
    // A comment ended by a line feed must not take the code up to a later carriage return.
    SplitCase{.name = "CommentEndedByLineFeedBeforeCrLfCode", .script = "-- note\nselect 1\r\nfrom t;",
              .statements = {"select 1\r\nfrom t"}}),
    caseName);

// The same rules whatever the line ends are.
INSTANTIATE_TEST_SUITE_P(LineEnds, Split, testing::Values(
    SplitCase{.name = "CrLf", .script = "-- a\r\nselect 1 -- ;\r\n;\r\n'x;'\r\n;",
              .statements = {"select 1 -- ;", "'x;'"}},
    SplitCase{.name = "Lf", .script = "-- a\nselect 1 -- ;\n;\n'x;'\n;", .statements = {"select 1 -- ;", "'x;'"}},
    SplitCase{.name = "Cr", .script = "-- a\rselect 1 -- ;\r;\r'x;'\r;", .statements = {"select 1 -- ;", "'x;'"}},
    SplitCase{.name = "StringEndsAtCrLf", .script = "a;'b\r\nc';", .statements = {"a"}, .error = "Unclosed string"},
    SplitCase{.name = "StringEndsAtLf", .script = "a;\"b\nc\";", .statements = {"a"}, .error = "Unclosed string"},
    SplitCase{.name = "StringEndsAtCr", .script = "a;'b\rc';", .statements = {"a"}, .error = "Unclosed string"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(Errors, Split, testing::Values(
    SplitCase{.name = "UnclosedStringAtEnd", .script = "select 'abc", .statements = {}, .error = "Unclosed string"},
    SplitCase{.name = "UnclosedStringKeepsEarlierStatements", .script = "select 1;\r\nselect 2;\r\nselect 'a",
              .statements = {"select 1", "select 2"}, .error = "Unclosed string"},
    SplitCase{.name = "QuoteAsLastCharacter", .script = "select 1;'", .statements = {"select 1"},
              .error = "Unclosed string"},
    SplitCase{.name = "UnclosedComments", .script = "a;b;/* never closed ; c",
              .statements = {"a", "b"}, .error = "Unclosed comments"},
    SplitCase{.name = "SlashStarSlashIsNotClosed", .script = "/*/", .statements = {}, .error = "Unclosed comments"},
    SplitCase{.name = "TerminatorChangeBeforeErrorStays", .script = "SET TERM ^ ;a^'b",
              .statements = {"a"}, .error = "Unclosed string", .terminatorAfter = "^"},
    SplitCase{.name = "EmptyTerminator", .script = "select 1;", .terminator = "", .statements = {},
              .error = "Terminator is empty"},
    SplitCase{.name = "EmptyTerminatorAndEmptyText", .script = "", .terminator = "", .statements = {},
              .error = "Terminator is empty"}),
    caseName);
// clang-format on

exec::TScriptPars parsed(const std::string& script, const std::string& terminator, bool removeComments)
{
    // SpacesRequired keeps its default here. An error from Parse passes through to the caller and
    // no object comes back, so the tests that look at the object after a fault set it up and call
    // Parse themselves.
    exec::TScriptPars pars;
    pars.Terminator = terminator;
    pars.SetScriptText(script);
    pars.RemoveComments = removeComments;
    pars.Parse();
    return pars;
}

TEST(TScriptPars, StartsWithSemicolonAndBothFlagsOff)
{
    exec::TScriptPars pars;
    EXPECT_EQ(pars.Terminator, ";");
    EXPECT_FALSE(pars.SpacesRequired);
    EXPECT_FALSE(pars.RemoveComments);
    EXPECT_EQ(pars.Count(), 0u);
}

// The caller's string has to stay as it was, since the splitter writes its blanks into the text it
// holds.
TEST(TScriptPars, RemoveCommentsBlanksItsOwnCopyOnly)
{
    const std::string script = "select 1 -- a\r\n/* b\r\n*/;'--';";
    exec::TScriptPars pars = parsed(script, ";", true);
    EXPECT_EQ(pars.ScriptText(), "select 1     \r\n        ;'--';");
    EXPECT_EQ(script, "select 1 -- a\r\n/* b\r\n*/;'--';");

    EXPECT_EQ(parsed(script, ";", false).ScriptText(), script);
}

TEST(TScriptPars, BlankingDoneBeforeAnErrorStays)
{
    exec::TScriptPars pars;
    pars.SetScriptText("a -- x\r\n; 'b");
    pars.RemoveComments = true;
    EXPECT_THROW(pars.Parse(), exec::ParseError);
    // The comment lies before the open string and is already blanked when the error is thrown. The
    // four bytes of "-- x" and the blank before them make five blanks, and nothing is put back.
    EXPECT_EQ(pars.ScriptText(), "a     \r\n; 'b");
}

// Where the unclosed string or comment begins, as a 0-based index in the text.
TEST(TScriptPars, ErrorsSayWhereTheStringOrCommentBegins)
{
    const struct {
        std::string script;
        std::string error;
        // Counted from the start of the whole text, not of the statement. In the second row nine
        // bytes of "select 1;", two of the line end and seven of "select " put the opening quote
        // at 18.
        std::size_t at;
    } cases[] = {
        { "'", "Unclosed string", 0 },
        { "select 1;\r\nselect 'abc\r\n;", "Unclosed string", 18 },
        { "a;\"b", "Unclosed string", 2 },
        { "a; /* never closed", "Unclosed comments", 3 },
        { "select 1; -- ok\r\nselect $x$ never", "Unclosed string", 24 },
    };
    for (const auto& c : cases) {
        const reference::Outcome got = reference::outcomeOfTScriptPars(c.script, ";", false, false);
        EXPECT_EQ(got.error, c.error) << c.script;
        EXPECT_EQ(got.errorAt, c.at) << c.script;
    }
    exec::TScriptPars pars;
    pars.Terminator = "";
    try {
        pars.Parse();
        FAIL() << "no error";
    } catch (const exec::ParseError& e) {
        // An empty terminator is a fault of the settings and has no place in the text, so the
        // position is npos.
        EXPECT_EQ(e.position(), exec::ParseError::npos);
    }
}

// Catching by the base type shows that code which knows only platform::Error still gets hold of a
// parse error and its message.
TEST(TScriptPars, ErrorsArePlatformErrors)
{
    exec::TScriptPars pars;
    pars.SetScriptText("/* open");
    try {
        pars.Parse();
        FAIL() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "Unclosed comments");
    }
}

// One object may parse several texts. The statements of the parse before are dropped, but the
// terminator is a setting that SET TERM overwrites for good: the caller has to set it again if the
// next script should start with ";".
TEST(TScriptPars, EveryParseStartsAfreshButKeepsTheChangedTerminator)
{
    exec::TScriptPars pars = parsed("SET TERM ^ ;a^b^c", ";", false);
    ASSERT_EQ(pars.Count(), 3u);

    pars.SetScriptText("x;y^z");
    pars.Parse();
    ASSERT_EQ(pars.Count(), 2u);
    // The terminator is still "^" from the first script, so the semicolon is plain text here.
    EXPECT_EQ(pars.GetStatement(0), "x;y");
    EXPECT_EQ(pars.GetStatement(1), "z");

    pars.SetScriptText("");
    pars.Parse();
    EXPECT_EQ(pars.Count(), 0u);
}

// Where each SET TERM's terminator begins to count: the place after the old terminator (with
// Spaces required not past the blank after it); the changes before an error are kept.
TEST(TScriptPars, TellsWhereEachSetTermChangesTheTerminator)
{
    using Change = exec::TScriptPars::TerminatorChange;
    // Turns the changes into pairs, which compare with == and which GoogleTest can print when a
    // check fails.
    const auto changes = [](const exec::TScriptPars& pars) {
        std::vector<std::pair<std::size_t, std::string>> out;
        for (const Change& c : pars.TerminatorChanges())
            out.emplace_back(c.at, c.terminator);
        return out;
    };
    using Changes = std::vector<std::pair<std::size_t, std::string>>;
    // "SET TERM ^ ;" takes up bytes 0 to 11, so "^" counts from 12. The second SET TERM starts at
    // 14 and is 13 bytes long with its "^", so "$$" counts from 27.
    EXPECT_EQ(changes(parsed("SET TERM ^ ;a^SET TERM $$ ^b$$", ";", false)),
        (Changes { { 12, "^" }, { 27, "$$" } }));
    exec::TScriptPars spaces = reference::splitterFor("set term ^ ; a ^", ";", true, false);
    spaces.Parse();
    // Index 12 is the blank after the semicolon. The statement itself begins behind it, but the
    // change is reported before the blank.
    EXPECT_EQ(changes(spaces), (Changes { { 12, "^" } }));
    // Inside a comment or a string the words SET TERM change nothing.
    EXPECT_EQ(changes(parsed("-- SET TERM ^ ;\na;'SET TERM ^ ;'", ";", false)), Changes {});

    exec::TScriptPars broken = reference::splitterFor("SET TERM ^ ;a^'b", ";", false, false);
    EXPECT_THROW(broken.Parse(), exec::ParseError);
    EXPECT_EQ(changes(broken), (Changes { { 12, "^" } }));
    // A new parse starts with an empty list of changes, although the "^" from the failed one is
    // still the terminator.
    broken.SetScriptText("a;b");
    broken.Parse();
    EXPECT_EQ(changes(broken), Changes {});
}

// Statements have to outlive the text they were cut from: setting a new text does not touch them
// until the next Parse.
TEST(TScriptPars, StatementsAreCopies)
{
    exec::TScriptPars pars = parsed("select 1;select 2", ";", false);
    std::string first = pars.GetStatement(0);
    first[0] = 'X';
    // The new text has the same length and may well be written into the same memory. A statement
    // that merely pointed into the text would then read as "#" signs.
    pars.SetScriptText(std::string(pars.ScriptText().size(), '#'));
    pars.SetScriptText("");
    EXPECT_EQ(pars.GetStatement(0), "select 1");
    EXPECT_EQ(pars.GetStatement(1), "select 2");
    // There are two statements, so index 2 is the first one past the end and has to throw rather
    // than read beyond the list.
    EXPECT_THROW(pars.GetStatement(2), std::out_of_range);
}

// With TextGoesOn the text is the first part of a longer one. Parse gives the statements that no
// later byte could change, and ResumeAt tells from where the rest has to be parsed again together
// with what follows.
TEST(TScriptPars, APartOfALongerTextKeepsOnlyWhatItDecides)
{
    const struct {
        const char* name;
        std::string text;
        bool spaces;
        std::vector<std::string> statements;
        // The index right after the last cut, or 0 without one. In "a;b;" the second semicolon is
        // the last byte and not yet decided, so the next part starts again at 2, with the b.
        std::size_t resumeAt;
    } cases[] = {
        { "the last piece is left", "select 1;select 2", false, { "select 1" }, 9 },
        { "a terminator at the very end waits for the byte after it", "a;b;", false, { "a" }, 2 },
        { "with spaces required the blank after it is stepped over", "a ; b ;", true, { "a" }, 4 },
        { "a string that runs past the end", "a;'b;c", false, { "a" }, 2 },
        { "a comment that runs past the end", "a;/* b;", false, { "a" }, 2 },
        { "a dollar quote that runs past the end", "a;$$ b; c", false, { "a" }, 2 },
        { "nothing decided", "select 1", false, {}, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec::TScriptPars pars = reference::splitterFor(c.text, ";", c.spaces, false);
        // Has to be set before Parse. Without it the end of the text would count as the end of the
        // script: "select 2" would be a statement and the open string in "a;'b;c" an error.
        pars.TextGoesOn = true;
        // A string, comment or dollar quote still open at the end may be closed by the rest, so it
        // is no fault here.
        EXPECT_NO_THROW(pars.Parse());
        std::vector<std::string> got;
        for (std::size_t i = 0; i < pars.Count(); ++i)
            got.push_back(pars.GetStatement(i));
        EXPECT_EQ(got, c.statements);
        EXPECT_EQ(pars.ResumeAt(), c.resumeAt);
    }
    // A part that ends in what may be a dollar quote's tag leaves it to the rest, also where the
    // tag holds the terminator.
    exec::TScriptPars tag = reference::splitterFor("aT$xTyT", "T", false, false);
    // After the cut at index 1 the rest "$xTyT" could go on to "$xTyT$", an opening tag. The T at
    // 4 must therefore not cut yet, and parsing resumes at the dollar, index 2.
    tag.TextGoesOn = true;
    EXPECT_NO_THROW(tag.Parse());
    EXPECT_EQ(tag.Count(), 1u);
    EXPECT_EQ(tag.ResumeAt(), 2u);

    // A part that ends in the first bytes of a longer terminator leaves them to the rest, even
    // where they would open a string that a line end or a NUL byte breaks within the part.
    for (const std::string& terminator : { std::string("'\nx"), std::string("&'y\0\1;1", 7) }) {
        const std::string script = "a" + terminator + "b";
        // These cuts fall after the first byte of the terminator and before its last. "'\nx" has
        // three bytes at indexes 1 to 3, so the cuts are at 2 and 3.
        for (std::size_t cut = 2; cut < 1 + terminator.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << "cut at " << cut);
            bool pastCut = false;
            // Parsing in two parts has to put the statements where one parse of the whole script
            // puts them.
            EXPECT_EQ(reference::partsPlaces(script, terminator, false, false, cut, pastCut),
                reference::wholePlaces(script, terminator, false, false));
            EXPECT_FALSE(pastCut);
        }
    }

    // A string broken by a line end is a fault whatever follows.
    exec::TScriptPars broken = reference::splitterFor("a;'b\r\nc;", ";", false, false);
    // The line end lies inside this part and has already broken the string, so no later byte can
    // mend it. That is the difference from "a;'b;c", where the string is merely still open.
    broken.TextGoesOn = true;
    EXPECT_THROW(broken.Parse(), exec::ParseError);
}

// Scripts built from the pieces that matter to the rules, in random order, each cut by the
// splitter and by the plain step-by-step one; everything must agree, errors included. Cut in
// two parts anywhere, the statements lie where the whole text's parse has them.
TEST(TScriptPars, AgreesWithStepByStepSplitterOnRandomScripts)
{
    // Single characters can join into marks across pieces: "/" followed by "*" opens a comment,
    // and two "$" make a dollar quote. The semicolon and the blank stand twice so that they are
    // drawn twice as often. The NUL byte needs the count constructor, since a plain literal would
    // end before it.
    static const std::vector<std::string> pieces = {
        ";",
        ";",
        "^",
        "GO",
        "/",
        "-",
        "*",
        "'",
        "\"",
        "--",
        "//",
        "/*",
        "*/",
        " ",
        " ",
        "\r\n",
        "\n",
        "\r",
        "\t",
        "a",
        "select 1",
        "SET TERM ",
        "set term ",
        "x",
        std::string(1, '\0'),
        "\xe9",
        "$",
        "$$",
        "$a$",
        "$1",
        "_",
        "7",
    };
    static const std::vector<std::string> terminators
        = { ";", "^", "GO", "/", " ^", "*/", "'", ";;", "$$", "$", "a" };
    // A fixed seed makes a failing round come back on the next run. The sequence of mt19937 is
    // laid down by the C++ standard, and taking remainders instead of using a distribution class
    // keeps the draws the same across standard libraries.
    std::mt19937 random(20240611);
    for (int round = 0; round < 20000; ++round) {
        std::string script;
        // Zero to 23 pieces, so the empty script comes up too.
        const int count = static_cast<int>(random() % 24);
        for (int i = 0; i < count; ++i) {
            const std::string& piece = pieces[random() % pieces.size()];
            script += piece;
        }
        // The draws share one generator, so adding a draw, a piece or a terminator changes the
        // scripts of the rounds that follow.
        const std::string terminator = terminators[random() % terminators.size()];
        const bool spaces = random() % 2;
        const bool remove = random() % 2;

        // Both splitters get the same four inputs. A change to the cutting rules has to be made in
        // both, or the rounds that touch the rule fail here.
        const reference::Outcome got = reference::outcomeOfTScriptPars(script, terminator, spaces, remove);
        const reference::Outcome expected = reference::Splitter(script, terminator, spaces, remove).run();

        // Printed only when a check in this round fails. Together the trace gives what is needed
        // to turn the failure into a row of its own.
        SCOPED_TRACE(testing::Message() << "script \"" << script << "\" terminator \"" << terminator << "\""
                                        << (spaces ? " spaces" : "") << (remove ? " remove" : ""));
        // The checks stop at the first difference, so one wrong rule does not fill the output with
        // thousands of rounds.
        ASSERT_EQ(got.error, expected.error);
        ASSERT_EQ(got.errorAt, expected.errorAt);
        ASSERT_EQ(got.statements, expected.statements);
        ASSERT_EQ(got.terminator, expected.terminator);
        ASSERT_EQ(got.scriptText, expected.scriptText);

        // The + 1 lets the cut fall behind the last byte as well: a script of 5 bytes is cut at 0
        // to 5, and at either end one of the two parts is empty.
        const std::size_t cut = script.empty() ? 0 : random() % (script.size() + 1);
        bool pastCut = false;
        ASSERT_EQ(reference::partsPlaces(script, terminator, spaces, remove, cut, pastCut),
            reference::wholePlaces(script, terminator, spaces, remove))
            << "cut at " << cut;
        ASSERT_FALSE(pastCut);
    }
}

} // namespace
