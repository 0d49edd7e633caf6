#pragma once

#include "views/ScriptRules.h"
#include "views/ScriptTerminators.h"
#include "views/SqlScanner.h"

#include <QFont>
#include <Qsci/qscilexercustom.h>
#include <utility>
#include <vector>

namespace views {

/// The editor's SQL highlighter (the form's ExtHighlighter1): keywords bold, quoted and
/// dollar-quoted strings brown, comments blue italic, by the rules of SqlScanner.
///
/// It styles only what is shown. The styled text is one window [start, end) of line starts;
/// a far jump (the end of a large file) starts a new window whose state at its first line is
/// found by a fast scan from the nearest known point, and the scan leaves checkpoints behind
/// so that later jumps and scrolling back cost little. The control is kept asking for styles
/// at every paint (its "styled up to" mark stays at 0), so scrolling into text that was
/// skipped is styled before it is drawn.
class SqlHighlighter final : public QsciLexerCustom {
    Q_OBJECT
public:
    explicit SqlHighlighter(QObject* parent = nullptr);

    const char* language() const override;
    QString description(int style) const override;
    /// Everything but the editor's separators (tab, space, ",", ".", ":", ";") and the line
    /// ends is part of a word, control codes too, for word-wise caret moves and double-click
    /// selection.
    const char* wordCharacters() const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    QColor defaultPaper(int style) const override;
    void styleText(int start, int end) override;

    /// The editor's font; the keyword and comment styles take it bold and italic.
    QFont baseFont() const { return base_; }
    /// Gives every style the font, with the bold and italic faces.
    void setBaseFont(const QFont& font);

    /// The keyword and comment styles start on the plain font, so that the control makes one
    /// face only while no text can show the others (each face costs a font lookup at start).
    /// defaultFont() answers the full faces all along.
    bool hasFullFaces() const { return fullFaces_; }
    /// Gives the keyword and comment styles their bold and italic faces; once.
    void applyFullFaces();

    /// The text is about to change at pos: forget every state and style worked out past it.
    void textAboutToChange(long pos);
    /// The whole text was replaced.
    void reset();

    /// Dollar quotes as the script splitter sees them under the current kind's script rules:
    /// off while the terminator begins with "$", the kind's own or one a SET TERM of the text
    /// set. On at the start.
    void setScriptRules(const ScriptRules& rules);
    /// Dollar quotes in a text without SET TERM.
    bool dollarQuotes() const { return terminators_.rules().dollarQuotes(); }

    /// The styled window, for tests: [first, second).
    std::pair<long, long> styledWindow() const { return { window_.start, window_.end }; }

private:
    struct Window {
        long start = 0;
        long end = 0;
        ScanState startState;
    };
    struct Checkpoint {
        long pos;
        ScanState state;
    };
    struct Opening {
        long bodyAt;
        std::string delimiter;
    };

    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
    long lineStart(long pos) const;
    void ensureStyled(long from, long to);
    ScanState stateAtWindowEnd() const;
    /// The state at pos inside the styled window, read from the style of the byte before it.
    ScanState stateAfterStyled(long pos) const;
    ScanState stateAt(long pos);
    ScanState scan(long from, long to, ScanState state);
    void styleSpan(long from, long to, const ScanState& state);
    /// The context of a scan that begins at pos: the bytes before it.
    ScanContext contextAt(long pos, char (&buffer)[10]);

    QFont base_;
    bool fullFaces_ = false;
    Window window_;
    std::vector<Checkpoint> checkpoints_; // sorted by pos
    // The dollar quotes that open inside the window, sorted: the delimiter at a line start
    // inside one is that of the last opening before it.
    std::vector<Opening> openings_;
    std::vector<char> styles_;
    ScriptTerminators terminators_;
};

} // namespace views
