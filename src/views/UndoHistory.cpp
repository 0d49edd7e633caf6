/*
 * Keeps the editor's changes as a row of steps with a position between those to undo and those to
 * redo. New steps are recorded at the position, where typing may merge into the step before it.
 * The stored total stays equal to the sum of the step sizes, and going over the limit drops steps
 * from the oldest end.
 */
#include "views/UndoHistory.h"

namespace views {

namespace {

bool hasLineEnd(const std::string& bytes)
{
    return bytes.find_first_of("\r\n") != std::string::npos;
}

// Typing joins the previous typed step while it goes on where that one stopped; a word typed
// after a separator starts a step of its own, and so does everything after a line end.
bool joinTyping(UndoStep& last, const UndoStep& next)
{
    if (!last.typing || !next.typing || last.ops.size() != 1 || next.ops.size() != 1)
        return false;
    UndoOp& a = last.ops.front();
    const UndoOp& b = next.ops.front();
    if (a.insert != b.insert || hasLineEnd(a.bytes) || hasLineEnd(b.bytes) || a.bytes.empty()
        || b.bytes.empty())
        return false;
    if (a.insert) {
        if (b.pos != a.pos + static_cast<long>(a.bytes.size()))
            return false;
        // After "foo " a typed "b" starts a new step, while a space after "foo" still joins it.
        if (isEditorSeparator(a.bytes.back()) && !isEditorSeparator(b.bytes.front()))
            return false;
        a.bytes += b.bytes;
    } else if (b.pos + static_cast<long>(b.bytes.size()) == a.pos) { // Backspace
        // Backspace removes leftwards: "b" at 5, then "a" at 4, become "ab" at 4.
        a.bytes.insert(0, b.bytes);
        a.pos = b.pos;
    } else if (b.pos == a.pos) { // Delete
        a.bytes += b.bytes;
    } else {
        return false;
    }
    last.size += next.size;
    return true;
}

} // namespace

void UndoStep::add(UndoOp op, std::size_t length, std::size_t limit)
{
    size += length;
    if (oversized)
        return;
    if (size > limit) {
        // From here on only size grows; the bytes held so far are released.
        oversized = true;
        ops.clear();
        ops.shrink_to_fit();
        return;
    }
    ops.push_back(std::move(op));
}

void UndoHistory::record(UndoStep step)
{
    if (step.ops.empty() && !step.oversized)
        return;
    // Must come before joining, so that steps_.back() is the step just before the position.
    dropRedoSteps();
    if (step.oversized) {
        // Earlier steps go too, as their positions do not account for a change that was not kept.
        clear();
        return;
    }
    // Read before the step is moved away.
    const std::size_t size = step.size;
    if (steps_.empty() || !joinTyping(steps_.back(), step)) {
        steps_.push_back(std::move(step));
        ++position_;
    }
    stored_ += size;
    while (stored_ > limit_ && !steps_.empty())
        dropOldest();
}

const UndoStep& UndoHistory::undo()
{
    // The reference holds only until the history is next changed by record() or clear().
    return steps_[--position_];
}

const UndoStep& UndoHistory::redo()
{
    return steps_[position_++];
}

void UndoHistory::clear()
{
    steps_.clear();
    position_ = 0;
    stored_ = 0;
}

void UndoHistory::dropRedoSteps()
{
    while (steps_.size() > position_) {
        stored_ -= steps_.back().size;
        steps_.pop_back();
    }
}

void UndoHistory::dropOldest()
{
    stored_ -= steps_.front().size;
    steps_.pop_front();
    if (position_ > 0)
        --position_;
}

} // namespace views
