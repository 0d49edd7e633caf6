#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace exec {

/// The texts of the runs that reached their end, oldest first, for this program run only, with
/// a cursor the history buttons step through. The cursor may stand one place past the last
/// entry (after a query or a single command); it is never read there.
class TSqlHistory {
public:
    /// Index of the current entry; 0 when created.
    int Cursor = 0;

    /// Appends the text as the last entry and moves the cursor on by one, wherever it stood.
    void AddText(const std::string& text);
    /// The entry at Cursor. Call only after MovePrior or MoveNext, which keep it in the list.
    const std::string& CurrentText() const { return entries_.at(static_cast<std::size_t>(Cursor)); }
    bool IsFirst() const { return Cursor <= 0; }
    bool IsLast() const { return Cursor >= Count() - 1; }
    void MoveLast() { Cursor = Count() - 1; }
    void MoveNext();
    void MovePrior();

    int Count() const { return static_cast<int>(entries_.size()); }
    const std::string& operator[](int index) const { return entries_.at(static_cast<std::size_t>(index)); }

private:
    std::vector<std::string> entries_;
};

} // namespace exec
