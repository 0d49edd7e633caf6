/*
 * Two toolbar extension arrows are handed out as icons whose engine holds only what is needed to
 * ask for the picture later. The installer wraps a fresh copy of the current style, the wrapper
 * picks out those two requests, and the engine fetches the real icon at first use, then forwards
 * to it. Other standard pictures go straight to the wrapped style.
 */
#include "app/DeferredIconStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <optional>

namespace app {

namespace {

// Asks the style for the picture the first time anyone looks at it, then acts as that picture.
class DeferredIconEngine final : public QIconEngine {
public:
    DeferredIconEngine(QStyle* style, QStyle::StandardPixmap which, Qt::LayoutDirection direction)
        : style_(style)
        , which_(which)
        , direction_(direction)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // Even this question fetches the picture, since only the style's answer tells whether there is
    // one.
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("quarvel_deferred"); }
    QIconEngine* clone() const override
    {
        auto* copy = new DeferredIconEngine(style_, which_, direction_);
        // A picture already fetched is shared; otherwise the copy fetches its own later.
        copy->icon_ = icon_;
        return copy;
    }

private:
    const QIcon& icon()
    {
        if (!icon_) {
            // Once the style is gone (replaced, or the application ending) the application's
            // current one draws it.
            QStyle* style = style_ ? style_.data() : QApplication::style();
            QStyleOption option;
            option.direction = direction_;
            // An empty result is stored too, so the style is asked once per engine.
            icon_ = style ? style->standardIcon(which_, &option) : QIcon();
        }
        return *icon_;
    }

    // Not owned; turns null when the style is destroyed, which icon() checks.
    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    Qt::LayoutDirection direction_;
    std::optional<QIcon> icon_;
};

bool shownOnlyWhenCrowded(QStyle::StandardPixmap which)
{
    return which == QStyle::SP_ToolBarHorizontalExtensionButton
        || which == QStyle::SP_ToolBarVerticalExtensionButton;
}

} // namespace

DeferredIconStyle::DeferredIconStyle(QStyle* base)
    : QProxyStyle(base)
{
}

QIcon DeferredIconStyle::standardIcon(
    StandardPixmap which, const QStyleOption* option, const QWidget* widget) const
{
    if (!shownOnlyWhenCrowded(which))
        return QProxyStyle::standardIcon(which, option, widget);
    // Settled now because the option and widget may be gone by the first paint; the option
    // outranks the widget, the widget the application.
    Qt::LayoutDirection direction = QGuiApplication::layoutDirection();
    if (option)
        direction = option->direction;
    else if (widget)
        direction = widget->layoutDirection();
    // The engine gets the base style, as asking this one would return another deferred icon
    // without end.
    return QIcon(new DeferredIconEngine(baseStyle(), which, direction));
}

void installDeferredIconStyle()
{
    if (qobject_cast<DeferredIconStyle*>(QApplication::style()))
        return;
    // The proxy owns its base and setStyle() disposes of the replaced style, hence a separate
    // instance.
    if (QStyle* base = QStyleFactory::create(QApplication::style()->name()))
        QApplication::setStyle(new DeferredIconStyle(base));
}

} // namespace app
