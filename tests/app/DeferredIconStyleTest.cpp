// The application's style reads the menu bar's extension picture only when it is drawn: a window
// with a menu bar is built and shown without loading any image plugin, and every picture, the
// deferred ones included, is the one the plain style gives.
#include "app/DeferredIconStyle.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyleFactory>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

bool imagePluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("/imageformats/");
}

QImage picture(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage();
}

std::unique_ptr<QStyle> plainStyle()
{
    auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
    return std::unique_ptr<QStyle>(QStyleFactory::create(proxy ? proxy->baseStyle()->name() : QString()));
}

} // namespace

TEST(DeferredIconStyle, MenuBarIsBuiltAndShownWithoutImagePlugins)
{
    ASSERT_FALSE(imagePluginLoaded());
    app::installDeferredIconStyle();
    QMainWindow window;
    for (const char* title : { "Action", "Options", "Help" })
        window.menuBar()->addMenu(QString::fromLatin1(title))->addAction(QStringLiteral("Item"));
    window.resize(400, 200);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(imagePluginLoaded());

    // Too narrow for its menus, the bar shows its extension button with the style's picture.
    window.resize(40, 200);
    QCoreApplication::processEvents();
    auto* extension = window.menuBar()->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    ASSERT_NE(extension, nullptr);
    EXPECT_TRUE(extension->isVisible());
    const auto plain = plainStyle();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(picture(extension->icon()),
        picture(plain->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton)));
}

TEST(DeferredIconStyle, KeepsTheChosenStyleAndItsPictures)
{
    const auto* before = qobject_cast<app::DeferredIconStyle*>(QApplication::style());
    const QString chosen = before ? before->baseStyle()->name() : QApplication::style()->name();
    app::installDeferredIconStyle();
    app::installDeferredIconStyle();
    auto* proxy = qobject_cast<app::DeferredIconStyle*>(QApplication::style());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(qobject_cast<app::DeferredIconStyle*>(proxy->baseStyle()), nullptr);
    EXPECT_EQ(proxy->baseStyle()->name().compare(chosen, Qt::CaseInsensitive), 0);

    const auto plain = plainStyle();
    ASSERT_NE(plain, nullptr);
    for (const QStyle::StandardPixmap which :
        { QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
            QStyle::SP_DialogOkButton, QStyle::SP_ArrowDown, QStyle::SP_MessageBoxWarning }) {
        const QIcon icon = proxy->standardIcon(which);
        EXPECT_FALSE(icon.isNull()) << which;
        EXPECT_EQ(picture(icon), picture(plain->standardIcon(which))) << which;
    }
}
