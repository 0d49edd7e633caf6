#pragma once

#include <QLabel>

namespace help {

/// A label that acts as a link: blue text, the hand cursor, and clicked() on a mouse click.
class LinkLabel final : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace help
