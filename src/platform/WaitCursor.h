#pragma once

#include <QGuiApplication>

namespace platform {

/// Shows the SQL-wait cursor for its lifetime and restores the cursor that was there before,
/// on every path out of the scope, failures included.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace platform
