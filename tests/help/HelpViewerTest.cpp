// The help viewer on real help files, offscreen: contents, index, pages with their links and
// pictures, back and forward, pages in their code page.

#include "help/HelpViewer.h"
#include "ChmTestSupport.h"
#include "help/ChmBrowser.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using help::ChmBrowser;
using help::HelpViewer;

// Drives a shown viewer through its widgets and actions, found by object name, and reads the
// result from the current page, the document and the recorded dialog calls. A test must call open
// before it uses the other helpers, as they dereference viewer_.
class HelpViewerTest : public testing::Test {
protected:
    HelpViewer& open(const QString& fileName)
    {
        viewer_ = std::make_unique<HelpViewer>(chm_.open(fileName));
        // viewer_ owns the window. If closing it also deleted it, the unique_ptr would delete it a
        // second time.
        viewer_->setAttribute(Qt::WA_DeleteOnClose, false);
        // Requests to open something outside the help file are recorded in dialogs_ instead of
        // reaching the desktop, and tests read them back from there.
        viewer_->setDialogs(&dialogs_);
        viewer_->show();
        // The simulated clicks need a window that is on screen and laid out. This is EXPECT and
        // not ASSERT because a fatal assertion cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(viewer_.get()));
        return *viewer_;
    }

    // The object names are a contract with the viewer: findChild gives null for an unknown name,
    // and these helpers dereference the result at once, so renaming a widget or an action there
    // crashes the tests.
    ChmBrowser& page() const { return *viewer_->findChild<ChmBrowser*>(QStringLiteral("page")); }
    QTreeWidget& contents() const { return *viewer_->findChild<QTreeWidget*>(QStringLiteral("contents")); }
    QAction& action(const char* name) const
    {
        return *viewer_->findChild<QAction*>(QString::fromLatin1(name));
    }
    // Leaves out the fragment, so /scripts.htm and /scripts.htm#spaces look alike here. Tests that
    // care about the place on the page look at currentPage().fragment().
    QString shownPage() const { return ChmBrowser::insidePath(viewer_->currentPage()); }
    QString pageText() const { return page().document()->toPlainText(); }

    // Clicks a link of the page shown the way a user does: on the link's text.
    void clickLink(const QString& href)
    {
        ChmBrowser& browser = page();
        for (QTextBlock block = browser.document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                // The href is compared as the page spells it, not as a resolved address, so tests
                // must pass "../links.htm" where the page says so. Text that is no link has an
                // empty href.
                if (fragment.charFormat().anchorHref() != href)
                    continue;
                QTextCursor cursor(browser.document());
                // Aims at the middle of the link's text, away from its edges: a fragment of 7
                // characters at position 100 gives position 103.
                cursor.setPosition(fragment.position() + fragment.length() / 2);
                browser.setTextCursor(cursor);
                // cursorRect is measured in the viewport, so a link further down must be scrolled
                // into view first, or the click would fall outside the visible part.
                browser.ensureCursorVisible();
                QTest::mouseClick(
                    browser.viewport(), Qt::LeftButton, {}, browser.cursorRect(cursor).center());
                // The click may have loaded another page, which leaves block and it pointing into
                // text that is gone, so the loop must not go on. It also means that the first of
                // several links with this href is the one clicked.
                return;
            }
        // Not fatal: the test continues on the same page, and later expectations may fail as a
        // result.
        ADD_FAILURE() << "no link to " << href.toStdString() << " on " << shownPage().toStdString();
    }

    // The pictures of the page shown, as the page loaded them.
    std::vector<QImage> pictures() const
    {
        // Images are collected in document order, once for each place they appear. One that cannot
        // be decoded is added as a null image, so it still counts and then fails the size check.
        std::vector<QImage> images;
        QTextDocument* document = page().document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (const QTextFragment fragment = it.fragment(); fragment.charFormat().isImageFormat()) {
                    const QVariant data = document->resource(
                        QTextDocument::ImageResource, QUrl(fragment.charFormat().toImageFormat().name()));
                    // Raw bytes until the page has laid the picture out, the decoded picture after.
                    if (data.typeId() == QMetaType::QPixmap)
                        images.push_back(data.value<QPixmap>().toImage());
                    else if (data.typeId() == QMetaType::QImage)
                        images.push_back(data.value<QImage>());
                    else
                        images.push_back(QImage::fromData(data.toByteArray()));
                }
        return images;
    }

    helptest::ChmLibrary chm_;
    testsupport::ScriptedDialogs dialogs_;
    // Declared last so that it is destroyed first: the viewer holds a pointer to dialogs_ and a
    // file opened through chm_.
    std::unique_ptr<HelpViewer> viewer_;
};

TEST_F(HelpViewerTest, ContentsShowTheBooksAndOpenTheirPages)
{
    HelpViewer& viewer = open(helptest::helpFile());
    viewer.showContents();
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Quarvel Help"));
    EXPECT_EQ(shownPage(), QStringLiteral("/welcome.htm"));

    QStringList top;
    for (int i = 0; i < contents().topLevelItemCount(); ++i)
        top << contents().topLevelItem(i)->text(0);
    EXPECT_EQ(top,
        (QStringList {
            "Welcome to Quarvel", "Getting started", "Working with SQL", "Settings", "Reference" }));

    QTreeWidgetItem* sql = contents().topLevelItem(2);
    ASSERT_EQ(sql->childCount(), 5);
    QTreeWidgetItem* scripts = sql->child(2);
    EXPECT_EQ(scripts->text(0), QStringLiteral("Running commands and scripts"));
    // An item under a collapsed book has no visible rectangle to click, so this step also needs
    // the "Working with SQL" book to be expanded.
    QTest::mouseClick(contents().viewport(), Qt::LeftButton, {}, contents().visualItemRect(scripts).center());
    EXPECT_EQ(shownPage(), QStringLiteral("/scripts.htm"));
    EXPECT_EQ(page().documentTitle(), QStringLiteral("Running commands and scripts"));
    EXPECT_TRUE(pageText().contains(QStringLiteral("SET TERM")));
}

TEST_F(HelpViewerTest, LinksBackAndForward)
{
    open(helptest::helpFile()).showContents();
    // The page the viewer starts on has nothing before it, so it must not leave an empty step in
    // the history.
    EXPECT_FALSE(action("back").isEnabled());

    clickLink(QStringLiteral("scripts.htm"));
    EXPECT_EQ(shownPage(), QStringLiteral("/scripts.htm"));
    EXPECT_EQ(contents().currentItem()->text(0), QStringLiteral("Running commands and scripts"))
        << "the contents follow the page shown";
    clickLink(QStringLiteral("config.htm"));
    EXPECT_EQ(shownPage(), QStringLiteral("/config.htm"));
    // The history is now /welcome.htm, /scripts.htm, /config.htm, /scripts.htm#spaces. The second
    // visit to the scripts page is a step of its own, and the back steps below count on that.
    clickLink(QStringLiteral("scripts.htm#spaces"));
    EXPECT_EQ(viewer_->currentPage().fragment(), QStringLiteral("spaces"));

    ASSERT_TRUE(action("back").isEnabled());
    action("back").trigger();
    EXPECT_EQ(shownPage(), QStringLiteral("/config.htm"));
    // From /config.htm these two steps pass /scripts.htm and end on /welcome.htm, the start of the
    // history.
    action("back").trigger();
    action("back").trigger();
    EXPECT_EQ(shownPage(), QStringLiteral("/welcome.htm"));
    EXPECT_FALSE(action("back").isEnabled());
    ASSERT_TRUE(action("forward").isEnabled());
    action("forward").trigger();
    EXPECT_EQ(shownPage(), QStringLiteral("/scripts.htm"));
    // Home leads to the file's default topic, whatever page is shown.
    action("home").trigger();
    EXPECT_EQ(shownPage(), QStringLiteral("/welcome.htm"));
}

TEST_F(HelpViewerTest, PicturesComeFromTheHelpFile)
{
    open(helptest::helpFile()).showTopic(QStringLiteral("window.htm"));
    std::vector<QImage> images = pictures();
    // Fatal, because images[0] is read next and would be out of range on an empty list.
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].size(), QSize(480, 300));

    viewer_->showDefaultTopic();
    images = pictures();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].size(), QSize(160, 80)) << "the product picture";
}

TEST_F(HelpViewerTest, IndexFindsTheKeywordTyped)
{
    HelpViewer& viewer = open(helptest::helpFile());
    viewer.showIndex();
    EXPECT_EQ(viewer.findChild<QTabWidget*>(QStringLiteral("navigation"))->currentIndex(), 1);
    auto* keyword = viewer.findChild<QLineEdit*>(QStringLiteral("keyword"));
    auto* index = viewer.findChild<QListWidget*>(QStringLiteral("index"));
    EXPECT_GT(index->count(), 50);

    // Typing selects a keyword without regard to case: "set t" finds "SET TERM". The page stays as
    // it is until Return is pressed.
    QTest::keyClicks(keyword, QStringLiteral("set t"));
    ASSERT_NE(index->currentItem(), nullptr);
    EXPECT_EQ(index->currentItem()->text(), QStringLiteral("SET TERM"));
    QTest::keyClick(keyword, Qt::Key_Return);
    EXPECT_EQ(shownPage(), QStringLiteral("/scripts.htm"));
    // An index entry can name a place on a page, and opening it must keep the fragment.
    EXPECT_EQ(viewer_->currentPage().fragment(), QStringLiteral("setterm"));

    // keyClicks adds to what the field holds, so without clearing it the search would be for "set
    // tspaces".
    keyword->clear();
    QTest::keyClicks(keyword, QStringLiteral("spaces"));
    EXPECT_EQ(index->currentItem()->text(), QStringLiteral("Spaces required"));
}

TEST_F(HelpViewerTest, PagesOfAnotherLanguageReadInTheirCodePage)
{
    // Its letters tell the code pages apart: the byte F8 is ř in windows-1250 but ø in
    // windows-1252, so a page read in the wrong one does not contain this text.
    const QString pangram = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy.");
    HelpViewer& viewer = open(helptest::fixtureFile());
    viewer.showContents();
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Nápověda"));
    EXPECT_EQ(contents().topLevelItem(0)->text(0), QStringLiteral("Žluťoučký kůň"));
    EXPECT_EQ(shownPage(), QStringLiteral("/cz1250.htm"));
    EXPECT_TRUE(pageText().contains(pangram)) << "declared windows-1250: " << pageText().toStdString();

    viewer.showTopic(QStringLiteral("bezmeta.htm"));
    EXPECT_TRUE(pageText().contains(pangram)) << "no declaration, Czech file: " << pageText().toStdString();
    viewer.showTopic(QStringLiteral("utf8.htm"));
    // The sum sign does not exist in windows-1250, so this text appears only if the page's own
    // UTF-8 is used and not the code page of the Czech file.
    EXPECT_TRUE(pageText().contains(QStringLiteral("Příliš žluťoučký kůň — ∑"))) << pageText().toStdString();

    viewer.showIndex();
    auto* index = viewer.findChild<QListWidget*>(QStringLiteral("index"));
    // Index keywords pass through the same decoding as pages, though the site map reaches the
    // viewer by another route.
    EXPECT_EQ(index->item(0)->text(), QStringLiteral("ďábelské ódy"));
}

TEST_F(HelpViewerTest, LinksOutOfTheFileGoToTheDesktopOnlyForWebAndMail)
{
    open(helptest::fixtureFile()).showTopic(QStringLiteral("links.htm"));
    clickLink(QStringLiteral("http://www.example.org/quarvel"));
    clickLink(QStringLiteral("mailto:nobody@example.org"));
    clickLink(QStringLiteral("smb://server/share/run.exe"));
    // The smb link was clicked too but is missing from the list: it is dropped without being
    // handed on. The order is that of the clicks.
    EXPECT_EQ(dialogs_.texts("openExternal"),
        (QStringList { "http://www.example.org/quarvel", "mailto:nobody@example.org" }));
    EXPECT_EQ(shownPage(), QStringLiteral("/links.htm")) << "links out of the file leave the page as it is";

    clickLink(QStringLiteral("#dole"));
    EXPECT_EQ(viewer_->currentPage().fragment(), QStringLiteral("dole"));
    // An ms-its address that names this help file is followed inside the viewer, although it
    // carries a scheme like the links above.
    clickLink(QStringLiteral("ms-its:fixture.chm::/utf8.htm"));
    EXPECT_EQ(shownPage(), QStringLiteral("/utf8.htm"));
    // Two steps back return to /links.htm, which must be shown again because clickLink searches
    // the current page for the next link.
    action("back").trigger();
    action("back").trigger();
    clickLink(QStringLiteral("sub/page.htm"));
    EXPECT_EQ(shownPage(), QStringLiteral("/sub/page.htm"));
    const std::vector<QImage> images = pictures();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].size(), QSize(20, 10)) << "a picture one folder up";
    // Resolved against the folder of the page shown: from /sub/page.htm this leads to /links.htm.
    clickLink(QStringLiteral("../links.htm"));
    EXPECT_EQ(shownPage(), QStringLiteral("/links.htm"));
}

TEST_F(HelpViewerTest, APageTheFileLacksSaysSo)
{
    // A missing topic is no error for the caller: the viewer shows a page of its own, which names
    // the path with the leading slash added.
    open(helptest::helpFile()).showTopic(QStringLiteral("no-such-page.htm"));
    EXPECT_EQ(page().documentTitle(), QStringLiteral("Page not found"));
    EXPECT_TRUE(pageText().contains(QStringLiteral("/no-such-page.htm")));
}

} // namespace
