#pragma once

#include "views/SecondaryWindow.h"

class QFrame;
class QStatusBar;

namespace views {

class MemoText;

/// The text viewer: one value as text, read-only, wrapped at the window's width, selectable
/// and copyable. Created for each use, shown modally (through the dialogs seam) and freed.
class Tf_memo final : public SecondaryWindow {
    Q_OBJECT
public:
    /// Shows Text up to its first NUL character; CR LF, LF and CR each end a line.
    Tf_memo(QWidget* owner, const QString& Text);

    QStatusBar* StatusBar1;
    QFrame* Panel1;
    MemoText* Memo1;

    static constexpr QRect kDesignedGeometry { 318, 190, 396, 323 };
};

} // namespace views
