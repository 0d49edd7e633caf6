/*
 * Keeps run texts in order beside a single editor draft; adding a text equal to the draft drops
 * the draft.
 */
#include "exec/TSqlHistory.h"

#include <algorithm>
#include <utility>

namespace exec {

void TSqlHistory::AddText(std::string text)
{
    // The draft ran: the history holds it now.
    if (hasDraft_ && draft_ == text) {
        hasDraft_ = false;
        std::string().swap(draft_);
    }
    entries_.push_back(std::move(text));
    ++Cursor;
}

void TSqlHistory::KeepDraft(const std::string& editorText)
{
    if (editorText.empty() || (hasDraft_ && draft_ == editorText)
        || std::find(entries_.begin(), entries_.end(), editorText) != entries_.end())
        return;
    draft_ = editorText;
    hasDraft_ = true;
}

std::string TSqlHistory::RestoreDraft()
{
    Cursor = Count();
    hasDraft_ = false;
    return std::exchange(draft_, std::string());
}

void TSqlHistory::MoveNext()
{
    // A cursor one past the end counts as last too, so it stays put.
    if (!IsLast())
        ++Cursor;
}

void TSqlHistory::MovePrior()
{
    // From one past the end this reaches the newest entry: with 3 entries, 3 becomes 2.
    if (!IsFirst())
        --Cursor;
}

} // namespace exec
