/*
 * Routes left double-clicks in a scroll area to a handler. onDoubleClick() creates an event filter
 * that the view owns as its child, and the filter swallows the event once the handler has run.
 */
#include "views/DoubleClick.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>

namespace views {

namespace {

class DoubleClickHook final : public QObject {
public:
    DoubleClickHook(QAbstractScrollArea* view, std::function<void()> handler)
        : QObject(view)
        , handler_(std::move(handler))
    {
        view->viewport()->installEventFilter(this);
        // The titles are header views with viewports of their own, so a filter on the table's
        // viewport alone would not see clicks there.
        if (auto* table = qobject_cast<QTableView*>(view)) {
            table->horizontalHeader()->viewport()->installEventFilter(this);
            table->verticalHeader()->viewport()->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The type is tested first because the cast is valid for mouse events but not for the
        // other events that pass through here.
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
    new DoubleClickHook(view, std::move(handler));
}

} // namespace views
