#pragma once

#include "views/FaultMarks.h"
#include "views/ScriptRules.h"
#include "views/ScrollWidth.h"
#include "views/UndoHistory.h"

#include <QString>
#include <QTimer>
#include <Qsci/qsciscintilla.h>
#include <memory>
#include <string>
#include <string_view>

class QMenu;

namespace platform {
class Dialogs;
}

namespace views {

class SqlHighlighter;
class StatementMarks;

/// The SQL editor of the main window (PlusMemo1): a QScintilla control configured as the pane
/// needs it, with the SQL highlighter, an undo history of our own bounded by bytes, and the
/// pane's commands (load a file, clear the input, choose the font).
///
/// The text is bytes: whatever is loaded or typed comes back unchanged through wholeText(),
/// except that the lines are joined with CR LF.
///
/// Large files: a file is shown as soon as its first part is in, and the rest follows in steps
/// while the event loop runs; a key, a drop or a read of the text completes the load first.
/// The control's own notifications of inserted and deleted text are switched off (its
/// accessibility support counts the characters from the start of the text on each of them),
/// the history listens to the notifications that come before a change instead.
class SqlEditor final : public QsciScintilla {
    Q_OBJECT
public:
    explicit SqlEditor(QWidget* parent = nullptr);
    ~SqlEditor() override;

    /// The whole text: the lines joined with CR LF, every other byte as loaded or typed.
    std::string wholeText();
    /// Replaces the whole text (a history recall). The text ends at a first NUL byte, LF CR
    /// counts as one line end. The undo history is emptied; changed() follows.
    void replaceWholeText(std::string_view text);
    /// Loads a file's bytes as the whole text, as replaceWholeText() does. A file that cannot
    /// be opened throws platform::Error "Cannot open file <path>", and the text and the undo
    /// history stay as they were. A file that holds a NUL byte or stops being readable half
    /// way loads up to there, and loadCut() says so.
    void loadFile(const QString& path);
    /// "Clear input": empties the text and the undo history; nothing happens when the editor
    /// is already empty.
    void clearInput();

    /// A load is still bringing in the rest of its file.
    bool isLoading() const { return load_ != nullptr; }
    /// Brings in the rest of the file being loaded now.
    void finishLoading();

    bool canUndo();
    bool canRedo();
    void undo() override;
    void redo() override;
    const UndoHistory& history() const { return history_; }

    QFont editorFont() const;
    void setEditorFont(const QFont& font);

    /// "Load SQL file": the file dialog (on the name chosen last), then loadFile(); a failure
    /// goes to the error report.
    void openFileCommand(platform::Dialogs& dialogs, QWidget* parent);
    /// The font button: the font dialog on the editor's font; OK gives the editor that font.
    void fontCommand(platform::Dialogs& dialogs, QWidget* parent);

    /// The context menu: "&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "&Select all". The
    /// caller owns it.
    QMenu* createContextMenu(QWidget* parent);

    SqlHighlighter* highlighter() const { return highlighter_; }

    /// The current kind's script rules: what the editor shows follows how a run cuts the text.
    void setScriptRules(const ScriptRules& rules);
    const ScriptRules& scriptRules() const { return rules_; }
    /// The margin's marks of the statements a script run will send.
    const StatementMarks& statementMarks() const { return *marks_; }
    /// Where the last script run failed, while the text is unchanged.
    FaultMarks& faultMarks() { return faults_; }

    // QsciScintilla's whole-text calls go through ours, so the history rules hold for them too.
    void setText(const QString& text) override;
    void clear() override;

signals:
    /// After every change of the text: typing, deleting, pasting, undo, redo, loading,
    /// clearing and assigning.
    void changed();
    /// loadFile() took in the file at path (its rest may still be coming in).
    void fileLoaded(const QString& path);
    /// A file load ended before the end of the file (a NUL byte, a read error); the message
    /// names the file, the place and what the text now holds.
    void loadCut(const QString& message);

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    struct Load;
    class ActionScope;
    friend class ActionScope;

    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
    void configure();
    void onModified(int position, int type, const char* text, int length);
    void resolvePendingInsert();
    /// Adds an insert of, or a delete of, the length bytes at pos to the pending step.
    void recordChange(long pos, bool insert, long length);
    std::string textRange(long from, long to) const;
    void flushEdits();
    void scheduleFlush();
    void apply(const UndoStep& step, bool forward);
    void beginReplace();
    void endReplace(std::string_view firstPart);
    bool loadStep();
    bool lastLineIsLong() const;
    void stopLoading();
    void reserveRoom(qint64 bytes);
    void appendLoaded(std::string_view bytes);
    /// Enter and paste write the line end the text begins with; a text without one gets LF.
    void followLineEnds();
    void updateCaretShape();
    void selectFollowingSeparators();
    /// Tab and Shift+Tab: a tab character in place of the selection (in overwrite mode in place
    /// of the character after the caret).
    void typeTab();
    void scheduleFullFaces();

    SqlHighlighter* highlighter_ = nullptr;
    StatementMarks* marks_ = nullptr;
    UndoHistory history_;
    UndoStep pending_;
    long pendingInsertPos_ = -1;
    long pendingInsertLength_ = 0;
    bool recording_ = true;
    int actionDepth_ = 0;
    bool typingAction_ = false;
    bool flushQueued_ = false;
    bool facesQueued_ = false;
    std::unique_ptr<Load> load_;
    QTimer loadTimer_;
    QString lastFile_;
    ScriptRules rules_;
    ScrollWidth scrollWidth_ { *this };
    FaultMarks faults_ { *this };
};

} // namespace views
