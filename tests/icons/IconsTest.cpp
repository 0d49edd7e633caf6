// The baked pictures must look exactly like their SVGs as Qt's SVG icon engine draws them: at
// the sizes baked at build time, at a size drawn when asked for, and greyed for a disabled
// button, which the style makes from the normal picture.
#include "Icons.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>
#include <string>

namespace {

QImage drawn(const QIcon& icon, int size, QIcon::Mode mode)
{
    return icon.pixmap(QSize(size, size), mode)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QIcon qtSvgIcon(const char* name)
{
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
}

class BakedPicture : public testing::TestWithParam<const char*> { };

TEST_P(BakedPicture, LooksLikeTheSvgDrawnByQt)
{
    const QIcon baked = icons::picture(GetParam());
    const QIcon svg = qtSvgIcon(GetParam());
    for (const int size : { 16, 32, 24 }) { // baked, baked, drawn from the SVG when asked for
        for (const QIcon::Mode mode : { QIcon::Normal, QIcon::Disabled }) {
            SCOPED_TRACE(testing::Message() << size << (mode == QIcon::Disabled ? " disabled" : " normal"));
            const QImage image = drawn(baked, size, mode);
            ASSERT_EQ(image.size(), QSize(size, size));
            EXPECT_EQ(image, drawn(svg, size, mode));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Icons, BakedPicture,
    testing::Values("connect", "disconnect", "openddl", "query", "execute", "config", "undo", "redo", "prev",
        "next", "ok", "cancel"),
    [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(ProgramIcon, HoldsTheWindowManagerSizesOfTheScalablePicture)
{
    const QIcon icon = icons::programIcon();
    const QList<QSize> expected { { 16, 16 }, { 24, 24 }, { 32, 32 }, { 48, 48 } };
    EXPECT_EQ(icon.availableSizes(), expected);
    for (const QSize& size : expected)
        EXPECT_EQ(drawn(icon, size.width(), QIcon::Normal),
            drawn(qtSvgIcon("quarvel"), size.width(), QIcon::Normal))
            << size.width();
}

TEST(SvgPicture, NotBakedIsTheSvgItself)
{
    const QIcon icon = icons::svgPicture(QStringLiteral(":/icons/no-such-picture.svg"));
    EXPECT_TRUE(icon.pixmap(16, 16).isNull());
}

} // namespace
