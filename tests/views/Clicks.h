#pragma once

#include <QTest>

namespace viewstest {

/// A double-click as a mouse makes it: press and release, then the double-click and release.
/// (QTest::mouseDClick on a widget sends the double-click event alone.)
inline void doubleClick(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(widget, button, {}, at);
    QTest::mouseDClick(widget, button, {}, at);
    QTest::mouseRelease(widget, button, {}, at);
}

} // namespace viewstest
