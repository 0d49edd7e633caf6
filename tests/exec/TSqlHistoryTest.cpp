#include "exec/TSqlHistory.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// What the window does with the history: the two kinds of run and the two history buttons,
// which act only when enabled (enabled exactly when not IsFirst / not IsLast).
enum class Action { None, Query, Script, Prev, Next };

struct Step {
    const char* name;
    Action action;
    std::string text; // the run's text
    std::vector<std::string> entries;
    int cursor;
    bool prevEnabled;
    bool nextEnabled;
    std::string editor; // what the editor shows afterwards (a button replaces it)
};

void perform(exec::TSqlHistory& history, const Step& step, std::string& editor)
{
    switch (step.action) {
    case Action::None:
        break;
    case Action::Query:
        editor = step.text;
        history.AddText(editor);
        break;
    case Action::Script:
        editor = step.text;
        history.AddText(editor);
        history.MoveLast();
        break;
    case Action::Prev:
        if (!history.IsFirst()) {
            history.MovePrior();
            editor = history.CurrentText();
        }
        break;
    case Action::Next:
        if (!history.IsLast()) {
            history.MoveNext();
            editor = history.CurrentText();
        }
        break;
    }
}

void runSteps(const std::vector<Step>& steps)
{
    exec::TSqlHistory history;
    std::string editor;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        perform(history, step, editor);
        std::vector<std::string> entries;
        for (int i = 0; i < history.Count(); ++i)
            entries.push_back(history[i]);
        EXPECT_EQ(entries, step.entries);
        EXPECT_EQ(history.Cursor, step.cursor);
        EXPECT_EQ(!history.IsFirst(), step.prevEnabled);
        EXPECT_EQ(!history.IsLast(), step.nextEnabled);
        EXPECT_EQ(editor, step.editor);
    }
}

TEST(TSqlHistory, WorkedSequenceFromAFreshHistory)
{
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

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Sequence& s, std::ostream* os)
{
    *os << s.name;
}

class HistorySequence : public testing::TestWithParam<Sequence> { };

TEST_P(HistorySequence, FollowsTheCursorRules)
{
    runSteps(GetParam().steps);
}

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

} // namespace
