#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace views {

/// The editor's word separators (tab, space, ",", ".", ":", ";"): where word-wise moves and
/// double-click selection stop, and where typing starts a new undo step.
inline bool isEditorSeparator(char c)
{
    return c == ' ' || c == '\t' || c == ',' || c == '.' || c == ':' || c == ';';
}

/// One change of the text: bytes inserted at pos, or bytes removed from pos.
struct UndoOp {
    long pos = 0;
    bool insert = true;
    std::string bytes;
};

/// The changes of one user action (a key, a paste, a drop, ...), undone and redone together.
struct UndoStep {
    std::vector<UndoOp> ops;
    /// Bytes the step needs: what it removed (to undo) and what it inserted (to redo).
    std::size_t size = 0;
    /// The step needs more than the limit, so its bytes were not even kept.
    bool oversized = false;
    /// A typed character, Backspace or Delete: such steps join with the one before them while
    /// they stay contiguous (a typed word is undone as one).
    bool typing = false;

    /// Whether a change of length bytes still fits under limit; when it does not, the caller
    /// need not read its bytes.
    bool fits(std::size_t length, std::size_t limit) const { return !oversized && size + length <= limit; }
    /// Adds a change of length bytes (op.bytes, or nothing once it does not fit).
    void add(UndoOp op, std::size_t length, std::size_t limit);
};

/// The editor's undo history, bounded by the bytes it stores, not by a number of steps. A new
/// step drops the steps that could have been redone; then, while the total is over the limit,
/// the oldest steps go, so a step that alone needs more than the limit goes as well and such a
/// change cannot be undone.
class UndoHistory {
public:
    static constexpr std::size_t kDefaultLimit = 65536;

    explicit UndoHistory(std::size_t limit = kDefaultLimit)
        : limit_(limit)
    {
    }

    std::size_t limit() const { return limit_; }
    /// Adds a step (empty steps are ignored).
    void record(UndoStep step);
    bool canUndo() const { return position_ > 0; }
    bool canRedo() const { return position_ < steps_.size(); }
    /// The step to revert (call only when canUndo()); the position moves back over it.
    const UndoStep& undo();
    /// The step to apply again (call only when canRedo()); the position moves forward over it.
    const UndoStep& redo();
    void clear();

    std::size_t storedBytes() const { return stored_; }
    std::size_t stepCount() const { return steps_.size(); }

private:
    void dropRedoSteps();
    void dropOldest();

    std::size_t limit_;
    std::deque<UndoStep> steps_;
    std::size_t position_ = 0; // steps before it can be undone, the rest redone
    std::size_t stored_ = 0;
};

} // namespace views
