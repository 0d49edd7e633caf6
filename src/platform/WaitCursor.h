#pragma once

#include <QGuiApplication>

namespace platform {

/// Shows the cursor Shape for its lifetime and restores the cursor that was there before, on
/// every path out of the scope, failures included.
template <Qt::CursorShape Shape> class OverrideCursor {
public:
    OverrideCursor() { QGuiApplication::setOverrideCursor(Shape); }
    ~OverrideCursor() { QGuiApplication::restoreOverrideCursor(); }
    OverrideCursor(const OverrideCursor&) = delete;
    OverrideCursor& operator=(const OverrideCursor&) = delete;
};

/// The SQL-wait cursor over work that makes the user wait.
using WaitCursor = OverrideCursor<Qt::WaitCursor>;

/// The arrow over a box that waits for the user while a wait cursor is up.
using ArrowCursor = OverrideCursor<Qt::ArrowCursor>;

} // namespace platform
