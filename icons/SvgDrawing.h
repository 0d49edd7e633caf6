#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>
#include <QSvgRenderer>

namespace icons {

/// The SVG drawn into an image of that size on a transparent ground, as Qt's SVG icon engine
/// draws it. The build tool bakes the pictures with it and the program draws the sizes not
/// baked with it, so that both look alike.
inline QImage drawnSvg(QSvgRenderer& renderer, const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(0x00000000);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

} // namespace icons
