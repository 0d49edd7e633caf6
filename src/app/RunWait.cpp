#include "app/RunWait.h"

#include "exec/SqlRunner.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QThread>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

namespace app {

RunWait::RunWait(QAction& stop, QToolButton& stopButton, QLabel& progress)
    : stop_(&stop)
    , stopButton_(&stopButton)
    , progress_(&progress)
{
    progressTimer_.setInterval(kProgressEvery);
    connect(&progressTimer_, &QTimer::timeout, this, &RunWait::updateProgress);
    qApp->installEventFilter(this);
}

RunWait::~RunWait() = default;

RunWait::Scope::Scope(RunWait& wait)
    : wait_(wait)
{
    if (wait_.depth_++ == 0) {
        // A new run: the summary of the last script gives way.
        wait_.implicit_ = false;
        wait_.summary_.clear();
        wait_.begin();
    }
}

RunWait::Scope::~Scope()
{
    if (--wait_.depth_ == 0)
        wait_.end();
}

void RunWait::begin()
{
    stopped_ = false;
    busyShown_ = false;
    statement_ = statements_ = rows_ = 0;
    since_.start();
    lastEvents_ = std::chrono::steady_clock::now();
    lastProgress_ = -1;
    if (progress_)
        progress_->setVisible(!summary_.isEmpty());
}

void RunWait::hideStop()
{
    progressTimer_.stop();
    busyShown_ = false;
    if (stop_)
        stop_->setEnabled(false);
    if (stopButton_)
        stopButton_->hide();
}

void RunWait::end()
{
    hideStop();
    if (progress_) {
        progress_->setText(summary_);
        progress_->setVisible(!summary_.isEmpty());
    }
}

void RunWait::stop()
{
    stopped_ = true;
    // Between two calls, the next call that waits is asked (processEvents).
    if (!running_)
        return;
    lastCancel_ = std::chrono::steady_clock::now();
    running_->stop();
}

void RunWait::scriptEnded(std::size_t ran, std::size_t failed)
{
    summary_ = QString::fromStdString(
        exec::SqlRunner::summary(ran, failed, static_cast<double>(since_.elapsed()) / 1000.0));
}

void RunWait::started(Call& call)
{
    if (depth_ == 0 && !implicit_) {
        implicit_ = true;
        begin();
    }
    ++calls_;
    // Every call asks the clock; events go through at most every kEventsEvery.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastEvents_ >= kEventsEvery)
        processEvents(&call, false);
}

void RunWait::finished(Call&)
{
    if (depth_ > 0 || !implicit_)
        return;
    // Work outside a command lasts as long as its calls follow each other; once the window's
    // events run between two, it is over.
    QTimer::singleShot(0, this, [this, last = calls_] {
        if (implicit_ && depth_ == 0 && !inEvents_ && calls_ == last) {
            implicit_ = false;
            end();
        }
    });
}

void RunWait::wait(Call& call)
{
    processEvents(&call, true);
}

void RunWait::letEventsThrough()
{
    processEvents(nullptr, false);
}

void RunWait::wakeUp()
{
    // From the worker: the main thread's dispatcher, which lives as long as the application.
    if (QCoreApplication* app = QCoreApplication::instance())
        if (QAbstractEventDispatcher* dispatcher = app->thread()->eventDispatcher())
            dispatcher->wakeUp();
}

void RunWait::processEvents(Call* call, bool block)
{
    // Nested: a box that the events let open runs its own loop, and a call made there waits
    // without taking events of its own.
    if (inEvents_) {
        if (block)
            QThread::msleep(1);
        return;
    }
    // A cancel that reaches the server before it began the statement hits nothing, and one
    // that came between two calls found none: once stopped, a call that waits is asked again.
    const auto now = std::chrono::steady_clock::now();
    if (stopped_ && call && block && now - lastCancel_ >= kProgressEvery) {
        lastCancel_ = now;
        call->stop();
    }
    // The Stop is offered while a call works that it can stop (not a cursor or session being
    // ended); a run's own repaint points between calls leave the toolbar as it is.
    if (call && call->stoppable())
        showBusy();
    updateProgress();
    running_ = call;
    inEvents_ = true;
    modalBefore_ = QApplication::activeModalWidget();
    QCoreApplication::processEvents(block ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
    inEvents_ = false;
    running_ = nullptr;
    lastEvents_ = std::chrono::steady_clock::now();
}

void RunWait::showBusy()
{
    if (busyShown_)
        return;
    busyShown_ = true;
    if (stop_)
        stop_->setEnabled(true);
    if (stopButton_)
        stopButton_->show();
    progressTimer_.start();
}

void RunWait::updateProgress()
{
    if (!progress_)
        return;
    const qint64 now = since_.elapsed();
    if (lastProgress_ >= 0 && now - lastProgress_ < kProgressEvery.count())
        return;
    lastProgress_ = now;
    const QString text = progressText();
    if (text.isEmpty())
        return;
    progress_->setText(text);
    progress_->show();
}

QString RunWait::progressText() const
{
    if (statements_ > 0)
        return QStringLiteral("Statement %1 of %2, %3 s")
            .arg(statement_)
            .arg(statements_)
            .arg(static_cast<double>(since_.elapsed()) / 1000.0, 0, 'f', 1);
    if (rows_ > 0)
        return QStringLiteral("%1 rows read").arg(rows_);
    return {};
}

bool RunWait::isInput(const QEvent* event) const
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Close:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

bool RunWait::eventFilter(QObject* watched, QEvent* event)
{
    if (!inEvents_ || !isInput(event))
        return false;
    // The window system's events pass to the window, which hands them to its widgets, seen here.
    if (qobject_cast<QWindow*>(watched))
        return false;
    if (event->type() == QEvent::Shortcut)
        return watched != stop_;
    if (auto* widget = qobject_cast<QWidget*>(watched)) {
        // A box opened while the call waits takes its input.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != modalBefore_ && widget->window() == modal)
            return false;
        if (stopButton_ && widget == stopButton_
            && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
                || event->type() == QEvent::MouseMove))
            return false;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (stop_ && stop_->isEnabled())
            stop_->trigger();
        return true;
    }
    // A close asked for meanwhile is refused, not put off.
    if (event->type() == QEvent::Close)
        event->ignore();
    return true;
}

} // namespace app
