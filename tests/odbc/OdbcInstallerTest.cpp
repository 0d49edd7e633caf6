/*
 * Checks adding, reading, replacing and removing data sources through the installer, then
 * connecting to them and suggesting attributes for a driver. What the installer writes is looked
 * at from up to three sides: the text of the ini file, the installer's own read and dataSources,
 * and the driver manager's list or a real SQLite connection. The fixture hands every test empty
 * ini files and loaded libraries, so a test first writes the sections it needs. Refusals are
 * checked both by their message and by what is left in the files.
 */
#include "odbc/OdbcInstaller.h"
#include "OdbcIniFiles.h"
#include "odbc/OdbcError.h"
#include "odbc/OdbcHandles.h"
#include "odbc/SuggestedAttributes.h"
#include "odbc/TOdbcEnv.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using odbc::DataSourceDefinition;
using odbc::DataSourceScope;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class OdbcInstallerTest : public testodbc::OdbcFilesTest {
protected:
    // Builds a definition whose database file lies in the shared temporary folder and carries the
    // data source's name, so sqlite("lite") points at lite.db there. Calling it again with the
    // same name gives equal attributes, which the tests use as the expected value.
    DataSourceDefinition sqlite(const std::string& name) const
    {
        return { name, testodbc::kSqliteDriver, "Test database",
            { { "Database", files().file(name + ".db") } } };
    }

    // Asks the driver manager rather than the installer. Each call opens a new environment, so the
    // names are those in the files at that moment.
    std::vector<std::string> listed() const
    {
        odbc::TOdbcEnv env;
        env.Open();
        return env.DataSourceNames;
    }

    odbc::OdbcInstaller installer;
};

TEST_F(OdbcInstallerTest, ListsTheInstalledDriversWithTheirLibraries)
{
    const std::vector<odbc::DriverInfo> drivers = installer.installedDrivers();
    // The five sections of the odbcinst.ini that OdbcIniFiles writes, in file order. An assertion,
    // because the lines below index into the vector.
    ASSERT_EQ(drivers.size(), 5u);
    EXPECT_EQ(drivers[0].name, "SQLite3");
    EXPECT_EQ(drivers[0].file, "libsqlite3odbc.so");
    EXPECT_EQ(drivers[1].name, "PostgreSQL Unicode");
    EXPECT_EQ(drivers[1].file, "psqlodbcw.so");
}

TEST_F(OdbcInstallerTest, AddsAUserDataSourceThatTheListAndAConnectSee)
{
    installer.add(DataSourceScope::User, sqlite("lite"));
    const std::string ini = testsupport::readFile(files().userFile());
    EXPECT_THAT(ini, HasSubstr("[lite]"));
    EXPECT_THAT(ini, HasSubstr("Driver"));
    // The system file was emptied in SetUp and has to stay so: a user data source must not leak
    // into the other scope.
    EXPECT_THAT(testsupport::readFile(files().systemFile()), IsEmpty());

    const auto definition = installer.read(DataSourceScope::User, "lite");
    ASSERT_TRUE(definition);
    EXPECT_EQ(definition->driver, "SQLite3");
    EXPECT_EQ(definition->description, "Test database");
    // Driver and Description come back in their own fields, so the attributes hold Database alone,
    // just as they were given.
    EXPECT_EQ(definition->attributes, sqlite("lite").attributes);
    EXPECT_FALSE(installer.read(DataSourceScope::System, "lite"));

    EXPECT_THAT(listed(), ElementsAre("lite"));
    // Goes through the real driver: the returned text starts with the SQLite version, which shows
    // that the section written is enough to connect.
    EXPECT_THAT(
        odbc::testConnection(odbc::binding(), "lite", "", "", ""), ::testing::StartsWith("SQLite 3."));
}

TEST_F(OdbcInstallerTest, KeepsUserAndSystemDataSourcesApart)
{
    installer.add(DataSourceScope::System, sqlite("shared"));
    installer.add(DataSourceScope::User, sqlite("mine"));
    EXPECT_THAT(testsupport::readFile(files().systemFile()), HasSubstr("[shared]"));
    ASSERT_EQ(installer.dataSources(DataSourceScope::System).size(), 1u);
    EXPECT_EQ(installer.dataSources(DataSourceScope::System)[0].name, "shared");
    EXPECT_EQ(installer.dataSources(DataSourceScope::System)[0].driver, "SQLite3");
    EXPECT_EQ(installer.dataSources(DataSourceScope::System)[0].description, "Test database");
    ASSERT_EQ(installer.dataSources(DataSourceScope::User).size(), 1u);
    // The user's data sources come before the system's, whatever the order in which they were
    // added.
    EXPECT_THAT(listed(), ElementsAre("mine", "shared"));
    // The same name may stand in both scopes.
    EXPECT_NO_THROW(installer.add(DataSourceScope::User, sqlite("shared")));
}

// One definition the installer must refuse. The name becomes part of the test's name, and message
// is a fragment looked for in the full text.
struct ProblemCase {
    const char* name;
    DataSourceDefinition definition;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const ProblemCase& c, std::ostream* os)
{
    *os << c.name;
}

class InstallerProblems : public OdbcInstallerTest, public ::testing::WithParamInterface<ProblemCase> { };

TEST_P(InstallerProblems, AreRefusedBeforeAnythingIsWritten)
{
    // A section already in the file gives the comparison at the end something to lose: a refusal
    // that truncated or rewrote the file would show.
    files().setUserDataSources("[kept]\nDriver=SQLite3\n");
    const std::string before = testsupport::readFile(files().userFile());
    // problem() reports the fault as text without throwing, and add() must throw an error with the
    // same fragment, so a caller can check beforehand and get the same answer.
    EXPECT_THAT(installer.problem(GetParam().definition), HasSubstr(GetParam().message));
    try {
        installer.add(DataSourceScope::User, GetParam().definition);
        // FAIL returns from the test when add() did not throw, so the catch block below sees
        // errors of the installer only.
        FAIL() << "written";
    } catch (const odbc::Error& error) {
        EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
    }
    EXPECT_EQ(testsupport::readFile(files().userFile()), before);
}

// Names, drivers, descriptions, keywords and values each have their cases. "driver" in small
// letters and the pair "Database" and "DATABASE" show that keywords are compared without regard to
// letter case. The last value would, if written as it is, end its own line and open a section
// [evil] with another driver, which is why line breaks are refused. The lambda names each test
// after its case instead of its index.
INSTANTIATE_TEST_SUITE_P(OdbcInstaller, InstallerProblems,
    ::testing::Values(ProblemCase { "NoName", { "", "SQLite3", "", {} }, "needs a name" },
        ProblemCase { "BracketInName", { "a[b", "SQLite3", "", {} }, "cannot name a data source" },
        ProblemCase { "BlankAtTheEnd", { "name ", "SQLite3", "", {} }, "cannot name a data source" },
        ProblemCase { "NoDriver", { "x", "", "", {} }, "Choose the driver" },
        ProblemCase { "UnknownDriver", { "x", "Nonesuch", "", {} }, "'Nonesuch' is not installed" },
        ProblemCase { "LineBreakInDescription", { "x", "SQLite3", "a\nb", {} }, "line break" },
        ProblemCase {
            "EqualsInKeyword", { "x", "SQLite3", "", { { "a=b", "1" } } }, "'a=b' is not a keyword" },
        ProblemCase { "EmptyKeyword", { "x", "SQLite3", "", { { "", "1" } } }, "is not a keyword" },
        ProblemCase { "DriverAsKeyword", { "x", "SQLite3", "", { { "driver", "evil" } } }, "its own field" },
        ProblemCase { "KeywordTwice", { "x", "SQLite3", "", { { "Database", "a" }, { "DATABASE", "b" } } },
            "given twice" },
        ProblemCase { "LineBreakInValue", { "x", "SQLite3", "", { { "Database", "a\n[evil]\nDriver=x" } } },
            "line break" }),
    [](const ::testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });

TEST_F(OdbcInstallerTest, AddingANameThatIsThereIsRefusedWhateverTheLetterCase)
{
    files().setUserDataSources("[kept]\nDriver=SQLite3\nDatabase=/kept.db\n");
    const std::string before = testsupport::readFile(files().userFile());
    try {
        // "KEPT" differs from the section [kept] in letter case only and still counts as the same
        // name; the message repeats the name as it was asked for.
        installer.add(DataSourceScope::User, sqlite("KEPT"));
        FAIL() << "written";
    } catch (const odbc::Error& error) {
        EXPECT_THAT(error.what(), HasSubstr("already have one named 'KEPT'"));
    }
    EXPECT_EQ(testsupport::readFile(files().userFile()), before);
}

TEST_F(OdbcInstallerTest, ReplacingRewritesTheWholeSectionAndMayRename)
{
    DataSourceDefinition definition = sqlite("first");
    // An extra keyword that the replacement below leaves out. If replace merged instead of
    // rewriting, Timeout would still be there in the comparison.
    definition.attributes.push_back({ "Timeout", "1000" });
    installer.add(DataSourceScope::User, definition);
    installer.add(DataSourceScope::User, sqlite("other"));

    definition.attributes = { { "Database", files().file("changed.db") } };
    definition.description.clear();
    // The second argument is the name the data source has now, definition.name the one it gets;
    // here both are "first", so nothing is renamed.
    installer.replace(DataSourceScope::User, "first", definition);
    auto read = installer.read(DataSourceScope::User, "first");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->attributes, definition.attributes);
    EXPECT_EQ(read->description, "");

    definition.name = "renamed";
    // The old name is still "first" while the definition says "renamed", so the old section has to
    // go and the new one to appear.
    installer.replace(DataSourceScope::User, "first", definition);
    EXPECT_FALSE(installer.read(DataSourceScope::User, "first"));
    EXPECT_TRUE(installer.read(DataSourceScope::User, "renamed"));

    // Renaming onto another data source is refused and changes nothing.
    definition.name = "other";
    EXPECT_THROW(installer.replace(DataSourceScope::User, "renamed", definition), odbc::Error);
    // The target of the refused renaming still has its own database, other.db, and not the
    // changed.db of the definition that was turned away.
    EXPECT_EQ(installer.read(DataSourceScope::User, "other")->attributes, sqlite("other").attributes);
    EXPECT_TRUE(installer.read(DataSourceScope::User, "renamed"));
    // "first" was added before "other", yet under its new name it is listed after it: the renamed
    // section stands at the end of the file.
    EXPECT_THAT(listed(), ElementsAre("other", "renamed"));
}

TEST_F(OdbcInstallerTest, ChangingOnlyTheLetterCaseOfTheNameKeepsTheDataSource)
{
    installer.add(DataSourceScope::User, sqlite("lower"));
    // Because names match without regard to letter case, the new name is "already there" as the
    // data source itself. That must neither count as a clash nor lead to the new section being
    // removed along with the old one.
    installer.replace(DataSourceScope::User, "lower", sqlite("LOWER"));
    EXPECT_THAT(listed(), ElementsAre("LOWER"));
}

TEST_F(OdbcInstallerTest, RemovesADataSource)
{
    installer.add(DataSourceScope::User, sqlite("a"));
    installer.add(DataSourceScope::User, sqlite("b"));
    installer.remove(DataSourceScope::User, "a");
    EXPECT_THAT(listed(), ElementsAre("b"));
    // Looks at the text as well, since the header of the section must go too and not only its
    // entries.
    EXPECT_THAT(testsupport::readFile(files().userFile()), ::testing::Not(HasSubstr("[a]")));
}

TEST_F(OdbcInstallerTest, AFileThatCannotBeWrittenFailsWithAMessageAndLeavesNothing)
{
    // The folder is missing, so the file cannot be created. TearDown calls reset(), which points
    // ODBCINI back at the usual file for the next test.
    files().setUserFile(files().file("no-such-folder/odbc.ini"));
    try {
        installer.add(DataSourceScope::User, sqlite("lost"));
        FAIL() << "written";
    } catch (const odbc::Error& error) {
        EXPECT_THAT(error.what(), HasSubstr("'lost' could not be written to the user data sources"));
    }
    // The failed add must not leave the data source visible in any half-written form.
    EXPECT_THAT(installer.dataSources(DataSourceScope::User), IsEmpty());
}

TEST_F(OdbcInstallerTest, WithoutTheInstallerLibraryEveryCallNamesItAndThePackage)
{
    // SetUp has loaded the real libraries, so they are unloaded before other names are tried. The
    // installer library comes first in the list and the driver manager second; only the first is
    // missing here.
    odbc::UnloadOdbcLibraries();
    odbc::LoadOdbcLibraries({ "libquarvel-missing-odbcinst.so.2", "libodbc.so.2" });
    try {
        installer.dataSources(DataSourceScope::User);
        FAIL() << "no failure";
    } catch (const odbc::Error& error) {
        EXPECT_THAT(error.what(), HasSubstr("libquarvel-missing-odbcinst.so.2"));
        // The message also names the package to install, not just the library file.
        EXPECT_THAT(error.what(), HasSubstr("unixodbc"));
    }
}

TEST_F(OdbcInstallerTest, TestConnectionReportsTheDriverManagersMessage)
{
    try {
        odbc::testConnection(odbc::binding(), "nonesuch", "", "", "");
        FAIL() << "connected";
    } catch (const odbc::Error& error) {
        EXPECT_THAT(error.what(), HasSubstr("Data source name not found"));
    }
    // The driver manager's own words for a name past its limit say little; the limit is named.
    const std::string longName(33, 'n');
    // The section exists and names a valid driver, so the length of the name is the only reason
    // for the failure: 33 characters, one more than the 32 allowed.
    files().setUserDataSources(
        "[" + longName + "]\nDriver=SQLite3\nDatabase=" + files().file("long.db") + "\n");
    try {
        odbc::testConnection(odbc::binding(), longName, "", "", "");
        FAIL() << "connected";
    } catch (const odbc::Error& error) {
        EXPECT_THAT(error.what(), HasSubstr("Invalid string or buffer length"));
        EXPECT_THAT(error.what(), HasSubstr("has 33 characters; ODBC allows at most 32"));
    }
    // With an empty data source name the connection string is used instead. It names the driver in
    // braces and a file with blanks in its name, and needs no section in the ini files.
    EXPECT_THAT(odbc::testConnection(
                    odbc::binding(), "", "DRIVER={SQLite3};Database=" + files().file("by string.db"), "", ""),
        ::testing::StartsWith("SQLite 3."));
}

// A refused SQLDisconnect leaves the handle connected: the next try, or the handle's end, really
// ends the connection instead of only forgetting it (the driver manager refuses while a
// transaction is open in manual-commit mode).
TEST_F(OdbcInstallerTest, ARefusedDisconnectLeavesTheConnectionOpenForTheNextTry)
{
    installer.add(DataSourceScope::User, sqlite("pending"));
    const odbc::OdbcApi& api = odbc::binding();
    odbc::Environment env(api);
    // Declared after env, so it is destroyed first; ODBC requires a connection to be freed before
    // its environment.
    odbc::DbcHandle dbc(env);
    dbc.connect("pending", "", "");
    // Without autocommit the CREATE TABLE below starts a transaction that stays open, which is
    // what makes the driver manager refuse to disconnect.
    ASSERT_TRUE(odbc::succeeded(api.SQLSetConnectAttr(dbc.handle(), SQL_ATTR_AUTOCOMMIT,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_OFF)), SQL_IS_UINTEGER)));
    SQLHSTMT statement = SQL_NULL_HSTMT;
    ASSERT_TRUE(odbc::succeeded(api.SQLAllocHandle(SQL_HANDLE_STMT, dbc.handle(), &statement)));
    SQLCHAR sql[] = "CREATE TABLE pending (x INTEGER)";
    ASSERT_TRUE(odbc::succeeded(api.SQLExecDirect(statement, sql, SQL_NTS)));
    // The statement is freed first, so that the open transaction alone stands in the way of the
    // disconnect.
    api.SQLFreeHandle(SQL_HANDLE_STMT, statement);

    EXPECT_THROW(dbc.disconnect(), odbc::Error);
    EXPECT_TRUE(dbc.isConnected());
    // Ending the transaction removes the reason for the refusal, and the same handle can then be
    // disconnected.
    ASSERT_TRUE(odbc::succeeded(api.SQLEndTran(SQL_HANDLE_DBC, dbc.handle(), SQL_ROLLBACK)));
    dbc.disconnect();
    EXPECT_FALSE(dbc.isConnected());
}

// A driver and the keyword expected at the head of its suggestions; an empty firstKey stands for a
// driver that gets none.
struct SuggestionCase {
    odbc::DriverInfo driver;
    const char* firstKey;
};

void PrintTo(const SuggestionCase& c, std::ostream* os)
{
    *os << c.driver.name;
}

// Needs no ini files and no loaded libraries, since the suggestions are made from the DriverInfo
// alone.
class Suggestions : public ::testing::TestWithParam<SuggestionCase> { };

TEST_P(Suggestions, OfferTheDriversMainKeywordFirstAndNoPassword)
{
    const auto suggested = odbc::suggestedAttributes(GetParam().driver);
    if (!*GetParam().firstKey) {
        EXPECT_THAT(suggested, IsEmpty());
        return;
    }
    ASSERT_FALSE(suggested.empty());
    EXPECT_EQ(suggested.front().key, GetParam().firstKey);
    for (const auto& attribute : suggested) {
        // Matches "pass" and "pwd" in any mix of letter case, so keywords such as Password, PASSWD
        // or Pwd would all be caught.
        EXPECT_THAT(attribute.key, ::testing::Not(::testing::ContainsRegex("[Pp][Aa][Ss][Ss]|[Pp][Ww][Dd]")));
        EXPECT_FALSE(attribute.hint.empty());
    }
}

// "Custom" tells nothing about the driver, so its SERVER must come from the file name, even behind
// a full path. "Vendor" is known by neither name nor file and gets an empty list.
INSTANTIATE_TEST_SUITE_P(OdbcInstaller, Suggestions,
    ::testing::Values(SuggestionCase { { "SQLite3", "libsqlite3odbc.so" }, "Database" },
        SuggestionCase { { "PostgreSQL ANSI", "psqlodbca.so" }, "Servername" },
        SuggestionCase { { "MariaDB Unicode", "libmaodbc.so" }, "SERVER" },
        SuggestionCase { { "Custom", "/opt/x/libmyodbc8w.so" }, "SERVER" },
        SuggestionCase { { "FreeTDS", "libtdsodbc.so" }, "Server" },
        SuggestionCase { { "Vendor", "libvendor.so" }, "" }));

} // namespace
