/*
 * Checks how UndoHistory stores, joins and drops steps. Two helpers build steps of one insertion
 * or deletion; record takes them in, and undo and redo hand them back for the tests to look at.
 * The tests cover the byte limit, the loss of redo steps after a new edit, and the joining of
 * typed steps into one.
 */
#include "views/UndoHistory.h"

#include <gtest/gtest.h>

namespace views {
namespace {

UndoStep insertStep(long pos, std::string bytes, bool typing = false)
{
    UndoStep step;
    // Taken before the move below, which may leave bytes empty.
    const std::size_t size = bytes.size();
    step.add({ pos, true, std::move(bytes) }, size, UndoHistory::kDefaultLimit);
    // Marks the step as typed, which lets the history join it to its neighbour; steps without the
    // mark stay apart here even when they touch.
    step.typing = typing;
    return step;
}

UndoStep deleteStep(long pos, std::string bytes, bool typing)
{
    UndoStep step;
    const std::size_t size = bytes.size();
    step.add({ pos, false, std::move(bytes) }, size, UndoHistory::kDefaultLimit);
    step.typing = typing;
    return step;
}

TEST(UndoHistory, KeepsStepsUpToTheLimitExactly)
{
    UndoHistory history;
    EXPECT_EQ(history.limit(), 65536u);
    history.record(insertStep(0, std::string(40000, 'a')));
    // 40000 + 25536 is exactly 65536: a total equal to the limit still fits.
    history.record(insertStep(40000, std::string(25536, 'b')));
    EXPECT_EQ(history.storedBytes(), 65536u);
    EXPECT_EQ(history.stepCount(), 2u);
}

TEST(UndoHistory, DropsTheOldestStepsUntilTheTotalFits)
{
    UndoHistory history;
    history.record(insertStep(0, std::string(30000, 'a')));
    history.record(insertStep(30000, std::string(30000, 'b')));
    // The third step brings the total to 90000, over 65536; dropping the oldest leaves 60000,
    // which fits.
    history.record(insertStep(60000, std::string(30000, 'c')));
    ASSERT_EQ(history.stepCount(), 2u);
    EXPECT_EQ(history.storedBytes(), 60000u);
    EXPECT_EQ(history.undo().ops.front().bytes.front(), 'c');
    EXPECT_EQ(history.undo().ops.front().bytes.front(), 'b');
    EXPECT_FALSE(history.canUndo());
}

TEST(UndoHistory, AStepOverTheLimitIsNotKeptAndTakesTheOthersWithIt)
{
    UndoHistory history;
    history.record(insertStep(0, "abc"));
    UndoStep big;
    // The size is passed apart from the bytes, so one byte over the limit can be claimed without
    // building such a string.
    big.add({ 3, true, {} }, 65537, history.limit());
    EXPECT_TRUE(big.oversized);
    EXPECT_TRUE(big.ops.empty()) << "the bytes of an oversized step are not kept";
    // The step "abc" has to go as well: it belongs to the text before the big change, which can no
    // longer be undone.
    history.record(std::move(big));
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.storedBytes(), 0u);
}

TEST(UndoHistory, ANewStepAfterUndoDropsTheRedoSteps)
{
    UndoHistory history;
    history.record(insertStep(0, "a"));
    history.record(insertStep(1, "b"));
    history.undo();
    ASSERT_TRUE(history.canRedo());
    // Takes the place of the undone "b", whose byte leaves the total too: "a" and "c" make 2.
    history.record(insertStep(1, "c"));
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.stepCount(), 2u);
    EXPECT_EQ(history.storedBytes(), 2u);
}

TEST(UndoHistory, UndoAndRedoWalkTheSteps)
{
    UndoHistory history;
    EXPECT_FALSE(history.canUndo());
    history.record(insertStep(0, "a"));
    history.record(insertStep(5, "b"));
    EXPECT_EQ(history.undo().ops.front().pos, 5);
    EXPECT_EQ(history.undo().ops.front().pos, 0);
    EXPECT_FALSE(history.canUndo());
    // After two undos redo starts with the oldest step, and the history then stands between the
    // two, with one to go each way.
    EXPECT_EQ(history.redo().ops.front().pos, 0);
    EXPECT_TRUE(history.canUndo());
    EXPECT_TRUE(history.canRedo());
    history.clear();
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
}

TEST(UndoHistory, TypingJoinsWhileItStaysContiguous)
{
    UndoHistory history;
    for (long i = 0; i < 6; ++i)
        history.record(insertStep(i, std::string(1, "select"[i]), true));
    ASSERT_EQ(history.stepCount(), 1u);
    // The six letters are one operation, not six in one step, so the first one holds the whole
    // word.
    EXPECT_EQ(history.undo().ops.front().bytes, "select");

    UndoHistory words;
    const std::string typed = "ab c";
    // "a", "b" and the space join; the "c" after the space starts the second step.
    for (long i = 0; i < 4; ++i)
        words.record(insertStep(i, std::string(1, typed[static_cast<std::size_t>(i)]), true));
    EXPECT_EQ(words.stepCount(), 2u) << "a word after a separator is a step of its own";

    UndoHistory jump;
    jump.record(insertStep(0, "a", true));
    jump.record(insertStep(7, "b", true));
    // Position 8 follows right on the "b" at 7, yet a line end does not join. The "b" stands apart
    // for its jump from 0 to 7.
    jump.record(insertStep(8, "\r\n", true));
    EXPECT_EQ(jump.stepCount(), 3u);
}

TEST(UndoHistory, BackspaceAndDeleteJoinToo)
{
    UndoHistory backspace;
    backspace.record(deleteStep(5, "c", true));
    backspace.record(deleteStep(4, "b", true));
    // Each Backspace removes the byte before the last one, so its byte goes in front and the
    // position moves down: "c", "b", "a" from 5 to 3 become "abc" at 3.
    backspace.record(deleteStep(3, "a", true));
    ASSERT_EQ(backspace.stepCount(), 1u);
    const UndoOp& removed = backspace.undo().ops.front();
    EXPECT_EQ(removed.pos, 3);
    EXPECT_EQ(removed.bytes, "abc");

    UndoHistory forward;
    forward.record(deleteStep(3, "a", true));
    // With Delete the position stays at 3 while the text moves up, so the bytes are appended: "a",
    // then "b", give "ab".
    forward.record(deleteStep(3, "b", true));
    ASSERT_EQ(forward.stepCount(), 1u);
    EXPECT_EQ(forward.undo().ops.front().bytes, "ab");
}

} // namespace
} // namespace views
