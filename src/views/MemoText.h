#pragma once

#include <QPlainTextEdit>

namespace views {

/// The read-only text box of the text viewer. It holds a text up to its first NUL, one
/// paragraph per line (CR LF, LF and CR each end a line).
///
/// A line longer than kPieceChars is held as several paragraphs, cut after a blank where one
/// is near: a text box lays out a paragraph as a whole, and a megabyte-long line without
/// blanks (minified JSON, a hex dump) would take minutes. The cuts are invisible to the user
/// beyond a line that wraps a little early: text() and every copy or drag join the pieces
/// again.
class MemoText final : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kPieceChars = 4096;

    explicit MemoText(QWidget* parent = nullptr);

    void setText(const QString& text);
    /// The text as shown, its lines joined with LF.
    QString text() const;

protected:
    QMimeData* createMimeDataFromSelection() const override;

private:
    QString joined(int from, int to) const;
};

} // namespace views
