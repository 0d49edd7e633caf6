// The help binding: finding and loading the control, and the application's help commands
// reaching the viewer through HelpHook.

#include "ChmTestSupport.h"
#include "HelpContext.h"
#include "help/ChmBrowser.h"
#include "help/HelpViewer.h"
#include "help/HtmlHlp.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Returns a visible viewer or null. A hidden viewer is passed over here but still counted by
// viewerCount, so a count of 0 is the stronger check.
help::HelpViewer* openViewer()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* viewer = qobject_cast<help::HelpViewer*>(widget); viewer && viewer->isVisible())
            return viewer;
    return nullptr;
}

int viewerCount()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<help::HelpViewer*>(widget) ? 1 : 0;
    return count;
}

// Gives the page's path inside the help file, such as /editor.htm, so the expected values do not
// depend on where the file lies.
QString shownPage(const help::HelpViewer& viewer)
{
    return help::ChmBrowser::insidePath(viewer.currentPage());
}

// Finds the tabs by object name, so the viewer must keep a QTabWidget called navigation. Tab 0 is
// the contents and tab 1 the index.
int shownTab(const help::HelpViewer& viewer)
{
    return viewer.findChild<QTabWidget*>(QStringLiteral("navigation"))->currentIndex();
}

// The library name and the help file name are globals of the binding, so each test gets them set
// anew and has them put back afterwards. Loading is left to the tests, as some check the state
// before it.
class HelpBindingTest : public testing::Test {
protected:
    void SetUp() override
    {
        help::SetChmLibraryName(help::ChmLibraryName);
        help::HelpFileName = helptest::helpFile();
    }
    void TearDown() override
    {
        // Unloading reports success even when nothing is loaded, so this also holds for tests
        // whose load failed or that unloaded the binding themselves.
        EXPECT_TRUE(help::UnloadHtmlHelp());
        EXPECT_EQ(viewerCount(), 0) << "closing the binding closes every help window";
        help::SetChmLibraryName(help::ChmLibraryName);
        help::HelpFileName.clear();
    }
};

// Contents and Index also check which tab is in front; Page checks the page alone.
enum class Shows { Nothing, Contents, Index, Page };

struct CommandCase {
    const char* name;
    std::uint16_t command;
    std::uint32_t data;
    bool handled;
    Shows shows;
    const char* page; // the page shown, when something is shown
};

void PrintTo(const CommandCase& c, std::ostream* out)
{
    *out << c.name;
}

// Takes the set-up and tear-down from the fixture and only the parameter from the interface, so
// plain and parameterised tests share one fixture.
class HelpHookTest : public HelpBindingTest, public testing::WithParamInterface<CommandCase> { };

TEST_P(HelpHookTest, TurnsTheCommandIntoTheViewersCall)
{
    const CommandCase& c = GetParam();
    ASSERT_TRUE(help::LoadHtmlHelp());
    // Starts as true so that the check below proves the hook has cleared it. That must happen for
    // commands it does not handle as well, when it returns false.
    bool callHelp = true;
    EXPECT_EQ(help::HelpHook(c.command, c.data, callHelp), c.handled);
    EXPECT_FALSE(callHelp) << "the application must never fall back to a help of its own";

    help::HelpViewer* viewer = openViewer();
    if (c.shows == Shows::Nothing) {
        EXPECT_EQ(viewer, nullptr);
        // Leaves before the page is compared, as it is null in the cases that show nothing.
        return;
    }
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(shownPage(*viewer), QString::fromLatin1(c.page));
    if (c.shows == Shows::Contents) {
        EXPECT_EQ(shownTab(*viewer), 0);
    }
    if (c.shows == Shows::Index) {
        EXPECT_EQ(shownTab(*viewer), 1);
    }
}

// Context numbers choose a page: 0 gives the menus, and an unknown one such as 4711 falls back to
// the welcome page. Contents and index open a new viewer on that same page. Command 13 is accepted
// without opening anything, unlike 2, 4 and 0x101, which are refused.
INSTANTIATE_TEST_SUITE_P(Commands, HelpHookTest,
    testing::Values(CommandCase { "context_opens_the_page_of_its_number", 1, IDH_SCRIPTS, true, Shows::Page,
                        "/scripts.htm" },
        CommandCase {
            "context_popup_opens_the_page_of_its_number", 8, IDH_CONFIG, true, Shows::Page, "/config.htm" },
        CommandCase { "context_0_of_an_open_menu_opens_the_menus", 1, 0, true, Shows::Page, "/menus.htm" },
        CommandCase { "unknown_context_opens_the_default_topic", 1, 4711, true, Shows::Page, "/welcome.htm" },
        CommandCase { "contents_opens_the_table_of_contents", 3, 0, true, Shows::Contents, "/welcome.htm" },
        CommandCase { "finder_opens_the_index", 11, 0, true, Shows::Index, "/welcome.htm" },
        CommandCase { "popup_position_is_accepted_without_a_call", 13, 0, true, Shows::Nothing, nullptr },
        CommandCase { "quit_is_not_handled", 2, 0, false, Shows::Nothing, nullptr },
        CommandCase { "help_on_help_is_not_handled", 4, 0, false, Shows::Nothing, nullptr },
        CommandCase { "keyword_is_not_handled", 0x101, 0, false, Shows::Nothing, nullptr }),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// The viewer is first put on the editor page, then asked for the index and the contents. Only the
// tab may change; a new viewer would show /welcome.htm instead.
TEST_F(HelpBindingTest, ContentsOnAnOpenViewerKeepsItsPageAndWindow)
{
    ASSERT_TRUE(help::LoadHtmlHelp());
    bool callHelp = true;
    help::HelpHook(1, IDH_EDITOR, callHelp);
    help::HelpViewer* viewer = openViewer();
    ASSERT_NE(viewer, nullptr);
    help::HelpHook(11, 0, callHelp);
    help::HelpHook(3, 0, callHelp);
    EXPECT_EQ(openViewer(), viewer);
    EXPECT_EQ(viewerCount(), 1);
    EXPECT_EQ(shownPage(*viewer), QStringLiteral("/editor.htm"));
    EXPECT_EQ(shownTab(*viewer), 0);
    EXPECT_EQ(viewer->parentWidget(), nullptr) << "the viewer has no owner";
    EXPECT_FALSE(viewer->testAttribute(Qt::WA_QuitOnClose))
        << "an open viewer must not keep the program running";
}

// Walks through the life of the binding: find, load, load again, unload, unload again, load once
// more. Repeating a load or an unload must succeed without effect, and the last viewer is left for
// TearDown to close.
TEST_F(HelpBindingTest, PresentBindingFindsChmlibAndStaysLoaded)
{
    std::string path;
    ASSERT_TRUE(help::FindHtmlHelpControl(path));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).isFile()) << path;
    EXPECT_TRUE(QString::fromStdString(path).endsWith(QLatin1String("libchm.so.1"))) << path;

    EXPECT_FALSE(help::HtmlHelpLoaded());
    ASSERT_TRUE(help::LoadHtmlHelp());
    EXPECT_TRUE(help::HtmlHelpLoaded());
    EXPECT_TRUE(help::LoadHtmlHelp()) << "a second load finds the binding made";

    bool callHelp = true;
    help::HelpHook(3, 0, callHelp);
    EXPECT_EQ(viewerCount(), 1);
    EXPECT_TRUE(help::UnloadHtmlHelp());
    EXPECT_FALSE(help::HtmlHelpLoaded());
    EXPECT_EQ(viewerCount(), 0);
    EXPECT_TRUE(help::UnloadHtmlHelp()) << "nothing left to free";

    ASSERT_TRUE(help::LoadHtmlHelp()) << "the binding can be made again";
    help::HelpHook(3, 0, callHelp);
    EXPECT_NE(openViewer(), nullptr);
}

// The library is a function because a name may depend on the temporary folder, which exists only
// while the test runs. The lambdas capture nothing, so they convert to a plain function pointer.
struct AbsentCase {
    const char* name;
    std::string (*library)(const testsupport::TempDir& dir);
    bool controlFound; // FindHtmlHelpControl names a file that exists
};

void PrintTo(const AbsentCase& c, std::ostream* out)
{
    *out << c.name;
}

class AbsentBindingTest : public HelpBindingTest, public testing::WithParamInterface<AbsentCase> { };

TEST_P(AbsentBindingTest, LeavesHelpAbsentSilently)
{
    testsupport::TempDir dir;
    // Written for each case, though only file_that_is_no_library points to it.
    testsupport::writeFile(dir.file("libchm.so.1"), "this is no shared library");
    help::SetChmLibraryName(GetParam().library(dir));

    std::string path;
    EXPECT_EQ(help::FindHtmlHelpControl(path), GetParam().controlFound) << path;
    EXPECT_FALSE(help::LoadHtmlHelp());
    EXPECT_FALSE(help::HtmlHelpLoaded());

    // Help requests are still handled, and do nothing.
    for (std::uint16_t command : { 1, 3, 8, 11 }) {
        bool callHelp = true;
        EXPECT_TRUE(help::HelpHook(command, 0, callHelp));
        EXPECT_FALSE(callHelp);
    }
    EXPECT_EQ(viewerCount(), 0);
}

// The cases fail at successive stages: no file is found, a file is found but cannot be loaded, and
// a real library, the C maths library, loads but lacks chmlib's functions. Finding the control
// therefore does not mean that loading works.
INSTANTIATE_TEST_SUITE_P(Controls, AbsentBindingTest,
    testing::Values(
        AbsentCase { "library_not_installed",
            [](const testsupport::TempDir&) { return std::string("libquarvel-no-such-chmlib.so.1"); },
            false },
        AbsentCase { "file_that_is_no_library",
            [](const testsupport::TempDir& dir) { return dir.file("libchm.so.1"); }, true },
        AbsentCase { "library_without_chmlibs_entry_points",
            [](const testsupport::TempDir&) { return std::string("libm.so.6"); }, true }),
    [](const testing::TestParamInfo<AbsentCase>& info) { return std::string(info.param.name); });

// No viewer for a help file that is not there or not one, but an error report that says
// which file and why, at every request.
TEST_F(HelpBindingTest, MissingOrDamagedHelpFileIsReported)
{
    ASSERT_TRUE(help::LoadHtmlHelp());
    testsupport::ScriptedDialogs dialogs;
    // The binding keeps this pointer to a local object, so it is set back to null at the end of
    // the test, before the object goes away and TearDown unloads the binding.
    help::SetHtmlHelpDialogs(&dialogs);
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("quarvel.chm"), "damaged");
    const QString missing = QString::fromStdString(dir.file("missing.chm"));
    const QString damaged = QString::fromStdString(dir.file("quarvel.chm"));
    // The missing file comes twice, with another in between, to show that a report is made each
    // time and not only for the first request.
    for (const QString& file : { missing, damaged, missing }) {
        help::HelpFileName = file;
        bool callHelp = true;
        EXPECT_TRUE(help::HelpHook(3, 0, callHelp));
        EXPECT_EQ(viewerCount(), 0) << file.toStdString();
    }
    // The texts are compared as one list, so an additional or absent report fails too, and the
    // reason must differ between a missing and a damaged file.
    EXPECT_EQ(dialogs.texts("errorReport"),
        QStringList({ "Cannot open the help file " + missing + ": there is no such file.",
            "Cannot open the help file " + damaged + ": it is no help file or it is damaged.",
            "Cannot open the help file " + missing + ": there is no such file." }));
    EXPECT_EQ(dialogs.calls().back().caption, "Quarvel");
    help::SetHtmlHelpDialogs(nullptr);
}

TEST_F(HelpBindingTest, ProgramFolderOfAnyLengthReachesTheViewer)
{
    testsupport::TempDir dir;
    QString folder = QString::fromStdString(dir.path());
    // Each of the four folders adds 43 characters and the file name 12, so 184 come on top of the
    // temporary folder's own path.
    for (int i = 0; i < 4; ++i)
        folder += QStringLiteral("/a-program-folder-with-a-rather-long-name-%1").arg(i);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(helptest::helpFile(), folder + QStringLiteral("/quarvel.chm")));
    help::HelpFileName = folder + QStringLiteral("/quarvel.chm");
    // Guards the test's own premise: with a temporary path shorter than 17 characters the name
    // would not pass 200, and the test would prove little.
    ASSERT_GT(help::HelpFileName.size(), 200);

    ASSERT_TRUE(help::LoadHtmlHelp());
    bool callHelp = true;
    help::HelpHook(3, 0, callHelp);
    help::HelpViewer* viewer = openViewer();
    ASSERT_NE(viewer, nullptr);
    // Comparing the full name shows that the path was not cut off on its way to the viewer.
    EXPECT_EQ(viewer->file().fileName(), help::HelpFileName);
    EXPECT_EQ(shownPage(*viewer), QStringLiteral("/welcome.htm"));
}

} // namespace
