/*
 * Checks the about box: its fixed layout and texts, its picture, its two links and its OK button.
 * Each test builds its own Tf_about with a ScriptedDialogs, which stands between the box and the
 * desktop: it records the addresses the box asks to open and runs the box in place of a real modal
 * loop. The tests that click show the box first, as mouse events need a visible widget.
 */
#include "help/LinkLabel.h"
#include "help/Tf_about.h"
#include "support/ScriptedDialogs.h"

#include <QFrame>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using help::AboutInfo;
using help::Tf_about;

const AboutInfo Maker { QStringLiteral("someone@example.org"),
    QStringLiteral("https://www.example.org/quarvel"),
    QStringLiteral("Copyright (C) 2024 Example Maker Ltd.") };

TEST(AboutTest, IsTheFixedBoxOfItsLayout)
{
    testsupport::ScriptedDialogs dialogs;
    Tf_about about(nullptr, dialogs, Maker);
    EXPECT_EQ(about.objectName(), QStringLiteral("f_about"));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about.minimumSize(), QSize(370, 144));
    // Equal minimum and maximum sizes are what keep the user from resizing the box.
    EXPECT_EQ(about.maximumSize(), QSize(370, 144)) << "not resizable";

    const std::pair<QWidget*, QRect> layout[] = {
        { about.Bevel1, QRect(16, 8, 177, 97) },
        { about.Image1, QRect(24, 16, 160, 80) },
        { about.BitBtn1, QRect(256, 104, 75, 25) },
    };
    for (const auto& [widget, geometry] : layout)
        EXPECT_EQ(widget->geometry(), geometry) << widget->objectName().toStdString();
    // Only the position of the labels is compared, so their size may follow the text and the font.
    EXPECT_EQ(about.l_email->pos(), QPoint(208, 16));
    EXPECT_EQ(about.l_url->pos(), QPoint(208, 32));
    EXPECT_EQ(about.Label1->pos(), QPoint(208, 56));
    EXPECT_EQ(about.Bevel1->frameShadow(), QFrame::Raised);

    EXPECT_EQ(about.l_email->text(), Maker.email);
    EXPECT_EQ(about.l_url->text(), Maker.url);
    EXPECT_EQ(about.Label1->text(), Maker.copyright);
    EXPECT_GE(about.Label1->height(), 2 * about.Label1->fontMetrics().lineSpacing()) << "room for two lines";
    EXPECT_EQ(about.BitBtn1->text(), QStringLiteral("OK"));
    EXPECT_TRUE(about.BitBtn1->isDefault());
}

TEST(AboutTest, ShowsTheProductPicture)
{
    testsupport::ScriptedDialogs dialogs;
    Tf_about about(nullptr, dialogs, Maker);
    const QImage picture = about.Image1->pixmap().toImage();
    // Stops here on a missing picture, as the size and colour checks would say nothing more about
    // it.
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(about.Image1->pixmap().deviceIndependentSize().toSize(), QSize(160, 80));
    QSet<QRgb> colours;
    // Samples a grid instead of reading every pixel. A picture of 160 by 80 pixels gives 23
    // columns and 16 rows, so 368 samples, of which more than ten must differ in colour.
    for (int x = 0; x < picture.width(); x += 7)
        for (int y = 0; y < picture.height(); y += 5)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 10) << "a drawn picture, not a blank one";
}

TEST(AboutTest, LinksLookLikeLinks)
{
    testsupport::ScriptedDialogs dialogs;
    Tf_about about(nullptr, dialogs, Maker);
    for (help::LinkLabel* link : { about.l_email, about.l_url }) {
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    }
}

// The opened list holds the addresses expected to reach the desktop, in order; an empty list means
// that the click must open nothing.
struct LinkCase {
    const char* name;
    AboutInfo info;
    bool email; // which link is clicked
    QStringList opened;
};

void PrintTo(const LinkCase& c, std::ostream* out)
{
    *out << c.name;
}

class AboutLinkTest : public testing::TestWithParam<LinkCase> { };

TEST_P(AboutLinkTest, ClickOpensTheLinkThroughTheDesktop)
{
    const LinkCase& c = GetParam();
    testsupport::ScriptedDialogs dialogs;
    Tf_about about(nullptr, dialogs, c.info);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    help::LinkLabel* link = c.email ? about.l_email : about.l_url;
    // A label without text is hidden and cannot be clicked, so its handler is called directly to
    // show that it opens nothing for an empty address.
    if (link->isVisible())
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    else
        c.email ? about.l_emailClick() : about.l_urlClick();
    EXPECT_EQ(dialogs.texts("openExternal"), c.opened);
}

INSTANTIATE_TEST_SUITE_P(Links, AboutLinkTest,
    testing::Values(
        LinkCase { "email_opens_mailto_and_the_label_text", Maker, true, { "mailto:someone@example.org" } },
        LinkCase { "web_address_opens_as_written", Maker, false, { "https://www.example.org/quarvel" } },
        LinkCase { "bare_web_address_opens_as_a_web_page",
            { QString(), QStringLiteral("www.example.org"), QString() }, false,
            { "http://www.example.org" } },
        LinkCase { "no_email_configured_opens_nothing", { QString(), QString(), QString() }, true, {} },
        LinkCase {
            "no_web_address_configured_opens_nothing", { QString(), QString(), QString() }, false, {} }),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST(AboutTest, EmptyContactsAreNotShown)
{
    testsupport::ScriptedDialogs dialogs;
    Tf_about about(nullptr, dialogs, { QString(), QString(), QStringLiteral("Copyright") });
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_FALSE(about.l_email->isVisible());
    EXPECT_FALSE(about.l_url->isVisible());
    EXPECT_TRUE(about.Label1->isVisible());
}

TEST(AboutTest, OkClosesTheBox)
{
    testsupport::ScriptedDialogs dialogs;
    Tf_about about(nullptr, dialogs, Maker);
    // The callback acts as the user while exec runs, and the result it returns becomes the result
    // of exec. The cast holds because about is the only dialog executed here.
    dialogs.onExec([](QDialog& dialog) {
        auto& box = static_cast<Tf_about&>(dialog);
        // The scripted exec takes the place of the dialog's own, so the box has to be shown here
        // before its button can be clicked.
        box.show();
        QTest::mouseClick(box.BitBtn1, Qt::LeftButton);
        EXPECT_FALSE(box.isVisible());
        return box.result();
    });
    EXPECT_EQ(dialogs.exec(about), QDialog::Accepted);
    EXPECT_EQ(dialogs.texts("exec"), QStringList { QStringLiteral("f_about") });
}

} // namespace
