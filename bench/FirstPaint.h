#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

namespace bench {

/// Shows the window and returns once it has painted for the first time (or after timeoutMs).
inline void showUntilPainted(QWidget& window, int timeoutMs = 10000)
{
    class FirstPaint : public QObject {
    public:
        bool painted = false;

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted = true;
            return false;
        }
    };
    FirstPaint watch;
    window.installEventFilter(&watch);
    window.show();
    QElapsedTimer guard;
    guard.start();
    while (!watch.painted && guard.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    window.removeEventFilter(&watch);
}

} // namespace bench
