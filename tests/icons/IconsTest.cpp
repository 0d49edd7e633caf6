// The baked pictures must look exactly like their SVGs as Qt's SVG icon engine draws them: at
// the sizes baked at build time, at a size drawn when asked for, and greyed for a disabled
// button, which the style makes from the normal picture.
#include "Icons.h"

#include <QDir>
#include <QFileInfo>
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

class BakedPicture : public testing::TestWithParam<const char*> { };

TEST_P(BakedPicture, LooksLikeTheSvgDrawnByQt)
{
    const QString resource = QString::fromLatin1(GetParam());
    const QIcon baked = icons::svgPicture(resource);
    const QIcon svg(resource);
    EXPECT_TRUE(icons::isBaked(resource, 16));
    EXPECT_TRUE(icons::isBaked(resource, 32));
    EXPECT_FALSE(icons::isBaked(resource, 24));
    for (const int size : { 16, 32, 24 }) { // baked, baked, drawn from the SVG when asked for
        for (const QIcon::Mode mode : { QIcon::Normal, QIcon::Disabled }) {
            SCOPED_TRACE(testing::Message() << size << (mode == QIcon::Disabled ? " disabled" : " normal"));
            const QImage image = drawn(baked, size, mode);
            ASSERT_EQ(image.size(), QSize(size, size));
            EXPECT_EQ(image, drawn(svg, size, mode));
        }
    }
}

// The toolbar's and the dialogs' pictures, and the record navigator's (resource of views).
INSTANTIATE_TEST_SUITE_P(Icons, BakedPicture,
    testing::Values(":/icons/connect.svg", ":/icons/disconnect.svg", ":/icons/openddl.svg",
        ":/icons/query.svg", ":/icons/execute.svg", ":/icons/config.svg", ":/icons/undo.svg",
        ":/icons/redo.svg", ":/icons/prev.svg", ":/icons/next.svg", ":/icons/ok.svg", ":/icons/cancel.svg",
        ":/icons/stop.svg", ":/views/navigator/first.svg", ":/views/navigator/prior.svg",
        ":/views/navigator/next.svg", ":/views/navigator/last.svg", ":/views/navigator/refresh.svg"),
    [](const testing::TestParamInfo<const char*>& info) {
        std::string name = QFileInfo(QString::fromLatin1(info.param)).dir().dirName().toStdString() + "_"
            + QFileInfo(QString::fromLatin1(info.param)).baseName().toStdString();
        return name;
    });

TEST(Picture, ByNameIsTheButtonPictureOfThatName)
{
    EXPECT_EQ(drawn(icons::picture("connect"), 16, QIcon::Normal),
        drawn(QIcon(QStringLiteral(":/icons/connect.svg")), 16, QIcon::Normal));
}

TEST(ProgramIcon, HoldsTheWindowManagerSizesOfTheScalablePicture)
{
    const QIcon icon = icons::programIcon();
    const QList<QSize> expected { { 16, 16 }, { 24, 24 }, { 32, 32 }, { 48, 48 } };
    EXPECT_EQ(icon.availableSizes(), expected);
    for (const QSize& size : expected)
        EXPECT_EQ(drawn(icon, size.width(), QIcon::Normal),
            drawn(QIcon(QStringLiteral(":/icons/quarvel.svg")), size.width(), QIcon::Normal))
            << size.width();
}

TEST(SvgPicture, NotBakedIsTheSvgItself)
{
    const QIcon icon = icons::svgPicture(QStringLiteral(":/icons/no-such-picture.svg"));
    EXPECT_TRUE(icon.pixmap(16, 16).isNull());
}

} // namespace
