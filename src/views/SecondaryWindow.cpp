#include "views/SecondaryWindow.h"

#include "platform/DesignedFont.h"

#include <QStatusBar>
#include <QVBoxLayout>

namespace views {

SecondaryWindow::SecondaryWindow(
    QWidget* owner, const QString& objectName, const QString& caption, const QRect& designed)
    : QDialog(owner,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , designed_(designed)
    , body_(new QVBoxLayout(this))
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setFont(platform::designedFont());
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    place();
}

QStatusBar* SecondaryWindow::addStatusBar()
{
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setFixedHeight(19);
    body_->addWidget(bar);
    return bar;
}

void SecondaryWindow::place()
{
    // The frame's size is known only once the window system has framed the window; before
    // that the client area takes the whole designed size.
    const QSize frame = frameGeometry().size() - geometry().size();
    resize(designed_.size() - frame);
    move(designed_.topLeft());
}

void SecondaryWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!placed_) {
        placed_ = true;
        place();
    }
}

} // namespace views
