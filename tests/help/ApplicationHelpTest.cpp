// The application's help routing: the installed handler, and F1 in an open menu.

#include "help/ApplicationHelp.h"
#include "ChmTestSupport.h"
#include "help/ChmBrowser.h"
#include "help/HelpViewer.h"
#include "help/HtmlHlp.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The defaulted comparison lets whole vectors of requests be compared, which checks their number
// and order as well.
struct Request {
    std::uint16_t command;
    std::uint32_t data;
    bool operator==(const Request&) const = default;
};

// Shared by the tests because the handler is a plain function with no object to store into; each
// test that reads it starts from a cleared list.
std::vector<Request> requests;

// Clearing callHelp and returning true reports the request as handled, which is what
// ApplicationHelpCommand then passes back to its caller.
bool recordRequest(std::uint16_t command, std::uint32_t data, bool& callHelp)
{
    requests.push_back({ command, data });
    callHelp = false;
    return true;
}

// A main window with a Help menu whose item answers F1, as the program's has.
class MenuHelpTest : public testing::Test {
protected:
    void SetUp() override
    {
        requests.clear();
        helpMenu_ = window_.menuBar()->addMenu(QStringLiteral("&Help"));
        help1_ = helpMenu_->addAction(QStringLiteral("&Help"));
        help1_->setShortcut(Qt::Key_F1);
        window_.setCentralWidget(new QWidget);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }
    // The handler is application-wide, so it is removed here, or it would still be installed for
    // the tests that follow.
    void TearDown() override { help::SetApplicationHelpHandler(nullptr); }

    void openMenu()
    {
        // popup returns at once, where exec would wait for the menu to close and the test could
        // not send its key.
        helpMenu_->popup(window_.mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(helpMenu_));
    }

    QMainWindow window_;
    QMenu* helpMenu_ = nullptr;
    QAction* help1_ = nullptr;
};

TEST_F(MenuHelpTest, F1InAnOpenMenuAsksForContextZero)
{
    help::MenuHelpFilter::install(window_.menuBar());
    help::SetApplicationHelpHandler(&recordRequest);
    // The item has F1 as its shortcut, so the spy shows which of the two answered the key: the
    // menu filter or the item.
    QSignalSpy help1Runs(help1_, &QAction::triggered);

    openMenu();
    QTest::keyClick(helpMenu_, Qt::Key_F1);
    EXPECT_EQ(requests, (std::vector<Request> { { help::winhelp::Context, 0 } }));
    EXPECT_EQ(help1Runs.count(), 0) << "the menu's own F1 item does not run";
    EXPECT_FALSE(helpMenu_->isVisible()) << "the menu closes for the help window";

    // Outside a menu F1 stays the item's key.
    QTest::keyClick(&window_, Qt::Key_F1);
    EXPECT_EQ(help1Runs.count(), 1);
    EXPECT_EQ(requests.size(), 1u);
}

// Runs the whole path with the real handler: F1 in the menu becomes a request for context 0,
// HelpHook passes it to the viewer, and the viewer shows the page on the menus.
TEST_F(MenuHelpTest, F1InAnOpenMenuOpensTheHelpOnTheMenus)
{
    help::SetChmLibraryName(help::ChmLibraryName);
    ASSERT_TRUE(help::LoadHtmlHelp());
    help::HelpFileName = helptest::helpFile();
    help::MenuHelpFilter::install(window_.menuBar());
    help::SetApplicationHelpHandler(&help::HelpHook);

    openMenu();
    QTest::keyClick(helpMenu_, Qt::Key_F1);
    help::HelpViewer* viewer = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<help::HelpViewer*>(widget))
            viewer = found;
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(help::ChmBrowser::insidePath(viewer->currentPage()), QStringLiteral("/menus.htm"));

    // Unloading also closes the viewer, and the file name is a global, so neither is left for the
    // next test.
    EXPECT_TRUE(help::UnloadHtmlHelp());
    help::HelpFileName.clear();
}

TEST(ApplicationHelpTest, RequestsReachTheHandlerOnlyWhenOneIsInstalled)
{
    requests.clear();
    help::SetApplicationHelpHandler(nullptr);
    EXPECT_FALSE(help::ApplicationHelpCommand(help::winhelp::Contents, 0));
    help::SetApplicationHelpHandler(&recordRequest);
    EXPECT_TRUE(help::ApplicationHelpCommand(help::winhelp::Contents, 0));
    // A context request is the command Context with the number as its data, so 42 arrives as the
    // second entry below.
    EXPECT_TRUE(help::ApplicationHelpContext(42));
    EXPECT_EQ(
        requests, (std::vector<Request> { { help::winhelp::Contents, 0 }, { help::winhelp::Context, 42 } }));
    help::SetApplicationHelpHandler(nullptr);
}

} // namespace
