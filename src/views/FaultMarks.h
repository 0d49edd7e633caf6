#pragma once

#include "views/LineEnds.h"

#include <cstddef>
#include <utility>
#include <vector>

class QsciScintillaBase;

namespace views {

/// Where the last script run failed, shown in the editor while its text stays as it was: each
/// failed statement is underlined and the caret goes to the first one; a string or comment
/// that does not close gets the caret where it begins. The places come in the run's text
/// (the editor's lines joined with CR LF).
class FaultMarks {
public:
    explicit FaultMarks(QsciScintillaBase& editor);

    /// A run begins: the marks of the last one go.
    void clear();
    /// The statement at [offset, offset + length) of the run's text failed.
    void statementFailed(std::size_t offset, std::size_t length);
    /// The script could not be cut: the unclosed string or comment begins at offset.
    void unclosedAt(std::size_t offset);
    /// The text is about to change: the marks no longer say where anything is.
    void textAboutToChange();

    /// The underlined ranges, [from, to) of the editor's text.
    std::vector<std::pair<long, long>> ranges() const;

private:
    long editorPosition(std::size_t joined);
    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;

    QsciScintillaBase& editor_;
    JoinedPlaces places_;
    bool marked_ = false; // a statement is underlined
    bool caretMoved_ = false; // the caret went to the first fault of the run
};

} // namespace views
