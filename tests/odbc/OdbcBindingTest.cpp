/*
 * Tests how the ODBC libraries are bound at run time: loading, unloading, libraries that are
 * missing or lack the calls, and reading diagnostic records. LoadOdbcLibraries fills one shared
 * binding, read through binding(), and returns a warning for a library it cannot load. An entry
 * point left empty throws odbc::Error when called, naming the call and the library. Because
 * TOdbcEnv works on the same binding, a test has to load its libraries before it opens an
 * environment, and the fixture unloads them afterwards.
 */
#include "OdbcIniFiles.h"
#include "odbc/OdbcApi.h"
#include "odbc/OdbcError.h"
#include "odbc/TOdbcEnv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// File names meant not to exist, so loading fails in the same way whether or not ODBC is
// installed.
const char* const kMissingInstaller = "libquarvel-missing-odbcinst.so.2";
const char* const kMissingManager = "libquarvel-missing-odbc.so.2";

class OdbcBinding : public ::testing::Test {
protected:
    // Puts the ini files back to their starting state, so no data source of an earlier test is
    // listed.
    void SetUp() override { testodbc::OdbcIniFiles::instance().reset(); }
    // The binding outlives the test, so it is emptied here, also after a failed assertion.
    void TearDown() override { odbc::UnloadOdbcLibraries(); }
};

TEST_F(OdbcBinding, LoadsBothLibrariesAndResolvesEveryEntryPoint)
{
    EXPECT_THAT(odbc::LoadOdbcLibraries(), IsEmpty());
    const odbc::OdbcApi& api = odbc::binding();
    EXPECT_TRUE(api.installerLoaded());
    EXPECT_TRUE(api.managerLoaded());
    // unixODBC 2.3 exports every call the binding resolves.
#define EXPECT_RESOLVED(name) EXPECT_TRUE(api.name.resolved()) << #name;
    // The list macros apply the check to each call they name, so a call added to a list is tested
    // without a change here.
    QUARVEL_ODBC_INSTALLER_CALLS(EXPECT_RESOLVED)
    QUARVEL_ODBC_MANAGER_CALLS(EXPECT_RESOLVED)
#undef EXPECT_RESOLVED
}

TEST_F(OdbcBinding, UnloadEmptiesEveryEntryPointAndACallThenFailsNamingIt)
{
    ASSERT_THAT(odbc::LoadOdbcLibraries(), IsEmpty());
    odbc::UnloadOdbcLibraries();
    const odbc::OdbcApi& api = odbc::binding();
    // One call from each library: SQLManageDataSources belongs to the installer, SQLDataSources to
    // the driver manager.
    EXPECT_FALSE(api.SQLManageDataSources.resolved());
    EXPECT_FALSE(api.SQLDataSources.resolved());
    SQLHENV env = SQL_NULL_HENV;
    try {
        api.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        FAIL() << "an empty entry point was called";
    } catch (const odbc::Error& error) {
        // The message names the library too, so the user learns which file the call should have
        // come from.
        EXPECT_THAT(error.what(), HasSubstr("SQLAllocHandle"));
        EXPECT_THAT(error.what(), HasSubstr("libodbc.so.2"));
    }
}

// files gives the installer first and the driver manager second, and the warnings are expected in
// that order.
struct MissingCase {
    const char* name;
    odbc::LibraryNames files;
    std::vector<std::string> warnings;
    bool managerLoaded;
};

void PrintTo(const MissingCase& c, std::ostream* os)
{
    *os << c.name;
}

class MissingLibraries : public OdbcBinding, public ::testing::WithParamInterface<MissingCase> { };

TEST_P(MissingLibraries, WarnInOrderAndLeaveAnEmptyUsableList)
{
    const MissingCase& c = GetParam();
    // Compares the whole list, so an extra warning or a changed order fails as well.
    EXPECT_EQ(odbc::LoadOdbcLibraries(c.files), c.warnings);
    const odbc::OdbcApi& api = odbc::binding();
    EXPECT_EQ(api.managerLoaded(), c.managerLoaded);

    // The source exists in every case, so a count of 0 can only come from the missing driver
    // manager.
    testodbc::OdbcIniFiles::instance().setUserDataSources("[one]\nDriver=SQLite3\n");
    odbc::TOdbcEnv env;
    // Without the driver manager Open() returns quietly and leaves the environment inactive with
    // an empty list.
    env.Open();
    EXPECT_EQ(env.Active(), c.managerLoaded);
    EXPECT_EQ(env.DataSourceNames.size(), c.managerLoaded ? 1u : 0u);
    // Refreshing and closing must work in both states, without an exception when nothing was
    // opened.
    env.RefreshDataSources();
    env.Close();
    EXPECT_FALSE(env.Active());

    // A direct call is not so lenient: it throws, and the message names the call, the file and the
    // package to install.
    if (!c.managerLoaded) {
        try {
            SQLHENV handle = SQL_NULL_HENV;
            api.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle);
            FAIL() << "an empty entry point was called";
        } catch (const odbc::Error& error) {
            EXPECT_THAT(error.what(), HasSubstr("SQLAllocHandle"));
            EXPECT_THAT(error.what(), HasSubstr(kMissingManager));
            EXPECT_THAT(error.what(), HasSubstr("unixodbc"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OdbcBinding, MissingLibraries,
    ::testing::Values(
        MissingCase { "BothMissing", { kMissingInstaller, kMissingManager },
            { std::string("Nenactena ") + kMissingInstaller, std::string("Nenactena ") + kMissingManager },
            false },
        MissingCase { "InstallerMissing", { kMissingInstaller, "libodbc.so.2" },
            { std::string("Nenactena ") + kMissingInstaller }, true },
        MissingCase { "ManagerMissing", { "libodbcinst.so.2", kMissingManager },
            { std::string("Nenactena ") + kMissingManager }, false }),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

TEST_F(OdbcBinding, ALibraryWithoutTheCallsResolvesNothingAndActivationNamesTheFirstMissingCall)
{
    // libm loads, but exports none of the ODBC names.
    EXPECT_THAT(odbc::LoadOdbcLibraries({ "libm.so.6", "libm.so.6" }), IsEmpty());
    // The library itself was found, so there is no warning; the missing call shows only in the
    // empty entry point.
    EXPECT_FALSE(odbc::binding().SQLAllocHandle.resolved());
    odbc::TOdbcEnv env;
    try {
        // Unlike a missing library, one without the calls makes Open() throw at the first call it
        // needs.
        env.Open();
        FAIL() << "activation went on without SQLAllocHandle";
    } catch (const odbc::Error& error) {
        EXPECT_THAT(error.what(), HasSubstr("SQLAllocHandle"));
        EXPECT_THAT(error.what(), HasSubstr("libm.so.6 does not export it"));
    }
    EXPECT_FALSE(env.Active());
}

TEST_F(OdbcBinding, ShowDiagnosticsHandsOverEveryRecordsMessageOnly)
{
    ASSERT_THAT(odbc::LoadOdbcLibraries(), IsEmpty());
    const odbc::OdbcApi& api = odbc::binding();
    SQLHENV env = SQL_NULL_HENV;
    ASSERT_TRUE(odbc::succeeded(api.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)));
    // 99 is no ODBC version: the driver manager refuses it with one record.
    ASSERT_FALSE(
        odbc::succeeded(api.SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(99), 0)));
    std::vector<std::string> shown;
    odbc::ShowDiagnostics(api, SQL_HANDLE_ENV, env, [&](const std::string& text) { shown.push_back(text); });
    // Fatal, since the checks below read the first element.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_THAT(shown[0], HasSubstr("Invalid attribute value"));
    // The text begins with the message itself and not with the record's state.
    EXPECT_THAT(shown[0], ::testing::Not(::testing::StartsWith("HY024")));
    // The record's state is kept for the connection layer's messages.
    EXPECT_EQ(odbc::diagnosticRecords(api, SQL_HANDLE_ENV, env).at(0).state.size(), 5u);
    api.SQLFreeHandle(SQL_HANDLE_ENV, env);
}

} // namespace
