// The configuration button under "ODBC": the data-source administrator runs over the window,
// then the list is filled again and the data source chosen before is chosen again where it
// still exists (letter case ignored), else the first one, and none when none was chosen.
#include "MainWindowFixture.h"
#include "OdbcIniFiles.h"
#include "odbc/OdbcInstaller.h"
#include "support/QtPrinters.h"

#include <QComboBox>
#include <QDialog>
#include <QToolButton>
#include <functional>

namespace {

using odbc::DataSourceScope;

// One row of the table: the choice before, the edit made while the administrator is open, and the
// list and choice expected afterwards.
struct AdminCase {
    const char* name;
    const char* chosenBefore; ///< nullptr: none chosen
    std::function<void(odbc::OdbcInstaller&)> change; ///< what the user does in the administrator
    QStringList listAfter;
    const char* chosenAfter; ///< nullptr: none chosen
};

// GoogleTest finds this by the argument's type and prints the case's name in messages instead of
// the bytes of the struct.
void PrintTo(const AdminCase& c, std::ostream* os)
{
    *os << c.name;
}

// The rows differ only in the name, since the list and the choice depend on nothing else here.
odbc::DataSourceDefinition sqlite(const char* name)
{
    return { name, "SQLite3", "", { { "Database", "/tmp/never-opened.sqlite" } } };
}

// SetUp writes the data sources but does not start the window; the test does that itself, so the
// list is first filled from these three entries.
class ManageDataSourcesTest : public apptest::MainWindowTest, public testing::WithParamInterface<AdminCase> {
protected:
    static testodbc::OdbcIniFiles& files() { return testodbc::OdbcIniFiles::instance(); }
    void SetUp() override
    {
        files().reset();
        // The order is deliberately not alphabetical: Stock, alpha, Sales must be listed as alpha,
        // Sales, Stock, which also shows that sorting ignores letter case.
        files().setUserDataSources(
            "[Stock]\nDriver=SQLite3\n\n[alpha]\nDriver=SQLite3\n\n[Sales]\nDriver=SQLite3\n");
    }
    void TearDown() override
    {
        // The window goes first, so the files are not reset under a running one.
        apptest::MainWindowTest::TearDown();
        files().reset();
    }
};

QStringList items(const QComboBox& combo)
{
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i)
        texts << combo.itemText(i);
    return texts;
}

TEST_P(ManageDataSourcesTest, RefillsTheListAndChoosesAgain)
{
    const AdminCase& c = GetParam();
    start();
    ASSERT_EQ(items(*window->cb_datasources), QStringList({ "alpha", "Sales", "Stock" }));
    // With nullptr the list is left as start() filled it.
    if (c.chosenBefore)
        window->cb_datasources->setCurrentIndex(window->cb_datasources->findText(c.chosenBefore));
    const QString caption = window->windowTitle();

    // Runs in place of the administrator's exec(), inside the click below, so the references it
    // captures are still alive. The change is made before it returns, and the window then refills
    // its list.
    dialogs.onExec([&](QDialog& administrator) {
        EXPECT_EQ(administrator.objectName(), "OdbcAdministrator");
        EXPECT_EQ(administrator.parentWidget(), window.get()) << "over the main window";
        odbc::OdbcInstaller installer;
        c.change(installer);
        return int(QDialog::Accepted);
    });
    window->sb_config->click();

    EXPECT_EQ(dialogs.count("exec"), 1);
    EXPECT_EQ(items(*window->cb_datasources), c.listAfter);
    // With no current entry the text is taken as empty, to compare with the empty string that
    // stands for nullptr.
    EXPECT_EQ(window->cb_datasources->currentIndex() >= 0 ? window->cb_datasources->currentText() : QString(),
        c.chosenAfter ? QString::fromLatin1(c.chosenAfter) : QString());
    // An entry with an empty text would pass the comparison above, so the index itself must be -1.
    if (!c.chosenAfter) {
        EXPECT_EQ(window->cb_datasources->currentIndex(), -1);
    }
    EXPECT_EQ(window->windowTitle(), caption) << "the caption is not updated here";
    EXPECT_EQ(dialogs.count("errorReport"), 0);
}

// Sales renamed to Revenue is no longer found, so the first entry, alpha, is chosen. Renamed to
// SALES it is found, and shown in its new spelling. The names become part of the test names, so
// they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Changes, ManageDataSourcesTest,
    testing::Values(AdminCase { "ChosenOneKept", "Sales",
                        [](odbc::OdbcInstaller& i) { i.add(DataSourceScope::User, sqlite("Zeta")); },
                        { "alpha", "Sales", "Stock", "Zeta" }, "Sales" },
        AdminCase { "ChosenOneRenamedChoosesTheFirst", "Sales",
            [](odbc::OdbcInstaller& i) { i.replace(DataSourceScope::User, "Sales", sqlite("Revenue")); },
            { "alpha", "Revenue", "Stock" }, "alpha" },
        AdminCase { "LetterCaseIgnored", "Sales",
            [](odbc::OdbcInstaller& i) { i.replace(DataSourceScope::User, "Sales", sqlite("SALES")); },
            { "alpha", "SALES", "Stock" }, "SALES" },
        AdminCase { "NoneLeftChoosesNone", "Stock",
            [](odbc::OdbcInstaller& i) {
                // Removes all three, so there is no first entry to fall back on and the index ends
                // at -1.
                for (const char* name : { "Stock", "alpha", "Sales" })
                    i.remove(DataSourceScope::User, name);
            },
            {}, nullptr },
        AdminCase { "NoneChosenStaysNone", nullptr,
            [](odbc::OdbcInstaller& i) { i.add(DataSourceScope::User, sqlite("Beta")); },
            { "alpha", "Beta", "Sales", "Stock" }, nullptr },
        AdminCase { "ClosedWithoutChanges", "Stock", [](odbc::OdbcInstaller&) {},
            { "alpha", "Sales", "Stock" }, "Stock" }),
    [](const testing::TestParamInfo<AdminCase>& info) { return std::string(info.param.name); });

} // namespace
