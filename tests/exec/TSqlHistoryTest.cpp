/*
 * Replays lists of user actions against exec::TSqlHistory and compares its visible state with the
 * expected one after each action. A Step holds the action and what must be true afterwards;
 * perform plays the window's part, and runSteps carries one history and one editor text through
 * the list, so a step's outcome depends on the steps before it. One sequence runs as a plain test,
 * while the named Sequence values feed the same runSteps as parameters: Edges covers the cursor at
 * its limits and after stepping back, Drafts covers text that was typed but not run.
 */
#include "exec/TSqlHistory.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// What the window does with the history: the two kinds of run, the two history buttons, which
// act only when enabled (a_Prev exactly when not IsFirst, a_next when not IsLast or when the
// draft can come back), and typing, which changes the editor's text alone.
enum class Action { None, Query, Script, Prev, Next, Type };

// The expected values are written in full in each step, not as changes from the step before. The
// cursor may equal the number of entries, which is the place past the last one: after queries A
// and B it is 2, and a_Prev from there shows the entry at 1. Only runs and typing read the text
// field.
struct Step {
    const char* name;
    Action action;
    std::string text; // the run's or the typed text
    std::vector<std::string> entries;
    int cursor;
    bool prevEnabled;
    bool nextEnabled;
    std::string editor; // what the editor shows afterwards (a button replaces it)
};

// The editor is passed by reference because the buttons both read it, to keep a draft, and replace
// it.
void perform(exec::TSqlHistory& history, const Step& step, std::string& editor)
{
    switch (step.action) {
    case Action::None:
        break;
    case Action::Query:
        editor = step.text;
        // AddText appends the text but moves the cursor on by one only, not to the end. With
        // entries A, B, C and the cursor at 0, a query gives four entries and cursor 1.
        history.AddText(editor);
        break;
    case Action::Script:
        editor = step.text;
        history.AddText(editor);
        // A script ends on its own entry, not past it: a first script leaves the cursor at 0 where
        // a first query leaves it at 1, so a_Prev stays disabled.
        history.MoveLast();
        break;
    case Action::Prev:
        if (!history.IsFirst()) {
            // The draft has to be offered before the editor is overwritten, or the typed text
            // would be lost. An empty text, or one equal to an entry, is offered too but is not
            // kept.
            history.KeepDraft(editor);
            history.MovePrior();
            editor = history.CurrentText();
        }
        break;
    case Action::Next:
        // Entries come before the draft. With A and B, the cursor at 0 and a draft D, the first
        // press shows B at 1 and the second brings D.
        if (!history.IsLast()) {
            history.KeepDraft(editor);
            history.MoveNext();
            editor = history.CurrentText();
        } else if (history.CanRestoreDraft()) {
            // Bringing the draft back also puts the cursor past the last entry, so with one entry
            // it goes from 0 to 1 and a_Prev is enabled again.
            editor = history.RestoreDraft();
        }
        break;
    case Action::Type:
        // The history is not told about typing; it learns of the text when a run adds it or a
        // button passes it to KeepDraft.
        editor = step.text;
        break;
    }
}

void runSteps(const std::vector<Step>& steps)
{
    exec::TSqlHistory history;
    std::string editor;
    for (const Step& step : steps) {
        // All steps share the checks below, so the step's name in the trace is what tells a
        // failing row from the others.
        SCOPED_TRACE(step.name);
        perform(history, step, editor);
        std::vector<std::string> entries;
        for (int i = 0; i < history.Count(); ++i)
            entries.push_back(history[i]);
        // The checks do not stop the loop. As the state is carried on, one wrong step can make
        // later ones fail too, so read the first failure first.
        EXPECT_EQ(entries, step.entries);
        EXPECT_EQ(history.Cursor, step.cursor);
        EXPECT_EQ(!history.IsFirst(), step.prevEnabled);
        // This is the condition perform uses for a_next; the two must stay alike, or a step could
        // act through a button reported as disabled.
        EXPECT_EQ(!history.IsLast() || history.CanRestoreDraft(), step.nextEnabled);
        EXPECT_EQ(editor, step.editor);
    }
}

// The editor always shows a text just run or brought back here, so no draft is ever kept and
// the buttons do exactly what they did without drafts.
TEST(TSqlHistory, WorkedSequenceFromAFreshHistory)
{
    // Script C starts with the cursor at 1 in A, B; it is appended as entry 2 and the cursor moves
    // there. The a_Prev after it therefore shows B, not C, and leaves a_next enabled for C.
    runSteps({
        { "start", Action::None, "", {}, 0, false, false, "" },
        { "query A succeeds", Action::Query, "A", { "A" }, 1, true, false, "A" },
        { "query B succeeds", Action::Query, "B", { "A", "B" }, 2, true, false, "B" },
        { "prev shows B", Action::Prev, "", { "A", "B" }, 1, true, false, "B" },
        { "prev shows A", Action::Prev, "", { "A", "B" }, 0, false, true, "A" },
        { "next shows B", Action::Next, "", { "A", "B" }, 1, true, false, "B" },
        { "script C finishes", Action::Script, "C", { "A", "B", "C" }, 2, true, false, "C" },
        { "prev shows B", Action::Prev, "", { "A", "B", "C" }, 1, true, true, "B" },
    });
}

// The sequence's name becomes part of the test's name, where GoogleTest accepts only letters,
// digits and underscores and wants no duplicates. Step names only go into the trace and may
// contain blanks.
struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Sequence; without it a failing parameter is printed as raw bytes.
void PrintTo(const Sequence& s, std::ostream* os)
{
    *os << s.name;
}

class HistorySequence : public testing::TestWithParam<Sequence> { };

TEST_P(HistorySequence, FollowsTheCursorRules)
{
    runSteps(GetParam().steps);
}

// With no entry both buttons must leave the cursor at 0 and the editor empty. With one query
// a_Prev works once, from 1 to 0, and a second press changes nothing.
INSTANTIATE_TEST_SUITE_P(Edges, HistorySequence,
    testing::Values(Sequence { "NoEntryBothButtonsDisabledAndIdle",
                        {
                            { "prev", Action::Prev, "", {}, 0, false, false, "" },
                            { "next", Action::Next, "", {}, 0, false, false, "" },
                        } },
        Sequence { "OneQueryPrevShowsItThenDisables",
            {
                { "query", Action::Query, "Q", { "Q" }, 1, true, false, "Q" },
                { "prev", Action::Prev, "", { "Q" }, 0, false, false, "Q" },
                { "prev again", Action::Prev, "", { "Q" }, 0, false, false, "Q" },
            } },
        Sequence { "OneScriptBothStayDisabled",
            {
                { "script", Action::Script, "S", { "S" }, 0, false, false, "S" },
            } },
        // Stepped back to entry k, a query appends at the end while the cursor moves to k + 1.
        Sequence { "QueryAfterSteppingBack",
            {
                { "A", Action::Query, "A", { "A" }, 1, true, false, "A" },
                { "B", Action::Query, "B", { "A", "B" }, 2, true, false, "B" },
                { "C", Action::Query, "C", { "A", "B", "C" }, 3, true, false, "C" },
                { "prev shows C", Action::Prev, "", { "A", "B", "C" }, 2, true, false, "C" },
                { "prev shows B", Action::Prev, "", { "A", "B", "C" }, 1, true, true, "B" },
                { "prev shows A", Action::Prev, "", { "A", "B", "C" }, 0, false, true, "A" },
                { "same text again", Action::Query, "A", { "A", "B", "C", "A" }, 1, true, true, "A" },
                { "next shows entry k + 2", Action::Next, "", { "A", "B", "C", "A" }, 2, true, true, "C" },
                { "prev shows entry k + 1", Action::Prev, "", { "A", "B", "C", "A" }, 1, true, true, "B" },
                { "prev shows entry k", Action::Prev, "", { "A", "B", "C", "A" }, 0, false, true, "A" },
            } }),
    [](const testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

// A text no run added, replaced by a history button, comes back by a_next from the last entry.
INSTANTIATE_TEST_SUITE_P(Drafts, HistorySequence,
    testing::Values(Sequence { "TypedTextComesBack",
                        {
                            { "A", Action::Query, "A", { "A" }, 1, true, false, "A" },
                            { "type D", Action::Type, "D", { "A" }, 1, true, false, "D" },
                            { "prev keeps D", Action::Prev, "", { "A" }, 0, false, true, "A" },
                            { "next brings D", Action::Next, "", { "A" }, 1, true, false, "D" },
                            { "prev again", Action::Prev, "", { "A" }, 0, false, true, "A" },
                        } },
        Sequence { "BackFromFurtherBack",
            {
                { "A", Action::Query, "A", { "A" }, 1, true, false, "A" },
                { "B", Action::Query, "B", { "A", "B" }, 2, true, false, "B" },
                { "type D", Action::Type, "D", { "A", "B" }, 2, true, false, "D" },
                { "prev shows B", Action::Prev, "", { "A", "B" }, 1, true, true, "B" },
                { "prev shows A", Action::Prev, "", { "A", "B" }, 0, false, true, "A" },
                { "next shows B", Action::Next, "", { "A", "B" }, 1, true, true, "B" },
                { "next brings D", Action::Next, "", { "A", "B" }, 2, true, false, "D" },
            } },
        // An entry changed in the editor is a text of its own, also when a_next replaces it.
        Sequence { "AnEditedEntryIsKept",
            {
                { "A", Action::Query, "A", { "A" }, 1, true, false, "A" },
                { "B", Action::Query, "B", { "A", "B" }, 2, true, false, "B" },
                { "prev shows B", Action::Prev, "", { "A", "B" }, 1, true, false, "B" },
                { "prev shows A", Action::Prev, "", { "A", "B" }, 0, false, true, "A" },
                { "edit A", Action::Type, "A2", { "A", "B" }, 0, false, true, "A2" },
                { "next keeps A2", Action::Next, "", { "A", "B" }, 1, true, true, "B" },
                { "next brings A2", Action::Next, "", { "A", "B" }, 2, true, false, "A2" },
            } },
        Sequence { "EmptyOrAnEntryIsNoDraft",
            {
                { "A", Action::Query, "A", { "A" }, 1, true, false, "A" },
                { "B", Action::Query, "B", { "A", "B" }, 2, true, false, "B" },
                { "cleared", Action::Type, "", { "A", "B" }, 2, true, false, "" },
                { "prev shows B", Action::Prev, "", { "A", "B" }, 1, true, false, "B" },
                { "type A", Action::Type, "A", { "A", "B" }, 1, true, false, "A" },
                { "prev shows A", Action::Prev, "", { "A", "B" }, 0, false, true, "A" },
                { "next shows B", Action::Next, "", { "A", "B" }, 1, true, false, "B" },
            } },
        // A draft that was run is an entry now; a script leaves the cursor on the last entry,
        // from where a draft made before comes back.
        Sequence { "RunningTheDraftDropsIt",
            {
                { "A", Action::Query, "A", { "A" }, 1, true, false, "A" },
                { "type D", Action::Type, "D", { "A" }, 1, true, false, "D" },
                { "prev keeps D", Action::Prev, "", { "A" }, 0, false, true, "A" },
                { "type D again", Action::Type, "D", { "A" }, 0, false, true, "D" },
                { "run D", Action::Query, "D", { "A", "D" }, 1, true, false, "D" },
            } },
        Sequence { "AfterAScript",
            {
                { "A", Action::Query, "A", { "A" }, 1, true, false, "A" },
                { "type D", Action::Type, "D", { "A" }, 1, true, false, "D" },
                { "prev keeps D", Action::Prev, "", { "A" }, 0, false, true, "A" },
                { "script S", Action::Script, "S", { "A", "S" }, 1, true, true, "S" },
                { "next brings D", Action::Next, "", { "A", "S" }, 2, true, false, "D" },
            } }),
    [](const testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

} // namespace
