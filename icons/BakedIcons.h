#pragma once

#include <QtGlobal>

/// The pictures drawn at build time (quarvel_iconbake): for each SVG of the resource and each
/// size baked, its pixels in QImage::Format_ARGB32_Premultiplied.
namespace icons::baked {

struct Image {
    const char* resource; ///< the SVG's resource path, ":/icons/connect.svg"
    int defaultWidth; ///< the SVG's own size
    int defaultHeight;
    int width;
    int height;
    const quint32* pixels; ///< width * height, line by line
};

extern const Image kImages[];
extern const int kImageCount;

} // namespace icons::baked
