// The main window's part of the ODBC binding: libraries and environment at creation, the
// data-source list, and both undone at destruction.
#include "OdbcIniFiles.h"
#include "app/MainWindowFixture.h"
#include "odbc/OdbcApi.h"
#include "odbc/TOdbcEnv.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <gmock/gmock.h>

namespace {

// SetUp only empties the ini files; the window comes with start(), so a test can first write data
// sources or change the library names that the window will load.
class OdbcWindowTest : public apptest::MainWindowTest {
protected:
    void SetUp() override { files().reset(); }
    void TearDown() override
    {
        apptest::MainWindowTest::TearDown();
        // The names are shared by the whole process. Without this, the missing libraries set by
        // one test would also be loaded for the windows of later tests.
        odbc::libraryNamesToLoad() = odbc::defaultLibraryNames();
        files().reset();
    }
    static testodbc::OdbcIniFiles& files() { return testodbc::OdbcIniFiles::instance(); }

    QStringList items() const
    {
        QStringList texts;
        for (int i = 0; i < window->cb_datasources->count(); ++i)
            texts << window->cb_datasources->itemText(i);
        return texts;
    }
};

TEST_F(OdbcWindowTest, ListsTheDataSourcesSortedWithNoneSelected)
{
    files().setUserDataSources(
        "[zeta]\nDriver=SQLite3\n\n[Alpha]\nDriver=SQLite3\n\n[beta]\nDriver=SQLite3\n");
    files().setSystemDataSources("[Gamma]\nDriver=SQLite3\n\n[alpha two]\nDriver=SQLite3\n");
    start();
    EXPECT_TRUE(window->OdbcEnv1->Active());
    // The environment keeps the driver manager's order; the combo shows them sorted.
    EXPECT_THAT(window->OdbcEnv1->DataSourceNames,
        ::testing::ElementsAre("zeta", "Alpha", "beta", "Gamma", "alpha two"));
    // Sorted without regard to letter case, and user and system data sources mixed. A plain
    // comparison of character codes would give Alpha, Gamma, alpha two, beta, zeta.
    EXPECT_EQ(items(), QStringList({ "Alpha", "alpha two", "beta", "Gamma", "zeta" }));
    // Filling the combo must not select its first entry, or the window would start with a database
    // already chosen.
    EXPECT_EQ(window->cb_datasources->currentIndex(), -1);
    EXPECT_EQ(window->DatabaseText(), "");
    EXPECT_EQ(dialogs.count("warning"), 0);
}

TEST_F(OdbcWindowTest, WithoutDataSourcesTheListIsEmpty)
{
    start();
    EXPECT_EQ(window->cb_datasources->count(), 0);
    EXPECT_EQ(dialogs.count("warning"), 0);
}

TEST_F(OdbcWindowTest, DestroyingTheWindowClosesTheEnvironmentAndUnloadsTheLibraries)
{
    start();
    ASSERT_TRUE(odbc::binding().managerLoaded());
    odbc::TOdbcEnv* env = window->OdbcEnv1;
    ASSERT_TRUE(env->Active());
    finish();
    // The checks after finish() ask the process-wide binding and leave env alone, because the
    // window is gone by then.
    EXPECT_FALSE(odbc::binding().managerLoaded());
    EXPECT_FALSE(odbc::binding().installerLoaded());
    // The single function pointers are cleared too, not only the library handles.
    EXPECT_FALSE(odbc::binding().SQLDataSources.resolved());
}

TEST_F(OdbcWindowTest, MissingLibrariesWarnInOrderAndTheWindowStartsWithAnEmptyList)
{
    // A data source that would be listed if the libraries were there, so the empty combo below is
    // due to them and not to an empty file.
    files().setUserDataSources("[unseen]\nDriver=SQLite3\n");
    // Has to happen before start(), which loads these names. The warnings come in the order of
    // this list.
    odbc::libraryNamesToLoad() = { "libquarvel-missing-odbcinst.so.2", "libquarvel-missing-odbc.so.2" };
    start();
    EXPECT_EQ(dialogs.texts("warning"),
        QStringList(
            { "Nenactena libquarvel-missing-odbcinst.so.2", "Nenactena libquarvel-missing-odbc.so.2" }));
    EXPECT_FALSE(window->OdbcEnv1->Active());
    EXPECT_EQ(window->cb_datasources->count(), 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->sb_connect->isEnabled());
    // Another kind works as ever.
    chooseKind(8);
    EXPECT_TRUE(window->e_database->isVisible());
    finish();
}

} // namespace
