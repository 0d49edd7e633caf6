// The editor's margin marks of the statements a script run sends, offscreen: they follow the
// text, the kind's script rules and the lines shown, also far into a large text.
#include "views/StatementMarks.h"

#include "EditorFixture.h"
#include "exec/TScriptPars.h"

#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace views {
namespace {

using Sci = QsciScintillaBase;

class StatementMarksTest : public editortest::ShownEditorTest {
protected:
    const StatementMarks& marks() { return editor.statementMarks(); }

    // Lets the idle work run until the marks are those of the text and the view.
    void settle()
    {
        for (int i = 0; i < 500 && !marks().upToDate(); ++i)
            QTest::qWait(10);
        ASSERT_TRUE(marks().upToDate());
    }

    std::pair<long, long> shownLines()
    {
        const long first = send(Sci::SCI_GETFIRSTVISIBLELINE);
        return { first, std::min(send(Sci::SCI_GETLINECOUNT) - 1, first + send(Sci::SCI_LINESONSCREEN)) };
    }

    // The lines shown where the statements begin that the splitter cuts from the text a run
    // gets (its lines joined with CR LF): one line end there for each line end here.
    std::vector<long> expectedLines(const ScriptRules& rules)
    {
        const std::string text = editor.wholeText();
        exec::TScriptPars pars;
        pars.Terminator = rules.terminator;
        pars.SpacesRequired = rules.spacesRequired;
        pars.RemoveComments = rules.removeComments;
        pars.SetScriptText(text);
        try {
            pars.Parse();
        } catch (const exec::ParseError&) {
            // the statements before the fault
        }
        const auto [first, last] = shownLines();
        std::vector<long> lines;
        long line = 0;
        std::size_t counted = 0; // line ends counted up to here
        for (std::size_t i = 0; i < pars.Count(); ++i) {
            const std::size_t offset = pars.StatementSpan(i).offset;
            line += static_cast<long>(std::count(text.begin() + static_cast<long>(counted),
                text.begin() + static_cast<long>(offset), '\n'));
            counted = offset;
            if (line >= first && line <= last && (lines.empty() || lines.back() != line))
                lines.push_back(line);
        }
        return lines;
    }

    void use(const ScriptRules& rules)
    {
        rules_ = rules;
        editor.setScriptRules(rules);
    }

    ScriptRules rules_ { true, ";", false, false };
};

TEST_F(StatementMarksTest, TheFirstLineOfEachStatementIsMarkedWhileUseTerminatorIsOn)
{
    editor.replaceWholeText(
        "select 1;\n\n-- about the next one\nselect 2\n  from t;\ninsert into t values ('a;b');\n"
        "create function f() returns int as $$ begin\nreturn 1; end $$ language plpgsql;\n"
        "/* c */ delete from t\n");
    settle();
    EXPECT_TRUE(marks().markedLines().empty()) << "Use terminator is off";
    EXPECT_EQ(send(Sci::SCI_GETMARGINWIDTHN, StatementMarks::kMargin), 0);

    use(rules_);
    settle();
    EXPECT_GT(send(Sci::SCI_GETMARGINWIDTHN, StatementMarks::kMargin), 0);
    EXPECT_EQ(marks().markedLines(), (std::vector<long> { 0, 3, 5, 6, 8 }));
    EXPECT_EQ(marks().markedLines(), expectedLines(rules_));

    // Typing follows: a terminator cuts a statement in two, an unclosed string ends the marks.
    send(Sci::SCI_GOTOPOS, static_cast<unsigned long>(send(Sci::SCI_POSITIONFROMLINE, 4)));
    QTest::keyClicks(&editor, ";");
    EXPECT_FALSE(marks().upToDate());
    settle();
    EXPECT_EQ(marks().markedLines(), (std::vector<long> { 0, 3, 4, 5, 6, 8 }));
    send(Sci::SCI_GOTOPOS, static_cast<unsigned long>(send(Sci::SCI_POSITIONFROMLINE, 5)));
    QTest::keyClicks(&editor, "'");
    settle();
    // 'insert into t values (' is a string now, a;b is not, and the quote after b never closes.
    EXPECT_EQ(marks().markedLines(), (std::vector<long> { 0, 3, 4, 5 }));
    EXPECT_EQ(marks().markedLines(), expectedLines(rules_));

    // Other rules cut otherwise; off, the margin goes.
    editor.replaceWholeText("select 1\nGO\nselect 2 GOTO x\ngo\nGO\n\nselect 3");
    use({ true, "GO", true, false });
    settle();
    EXPECT_EQ(marks().markedLines(), (std::vector<long> { 0, 2, 6 }));
    EXPECT_EQ(marks().markedLines(), expectedLines(rules_));
    use({ false, "GO", true, false });
    settle();
    EXPECT_TRUE(marks().markedLines().empty());
    EXPECT_EQ(send(Sci::SCI_GETMARGINWIDTHN, StatementMarks::kMargin), 0);
}

TEST_F(StatementMarksTest, RemoveCommentsAndSetTermAreCutAsARunCutsThem)
{
    use({ true, ";", true, true });
    // The comment before the first ";" is blank, so that ";" stands between blanks; the one
    // after "select 2" is glued to it, and the statement goes on to the ";" of line 2.
    editor.replaceWholeText(
        "select 1 /* a */; select 2;\n-- only a comment\n;\nSET TERM ^ ;\nbegin x; y; end ^\n"
        "SET TERM ; ^\nselect 3;");
    settle();
    EXPECT_EQ(marks().markedLines(), expectedLines(rules_));
    EXPECT_EQ(marks().markedLines(), (std::vector<long> { 0, 4, 6 }));
}

// With Spaces required, whether a SET TERM ends depends on the byte after its terminator: an
// edit there takes away the place a later cut goes on from.
TEST_F(StatementMarksTest, AnEditRightAfterASetTermsTerminatorReachesTheCutsAfterIt)
{
    use({ true, ";", true, false });
    std::string text = "SET TERM ^ ;\n";
    for (int i = 0; i < 3000; ++i)
        text += "x\n"; // far past the lines shown, with no terminator
    for (int i = 0; i < 100; ++i)
        text += "a ; b ^\n";
    editor.replaceWholeText(text);
    settle();
    QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
    settle();
    EXPECT_EQ(marks().markedLines(), expectedLines(rules_));
    EXPECT_FALSE(marks().markedLines().empty());

    // ";x" is no terminator: the SET TERM statement runs on to the first " ; ", and all of it
    // up to there is the new terminator, which never stands in the text.
    QTest::keyClick(&editor, Qt::Key_Home, Qt::ControlModifier);
    send(Sci::SCI_GOTOPOS, 12);
    QTest::keyClicks(&editor, "x");
    QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
    settle();
    EXPECT_EQ(marks().markedLines(), expectedLines(rules_));
}

// Far into a large text only the lines shown are marked, each time as a cut of the whole text
// would mark them: after a jump, while paging back, after typing there and after an edit at
// the top that changes every statement after it.
TEST_F(StatementMarksTest, ALargeTextIsMarkedWhereItIsShown)
{
    std::string text;
    for (int i = 0; text.size() < 6'000'000; ++i) {
        text += "insert into t values (" + std::to_string(i) + ", 'a;b', $$c;d$$);\n";
        if (i % 7 == 0)
            text += "update t\n   set n = n + 1 -- ;\n where n < " + std::to_string(i) + ";\n";
    }
    text += "select 1\n";
    use(rules_);
    editor.replaceWholeText(text);
    settle();
    EXPECT_EQ(marks().markedLines(), expectedLines(rules_));
    EXPECT_FALSE(marks().markedLines().empty());

    QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
    settle();
    EXPECT_EQ(marks().markedLines(), expectedLines(rules_)) << "at the end";
    for (int page = 0; page < 3; ++page) {
        QTest::keyClick(&editor, Qt::Key_PageUp);
        settle();
        EXPECT_EQ(marks().markedLines(), expectedLines(rules_)) << "page " << page;
    }
    QTest::keyClick(&editor, Qt::Key_End);
    QTest::keyClicks(&editor, "; select 2");
    settle();
    EXPECT_EQ(marks().markedLines(), expectedLines(rules_)) << "after typing";

    QTest::keyClick(&editor, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(&editor, "SET TERM ^ ;");
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
    settle();
    EXPECT_EQ(marks().markedLines(), expectedLines(rules_)) << "no terminator after SET TERM";
    EXPECT_TRUE(marks().markedLines().empty());
}

} // namespace
} // namespace views
