#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

namespace bench {

/// Counts the paint events of a widget while it lives.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget& widget)
        : widget_(widget)
    {
        widget.installEventFilter(this);
    }
    ~PaintWatch() override { widget_.removeEventFilter(this); }

    int paints = 0;

    /// Runs the event loop until the widget has painted once more than `before` times (or after
    /// timeoutMs).
    void waitBeyond(int before, int timeoutMs = 10000)
    {
        QElapsedTimer guard;
        guard.start();
        while (paints <= before && guard.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }

private:
    QWidget& widget_;
};

/// Shows the window and returns once it has painted for the first time (or after timeoutMs).
inline void showUntilPainted(QWidget& window, int timeoutMs = 10000)
{
    PaintWatch watch(window);
    window.show();
    watch.waitBeyond(0, timeoutMs);
    QCoreApplication::processEvents();
}

} // namespace bench
