#pragma once

#include <QObject>
#include <QTimer>

namespace views {

class SqlEditor;

/// Marks the text a run at the caret sends, for a moment: a box of its own colour over it,
/// shown while the run works and for kShownMs after it, so the user sees what went to the
/// server.
class SentMark final : public QObject {
    Q_OBJECT
public:
    static constexpr int kShownMs = 1000;

    explicit SentMark(SqlEditor& editor);

    /// Marks the bytes [start, end) of the editor's text; the mark goes kShownMs after
    /// fade() is called.
    void mark(long start, long end);
    void fade();
    void clear();

private:
    SqlEditor& editor_;
    QTimer timer_;
};

} // namespace views
