// The Help menu of the main window: F1 and Help open the help file on its contents, F1 in an
// open menu asks for context 0, F1 in a dialog does nothing, About shows the About box.

#include "MainWindowFixture.h"
#include "help/ChmBrowser.h"
#include "help/HelpViewer.h"
#include "help/HtmlHlp.h"
#include "help/Tf_about.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QTabWidget>

namespace {

class HelpMenuTest : public apptest::MainWindowTest {
protected:
    void SetUp() override
    {
        // Starting sets HelpFileName to the program's folder, so the test's own path must be
        // assigned after it or it would be overwritten.
        start();
        // The test program's folder holds no help file; the one the build made stands in.
        help::HelpFileName = QStringLiteral(QUARVEL_HELP_FILE);
    }
    void TearDown() override
    {
        // Closes the viewer before the window goes, so that viewer() cannot find a leftover one in
        // the next test.
        help::CallHtmlHelp(help::hh::CloseAll, 0);
        apptest::MainWindowTest::TearDown();
    }

    static help::HelpViewer* viewer()
    {
        // The viewer is searched among the top-level windows, and hidden ones are passed over, so
        // nullptr means that no help is on screen.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<help::HelpViewer*>(widget); found && found->isVisible())
                return found;
        return nullptr;
    }
    // Needs an open viewer, as the result of viewer() is used unchecked; the tests assert it
    // first.
    static QString shownPage() { return help::ChmBrowser::insidePath(viewer()->currentPage()); }
};

TEST_F(HelpMenuTest, HelpFileLiesInTheProgramsFolder)
{
    // SetUp has replaced the help file's name, so a fresh start is needed to see the one the
    // program chooses.
    window.reset();
    start();
    EXPECT_EQ(QDir::fromNativeSeparators(help::HelpFileName),
        QCoreApplication::applicationDirPath() + QStringLiteral("/quarvel.chm"));
    EXPECT_TRUE(help::HtmlHelpLoaded());
}

TEST_F(HelpMenuTest, F1AndTheMenuItemOpenTheContents)
{
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_F1);
    ASSERT_NE(viewer(), nullptr);
    EXPECT_EQ(shownPage(), QStringLiteral("/welcome.htm"));
    EXPECT_EQ(viewer()->findChild<QTabWidget*>(QStringLiteral("navigation"))->currentIndex(), 0);

    // With the first viewer gone, the one found after the menu item can only come from that item.
    help::CallHtmlHelp(help::hh::CloseAll, 0);
    ASSERT_EQ(viewer(), nullptr);
    window->Help1->trigger();
    ASSERT_NE(viewer(), nullptr);
    EXPECT_EQ(shownPage(), QStringLiteral("/welcome.htm"));
}

TEST_F(HelpMenuTest, F1InAnOpenMenuOpensTheHelpOnTheMenus)
{
    for (QMenu* menu : { window->findChild<QMenu*>(QStringLiteral("Action1")),
             window->findChild<QMenu*>(QStringLiteral("About1")) }) {
        ASSERT_NE(menu, nullptr);
        // Without this, the viewer opened from the first menu would satisfy the check for the
        // second.
        help::CallHtmlHelp(help::hh::CloseAll, 0);
        // popup() returns at once, where exec() would block until the menu closed and leave no
        // chance to send F1.
        menu->popup(window->mapToGlobal(QPoint(20, 20)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::keyClick(menu, Qt::Key_F1);
        ASSERT_NE(viewer(), nullptr) << menu->objectName().toStdString();
        EXPECT_EQ(shownPage(), QStringLiteral("/menus.htm"));
        EXPECT_FALSE(menu->isVisible());
    }
}

TEST_F(HelpMenuTest, F1InADialogOfTheProgramDoesNothing)
{
    // The handler stands in for the dialog's exec(), so it has to show the dialog itself before a
    // key can reach it.
    dialogs.onExec([](QDialog& dialog) {
        dialog.show();
        // EXPECT and not ASSERT, since ASSERT returns without a value and this lambda returns an
        // int.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        QTest::keyClick(&dialog, Qt::Key_F1);
        return int(QDialog::Rejected);
    });
    window->findChild<QAction*>(QStringLiteral("m_config"))->trigger();
    // Shows that the handler ran; without it, the missing viewer would prove nothing.
    EXPECT_EQ(dialogs.count("exec"), 1);
    EXPECT_EQ(viewer(), nullptr);
}

TEST_F(HelpMenuTest, AboutShowsTheAboutBoxOwnedByTheWindow)
{
    // The parent is noted while the dialog exists, because the box is already freed when trigger()
    // returns.
    QWidget* owner = nullptr;
    dialogs.onExec([&owner](QDialog& dialog) {
        owner = dialog.parentWidget();
        EXPECT_NE(qobject_cast<help::Tf_about*>(&dialog), nullptr);
        return int(QDialog::Accepted);
    });
    window->About2->trigger();
    EXPECT_EQ(dialogs.texts("exec"), QStringList { QStringLiteral("f_about") });
    EXPECT_EQ(dialogs.calls().back().caption, QStringLiteral("About"));
    EXPECT_EQ(owner, window.get());
    EXPECT_TRUE(window->findChildren<help::Tf_about*>().isEmpty()) << "freed after it closed";
}

} // namespace
