#pragma once

#include <QWidget>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace views {

class SqlEditor;

/// Find and replace in the editor: a one-line strip under the text, hidden until Find or
/// Replace opens it, so it never covers the text. The found text is selected in the editor
/// and boxed (the selection itself shows only while the editor has the focus). The search
/// runs over the editor's bytes and keeps up with texts of hundreds of megabytes; a search
/// that passes the end goes on from the start, and the strip says so.
class FindBar final : public QWidget {
    Q_OBJECT
public:
    FindBar(SqlEditor& editor, QWidget* parent = nullptr);

    /// Find (Ctrl+F): shows the strip without the replace part, the editor's selection of one
    /// line as the text to find, the find field focused.
    void showFind();
    /// Replace (Ctrl+H): the same with the replace part.
    void showReplace();
    /// Find next (F3), Find previous (Shift+F3): the next match after the selection, the last
    /// one before it. With nothing to find they show the strip.
    void findNext();
    void findPrevious();
    /// Replaces the selection when it is the text to find, then finds the next one.
    void replace();
    /// Replaces every match of the text, as one undo step; the strip says how many.
    void replaceAll();
    /// Hides the strip and gives the editor the focus back.
    void closeBar();

    QLineEdit* e_find;
    QLineEdit* e_replace;
    QCheckBox* ch_matchcase;
    QToolButton* sb_findprev;
    QToolButton* sb_findnext;
    QLabel* l_replace;
    QToolButton* sb_replace;
    QToolButton* sb_replaceall;
    /// "Not found", "Passed the end, on from the start", "N replaced", or nothing.
    QLabel* l_findstate;
    QToolButton* sb_findclose;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Match {
        long start;
        long end;
    };

    void open(bool withReplace);
    std::optional<Match> search(long from, bool forward) const;
    std::optional<Match> searchOnce(long from, bool forward) const;
    void find(bool forward, bool fromSelectionStart);
    void show(const Match& match);
    void clearFound();
    bool selectionIsMatch() const;
    void closeUndoStep();
    std::string needle() const;

    SqlEditor& editor_;
};

} // namespace views
