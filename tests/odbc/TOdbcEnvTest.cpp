/*
 * Checks the environment component against the real driver manager: its lists of data sources, its
 * activation and version, and the call of the administrator. Tests write the ini files, open the
 * environment or refresh it, and compare the names and descriptions it then holds. The lists are a
 * copy taken at those moments, so a change in the files shows only after another refresh, and
 * closing leaves them as they were. The fixture loads the libraries before each test, which Open
 * needs.
 */
#include "odbc/TOdbcEnv.h"
#include "OdbcIniFiles.h"
#include "odbc/OdbcApi.h"
#include "odbc/OdbcError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using OdbcEnvTest = testodbc::OdbcFilesTest;

TEST_F(OdbcEnvTest, StartsInactiveWithEmptyLists)
{
    odbc::TOdbcEnv env;
    EXPECT_FALSE(env.Active());
    EXPECT_EQ(env.handle(), nullptr);
    // Version 2 is the default; a caller who wants version 3 sets Verze before opening.
    EXPECT_EQ(env.Verze, odbc::OdbcVer2);
    EXPECT_THAT(env.DataSourceNames, IsEmpty());
}

TEST_F(OdbcEnvTest, NoDataSourcesGiveEmptyLists)
{
    odbc::TOdbcEnv env;
    env.Open();
    EXPECT_TRUE(env.Active());
    EXPECT_NE(env.handle(), nullptr);
    EXPECT_THAT(env.DataSourceNames, IsEmpty());
    EXPECT_THAT(env.DataSourceDescriptions, IsEmpty());
}

TEST_F(OdbcEnvTest, ListsUserThenSystemInDriverManagerOrderWithDuplicatesKept)
{
    files().setUserDataSources("[zeta]\nDriver=SQLite3\nDescription=Last letter\n\n"
                               "[Alpha]\nDriver=PostgreSQL Unicode\n\n"
                               "[twice]\nDriver=SQLite3\n\n"
                               "[twice]\nDriver=MariaDB Unicode\n");
    // A system data source of a user one's name is hidden by the driver manager itself.
    files().setSystemDataSources("[mid]\nDriver=MariaDB Unicode\n\n[ALPHA]\nDriver=SQLite3\n");
    // Six sections give five entries: four from the user file and only [mid] from the system file,
    // since [ALPHA] matches the user's [Alpha] without regard to letter case.
    odbc::TOdbcEnv env;
    env.Open();
    EXPECT_THAT(env.DataSourceNames, ElementsAre("zeta", "Alpha", "twice", "twice", "mid"));
    // unixODBC describes a data source by its driver's name, looked up by the data source's
    // name (so both "twice" get the first one's).
    EXPECT_THAT(env.DataSourceDescriptions,
        ElementsAre("SQLite3", "PostgreSQL Unicode", "SQLite3", "SQLite3", "MariaDB Unicode"));

    // A refresh replaces the lists. If it appended, the five names would have grown to fifteen
    // after these two calls.
    env.RefreshDataSources();
    env.RefreshDataSources();
    EXPECT_THAT(env.DataSourceNames, ElementsAre("zeta", "Alpha", "twice", "twice", "mid"));
    EXPECT_EQ(env.DataSourceDescriptions.size(), env.DataSourceNames.size());
}

TEST_F(OdbcEnvTest, ANameOf600CharactersArrivesCutTo499)
{
    const std::string longName(600, 'n');
    // The short section behind the long one shows that a cut name does not end the listing.
    files().setUserDataSources("[" + longName + "]\nDriver=SQLite3\n\n[short]\nDriver=SQLite3\n");
    odbc::TOdbcEnv env;
    env.Open();
    EXPECT_THAT(env.DataSourceNames, ElementsAre(std::string(499, 'n'), "short"));
}

TEST_F(OdbcEnvTest, RefreshSeesChangesAndCloseKeepsTheLists)
{
    odbc::TOdbcEnv env;
    env.Open();
    EXPECT_THAT(env.DataSourceNames, IsEmpty());
    // The environment stays open while the file changes; the driver manager reads the new content
    // at the next listing.
    files().setUserDataSources("[added]\nDriver=SQLite3\n");
    env.RefreshDataSources();
    EXPECT_THAT(env.DataSourceNames, ElementsAre("added"));

    env.Close();
    EXPECT_FALSE(env.Active());
    EXPECT_THAT(env.DataSourceNames, ElementsAre("added"));
    // Closing an inactive environment is allowed and does nothing.
    env.Close();
    EXPECT_FALSE(env.Active());
}

TEST_F(OdbcEnvTest, OpeningTwiceKeepsTheHandle)
{
    odbc::TOdbcEnv env;
    env.Open();
    void* first = env.handle();
    // Activating an active environment must not allocate again, or the first handle would be lost
    // and what hangs on it left behind.
    env.setActive(true);
    EXPECT_EQ(env.handle(), first);
}

// The value given to Verze and the one the driver manager must then report for the environment.
struct VersionCase {
    odbc::TOdbcVerze verze;
    SQLINTEGER odbcVersion;
};

void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << (c.verze == odbc::OdbcVer2 ? "OdbcVer2" : "OdbcVer3");
}

class OdbcEnvVersion : public OdbcEnvTest, public ::testing::WithParamInterface<VersionCase> { };

TEST_P(OdbcEnvVersion, ActivationAsksForTheVersionOfVerze)
{
    odbc::TOdbcEnv env;
    env.Verze = GetParam().verze;
    std::vector<std::string> warnings;
    env.setWarningSink([&](const std::string& text) { warnings.push_back(text); });
    env.Open();
    // Zero is neither SQL_OV_ODBC2 (2) nor SQL_OV_ODBC3 (3), so the comparison can hold only if
    // the call has filled the variable in.
    SQLINTEGER version = 0;
    ASSERT_TRUE(odbc::succeeded(
        odbc::binding().SQLGetEnvAttr(env.handle(), SQL_ATTR_ODBC_VERSION, &version, 0, nullptr)));
    EXPECT_EQ(version, GetParam().odbcVersion);
    EXPECT_THAT(warnings, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Verze, OdbcEnvVersion,
    ::testing::Values(
        VersionCase { odbc::OdbcVer2, SQL_OV_ODBC2 }, VersionCase { odbc::OdbcVer3, SQL_OV_ODBC3 }));

TEST_F(OdbcEnvTest, AVersionChangeWhileActiveCountsAtTheNextActivation)
{
    odbc::TOdbcEnv env;
    env.Open();
    // The version is handed to the driver manager on activation, so the open handle goes on
    // reporting version 2 until the environment is closed and opened again.
    env.Verze = odbc::OdbcVer3;
    SQLINTEGER version = 0;
    odbc::binding().SQLGetEnvAttr(env.handle(), SQL_ATTR_ODBC_VERSION, &version, 0, nullptr);
    EXPECT_EQ(version, SQL_OV_ODBC2);
    env.Close();
    env.Open();
    odbc::binding().SQLGetEnvAttr(env.handle(), SQL_ATTR_ODBC_VERSION, &version, 0, nullptr);
    EXPECT_EQ(version, SQL_OV_ODBC3);
}

TEST_F(OdbcEnvTest, ManageDataSourcesRunsTheOwnAdministratorThenRefreshes)
{
    odbc::TOdbcEnv env;
    env.Open();
    int runs = 0;
    // The callback takes the place of the driver manager's administrator. It changes the file
    // without refreshing anything itself, so "made" can reach the list only by the refresh that
    // follows it.
    env.ManageDataSources(nullptr, [&] {
        ++runs;
        files().setUserDataSources("[made]\nDriver=SQLite3\n");
    });
    EXPECT_EQ(runs, 1);
    EXPECT_THAT(env.DataSourceNames, ElementsAre("made"));
}

TEST_F(OdbcEnvTest, ManageDataSourcesIgnoresAFailingDriverManagerAdministratorAndRefreshes)
{
    odbc::TOdbcEnv env;
    env.Open();
    // Written after Open, so the name appears only if ManageDataSources refreshes in spite of the
    // failed call.
    files().setUserDataSources("[later]\nDriver=SQLite3\n");
    // unixODBC has no administrator window without a GUI plugin: the call returns FALSE.
    EXPECT_NO_THROW(env.ManageDataSources(nullptr));
    EXPECT_THAT(env.DataSourceNames, ElementsAre("later"));
}

TEST_F(OdbcEnvTest, ManageDataSourcesWithoutTheInstallerNamesTheCallAfterRefreshing)
{
    odbc::UnloadOdbcLibraries();
    // One warning for two names: the installer library is missing while the driver manager loads,
    // so the environment can still open and list.
    ASSERT_EQ(odbc::LoadOdbcLibraries({ "libquarvel-missing-odbcinst.so.2", "libodbc.so.2" }).size(), 1u);
    odbc::TOdbcEnv env;
    env.Open();
    files().setUserDataSources("[there]\nDriver=SQLite3\n");
    try {
        env.ManageDataSources(nullptr);
        FAIL() << "no failure without SQLManageDataSources";
    } catch (const odbc::Error& error) {
        EXPECT_THAT(error.what(), HasSubstr("SQLManageDataSources"));
        EXPECT_THAT(error.what(), HasSubstr("libquarvel-missing-odbcinst.so.2"));
    }
    // The list is up to date although the call threw, so the missing installer costs the user the
    // administrator but not the refresh.
    EXPECT_THAT(env.DataSourceNames, ElementsAre("there"));
}

} // namespace
