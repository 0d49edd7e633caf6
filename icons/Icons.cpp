#include "Icons.h"

#include "BakedIcons.h"
#include "SvgDrawing.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

namespace icons {

namespace {

const baked::Image* findBaked(const QString& resource, const QSize& size)
{
    for (int i = 0; i < baked::kImageCount; ++i) {
        const baked::Image& image = baked::kImages[i];
        if (image.width == size.width() && image.height == size.height()
            && resource == QLatin1String(image.resource))
            return &image;
    }
    return nullptr;
}

QImage bakedImage(const baked::Image& image)
{
    // The pixels stay where they are; the image only reads them.
    return QImage(reinterpret_cast<const uchar*>(image.pixels), image.width, image.height, image.width * 4,
        QImage::Format_ARGB32_Premultiplied);
}

// Draws like Qt's SVG icon engine: the picture's own size fitted into the box, on a
// transparent ground, the modes other than Normal made by the style from the Normal one.
// What it draws at a baked size comes from the baked pixels instead of the SVG.
class BakedIconEngine final : public QIconEngine {
public:
    BakedIconEngine(QString resource, QSize defaultSize)
        : resource_(std::move(resource))
        , defaultSize_(defaultSize)
    {
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return defaultSize_.scaled(size, Qt::KeepAspectRatio);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const QSize actual = actualSize(size, mode, state);
        if (actual.isEmpty())
            return {};
        const QString key = QStringLiteral("quarvel_icon_%1_%2x%3_%4")
                                .arg(resource_)
                                .arg(actual.width())
                                .arg(actual.height())
                                .arg(int(mode));
        QPixmap pixmap;
        if (QPixmapCache::find(key, &pixmap))
            return pixmap;
        if (const baked::Image* image = findBaked(resource_, actual)) {
            pixmap = QPixmap::fromImage(bakedImage(*image));
        } else {
            QSvgRenderer renderer(resource_);
            pixmap = QPixmap::fromImage(drawnSvg(renderer, actual));
        }
        if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QStyleOption option(0);
            option.palette = QGuiApplication::palette();
            const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
            if (!generated.isNull())
                pixmap = generated;
        }
        QPixmapCache::insert(key, pixmap);
        return pixmap;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        QSize size = rect.size();
        if (painter->device())
            size *= painter->device()->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(size, mode, state));
    }

    QString key() const override { return QStringLiteral("quarvel_baked"); }
    QIconEngine* clone() const override { return new BakedIconEngine(resource_, defaultSize_); }

private:
    QString resource_;
    QSize defaultSize_;
};

} // namespace

QIcon svgPicture(const QString& resource)
{
    for (int i = 0; i < baked::kImageCount; ++i) {
        const baked::Image& image = baked::kImages[i];
        if (resource == QLatin1String(image.resource))
            return QIcon(new BakedIconEngine(resource, QSize(image.defaultWidth, image.defaultHeight)));
    }
    return QIcon(resource);
}

bool isBaked(const QString& resource, int size)
{
    return findBaked(resource, QSize(size, size)) != nullptr;
}

QIcon picture(const char* name)
{
    return svgPicture(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
}

QIcon programIcon()
{
    // The scalable icon itself would make X11 window managers render it at every standard
    // size up to 256 pixels at the first show, which the start-up pays for.
    const QString resource = QStringLiteral(":/icons/quarvel.svg");
    QIcon icon;
    for (const int size : { 16, 24, 32, 48 }) {
        if (const baked::Image* image = findBaked(resource, QSize(size, size)))
            icon.addPixmap(QPixmap::fromImage(bakedImage(*image)));
    }
    return icon;
}

} // namespace icons
