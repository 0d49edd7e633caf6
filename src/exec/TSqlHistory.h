#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace exec {

/// The texts of the runs that reached their end, oldest first, for this program run only, with
/// a cursor the history buttons step through. The cursor may stand one place past the last
/// entry (after a query or a single command); it is never read there.
///
/// Beside the entries it keeps one draft: the text the editor held when a history button
/// replaced it, if no run had added that text, so that stepping back never loses what was
/// being typed. From the last entry the draft comes back (CanRestoreDraft, RestoreDraft).
class TSqlHistory {
public:
    /// Index of the current entry; 0 when created.
    int Cursor = 0;

    /// Appends the text as the last entry and moves the cursor on by one, wherever it stood.
    void AddText(std::string text);
    /// The entry at Cursor. Call only after MovePrior or MoveNext, which keep it in the list.
    const std::string& CurrentText() const { return entries_.at(static_cast<std::size_t>(Cursor)); }
    bool IsFirst() const { return Cursor <= 0; }
    bool IsLast() const { return Cursor >= Count() - 1; }
    void MoveLast() { Cursor = Count() - 1; }
    void MoveNext();
    void MovePrior();

    /// Before a history button replaces the editor's text: keeps that text as the draft when it
    /// is not empty and no entry holds it (a run has not added it). An empty text leaves the
    /// draft as it was.
    void KeepDraft(const std::string& editorText);
    bool HasDraft() const { return hasDraft_; }
    /// The draft can come back: the cursor stands on the last entry.
    bool CanRestoreDraft() const { return hasDraft_ && Cursor == Count() - 1; }
    /// Moves the cursor one past the last entry, where a run leaves it, and hands the draft
    /// over; it is no longer kept. Call only when CanRestoreDraft().
    std::string RestoreDraft();

    int Count() const { return static_cast<int>(entries_.size()); }
    const std::string& operator[](int index) const { return entries_.at(static_cast<std::size_t>(index)); }

private:
    std::vector<std::string> entries_;
    std::string draft_;
    bool hasDraft_ = false;
};

} // namespace exec
