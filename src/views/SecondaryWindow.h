#pragma once

#include <QDialog>
#include <QRect>

class QStatusBar;
class QVBoxLayout;

namespace views {

/// What the record detail window and the text viewer share: a sizeable modal window with a
/// system menu and a maximise but no minimise button, in MS Sans Serif 8 pt (or the system's
/// sans-serif face), that opens at its designed outer rectangle and has a status bar at the
/// bottom that nothing is written into.
class SecondaryWindow : public QDialog {
    Q_OBJECT
public:
    /// The designed outer rectangle on the screen.
    QRect designedGeometry() const { return designed_; }

protected:
    SecondaryWindow(QWidget* owner, const QString& objectName, const QString& caption, const QRect& designed);

    /// The window's column of parts, top to bottom, without margins.
    QVBoxLayout* body() const { return body_; }
    /// Adds the status bar below the parts added so far.
    QStatusBar* addStatusBar();

    void showEvent(QShowEvent* event) override;

private:
    void place();

    QRect designed_;
    QVBoxLayout* body_;
    bool placed_ = false;
};

} // namespace views
