#include "views/DoubleClick.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMouseEvent>

namespace views {

namespace {

class DoubleClickHook final : public QObject {
public:
    DoubleClickHook(QWidget* viewport, std::function<void()> handler)
        : QObject(viewport)
        , handler_(std::move(handler))
    {
        viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonDblClick
            || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        // The first click of the pair has already moved the current cell; the double-click
        // itself is the handler's alone.
        handler_();
        return true;
    }

private:
    std::function<void()> handler_;
};

} // namespace

void onDoubleClick(QAbstractScrollArea* view, std::function<void()> handler)
{
    new DoubleClickHook(view->viewport(), std::move(handler));
}

} // namespace views
