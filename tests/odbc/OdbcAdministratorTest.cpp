/*
 * Drives the data source administrator, its editor and the connection string dialog through their
 * real widgets, found by object name, and checks both what they show and what reaches the odbc.ini
 * files. A test writes its ini sections first, queues answers in the scripted dialogs, then clicks
 * buttons. A handler given to onExec gets the dialog that would otherwise wait for the user, and
 * its return value stands for the dialog's result. Many tests go through manage(), which returns
 * the environment's name list as it is after the administrator closes. The handler for a nested
 * editor has to be set before the click that opens it.
 */
#include "odbc/OdbcAdministrator.h"
#include "OdbcIniFiles.h"
#include "odbc/AttributeTable.h"
#include "odbc/ConnectionStringDialog.h"
#include "odbc/OdbcApi.h"
#include "odbc/OdbcInstaller.h"
#include "odbc/TOdbcEnv.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A miss is recorded with the widget's name and null is returned. EXPECT is used because a fatal
// ASSERT can only stand in a function returning void.
template <class T> T* child(QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The texts come in display order, so comparing the result checks the order of the rows as well as
// their content. Only top-level rows are read.
QStringList column(QTreeWidget* list, int index)
{
    QStringList texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        texts << list->topLevelItem(row)->text(index);
    return texts;
}

// Clicks the dialog's own OK button, so its validation runs as it does for a user. The dialog may
// refuse and stay open, which is why callers look at result() afterwards.
void clickOk(QDialog& dialog)
{
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

// MatchFixedString compares the whole text of column 0 without regard to case. With no match
// value(0) gives null, which leaves the list without a current item.
void selectByName(QTreeWidget* list, const QString& name)
{
    list->setCurrentItem(list->findItems(name, Qt::MatchFixedString).value(0));
}

// The base class supplies files(), through which a test writes the ini files. Handlers capture
// locals of the test by reference, so they have to run before the test body ends.
class OdbcAdministratorTest : public testodbc::OdbcFilesTest {
protected:
    /// Runs the main window's path: the environment open, the administrator through the seam.
    std::vector<std::string> manage(const std::function<int(QDialog&)>& handler)
    {
        odbc::TOdbcEnv env;
        // Opening comes first so that the environment is already active when the administrator
        // gets it.
        env.Open();
        dialogs.onExec(handler);
        odbc::manageDataSources(env, dialogs, nullptr);
        // Read only after the administrator has closed: a source added, renamed or removed there
        // shows up here only if the environment's list was refreshed on the way.
        return env.DataSourceNames;
    }

    // Serves the administrator and the editors opened from it alike, and keeps the texts and
    // counts of reports and questions for the checks after the run.
    testsupport::ScriptedDialogs dialogs;
};

TEST_F(OdbcAdministratorTest, ShowsUserAndSystemDataSourcesAndTheDrivers)
{
    // pg has no Description line, so its third column is expected to be empty rather than missing.
    files().setUserDataSources(
        "[lite]\nDriver=SQLite3\nDescription=Scratch\n\n[pg]\nDriver=PostgreSQL Unicode\n");
    files().setSystemDataSources("[shared]\nDriver=MariaDB Unicode\nDescription=Everyone's\n");
    odbc::OdbcAdministrator administrator(dialogs, odbc::binding());
    EXPECT_EQ(administrator.objectName(), "OdbcAdministrator");
    auto* users = child<QTreeWidget>(administrator, "userList");
    EXPECT_EQ(column(users, 0), QStringList({ "lite", "pg" }));
    EXPECT_EQ(column(users, 1), QStringList({ "SQLite3", "PostgreSQL Unicode" }));
    EXPECT_EQ(column(users, 2), QStringList({ "Scratch", "" }));
    auto* system = child<QTreeWidget>(administrator, "systemList");
    EXPECT_EQ(column(system, 0), QStringList({ "shared" }));
    EXPECT_EQ(column(system, 2), QStringList({ "Everyone's" }));
    auto* drivers = child<QTreeWidget>(administrator, "driverList");
    // Only the first row is compared, so further installed drivers do not matter here.
    EXPECT_EQ(column(drivers, 0).first(), "SQLite3");
    EXPECT_EQ(column(drivers, 1).first(), "libsqlite3odbc.so");

    // The test has selected nothing yet, so a row of the first list must already be current for
    // Configure to be on.
    EXPECT_TRUE(child<QPushButton>(administrator, "b_configure")->isEnabled());
    // A driver cannot be configured or removed here, so those two buttons go off with this tab,
    // while Add still makes a new data source.
    child<QTabWidget>(administrator, "tabs")->setCurrentWidget(drivers);
    EXPECT_FALSE(child<QPushButton>(administrator, "b_configure")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(administrator, "b_remove")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(administrator, "b_add")->isEnabled());
}

TEST_F(OdbcAdministratorTest, AddsAnSqliteDataSourceThatTheListShowsAndThatConnects)
{
    const std::string database = files().file("added.db");
    // Queued now and used later, when the editor's Browse button asks for a file.
    dialogs.answerOpenFile(QString::fromStdString(database));
    // SQLite needs no login, so the question asked by the Test button is answered with an empty
    // one.
    dialogs.answerLogin(platform::Login {});
    // Filled inside the handler, because the label is gone once manage() returns.
    QString status;
    const auto names = manage([&](QDialog& administrator) {
        // Set from within the administrator's handler, after its own exec has begun, so that this
        // one meets the editor opened by the Add click below.
        dialogs.onExec([&](QDialog& editor) {
            EXPECT_EQ(editor.objectName(), "OdbcDataSourceEditor");
            // The driver is chosen first because the keyword rows checked below depend on it.
            child<QComboBox>(editor, "cb_driver")->setCurrentText("SQLite3");
            child<QLineEdit>(editor, "e_name")->setText("added");
            child<QLineEdit>(editor, "e_description")->setText("Made in the administrator");
            // The SQLite driver's keywords are offered, Database first, with a file chooser.
            auto* table = child<odbc::AttributeTable>(editor, "t_attributes");
            EXPECT_EQ(table->rowOf("Database"), 0);
            EXPECT_GT(table->rowCount(), 3);
            // isVisible would also need the editor itself to be on screen, while isHidden looks at
            // the button's own state.
            EXPECT_FALSE(child<QPushButton>(editor, "b_browse")->isHidden());
            child<QPushButton>(editor, "b_browse")->click();
            clickOk(editor);
            return editor.result();
        });
        child<QPushButton>(administrator, "b_add")->click();
        auto* users = child<QTreeWidget>(administrator, "userList");
        EXPECT_EQ(column(users, 0), QStringList({ "added" }));
        // The new source is also the current row, so the Test click below needs no selection.
        EXPECT_EQ(users->currentItem()->text(0), "added");
        child<QPushButton>(administrator, "b_test")->click();
        status = child<QLabel>(administrator, "l_status")->text();
        // Closing the administrator with Rejected does not undo the addition: the data source was
        // saved when the editor was accepted.
        return int(QDialog::Rejected);
    });
    EXPECT_THAT(names, ElementsAre("added"));
    // The text stops after the major version, so any SQLite 3 release matches.
    EXPECT_THAT(status.toStdString(), HasSubstr("Connected to added: SQLite 3."));
    EXPECT_EQ(dialogs.count("errorReport"), 0);

    // A new installer object reads the definition back, so the check does not rest on what the
    // dialogs hold in memory.
    const auto stored = odbc::OdbcInstaller().read(odbc::DataSourceScope::User, "added");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->driver, "SQLite3");
    EXPECT_EQ(stored->description, "Made in the administrator");
    // Only the keywords with a value are written: the file and the one that makes it stream.
    EXPECT_EQ(stored->attributes, (odbc::Attributes { { "Database", database }, { "StepAPI", "1" } }));
}

TEST_F(OdbcAdministratorTest, ARefusedDefinitionIsReportedAndTheEditorStaysOpenUntilItIsRight)
{
    const auto names = manage([&](QDialog& administrator) {
        dialogs.onExec([&](QDialog& editor) {
            child<QComboBox>(editor, "cb_driver")->setCurrentText("SQLite3");
            child<QLineEdit>(editor, "e_name")->setText("bad;name");
            clickOk(editor);
            // A refused OK must leave the result unaccepted, and the user's odbc.ini must still be
            // empty at this point.
            EXPECT_NE(editor.result(), QDialog::Accepted);
            EXPECT_THAT(testsupport::readFile(files().userFile()), IsEmpty());
            // The same editor goes on with the corrected name, and the driver chosen above is
            // kept.
            child<QLineEdit>(editor, "e_name")->setText("good");
            clickOk(editor);
            return editor.result();
        });
        child<QPushButton>(administrator, "b_add")->click();
        return int(QDialog::Rejected);
    });
    EXPECT_THAT(names, ElementsAre("good"));
    // One report for the bad name and none for the good one. ASSERT guards the first() call below,
    // which needs an element.
    ASSERT_EQ(dialogs.count("errorReport"), 1);
    EXPECT_THAT(dialogs.texts("errorReport").first().toStdString(),
        HasSubstr("'bad;name' cannot name a data source"));
}

TEST_F(OdbcAdministratorTest, RemovesOnlyAfterYes)
{
    files().setUserDataSources("[keep]\nDriver=SQLite3\n\n[drop]\nDriver=SQLite3\n");
    // The answers are used in order: No meets the first Remove click, Yes the second.
    dialogs.answerConfirm(platform::Answer::No);
    dialogs.answerConfirm(platform::Answer::Yes);
    const auto names = manage([&](QDialog& administrator) {
        auto* users = child<QTreeWidget>(administrator, "userList");
        selectByName(users, "drop");
        child<QPushButton>(administrator, "b_remove")->click();
        // After No both rows are still there and drop is still current, so the second click asks
        // about the same source.
        EXPECT_EQ(column(users, 0), QStringList({ "keep", "drop" }));
        child<QPushButton>(administrator, "b_remove")->click();
        EXPECT_EQ(column(users, 0), QStringList({ "keep" }));
        return int(QDialog::Rejected);
    });
    EXPECT_THAT(names, ElementsAre("keep"));
    EXPECT_THAT(
        dialogs.texts("confirm").first().toStdString(), HasSubstr("Remove the user data source drop?"));
}

TEST_F(OdbcAdministratorTest, ConfigureShowsTheStoredKeywordsAndSavesTheChanges)
{
    files().setSystemDataSources(
        "[sys]\nDriver=SQLite3\nDescription=Old\nDatabase=/tmp/old.db\nTimeout=500\n");
    const auto names = manage([&](QDialog& administrator) {
        // Configure works on the list of the current tab, so the system tab has to be in front
        // before the click.
        child<QTabWidget>(administrator, "tabs")->setCurrentIndex(1);
        dialogs.onExec([&](QDialog& editor) {
            // The scope is fixed for an existing data source; only a new one can choose between
            // user and system.
            EXPECT_FALSE(child<QComboBox>(editor, "cb_scope")->isEnabled());
            EXPECT_EQ(child<QLineEdit>(editor, "e_name")->text(), "sys");
            EXPECT_EQ(child<QLineEdit>(editor, "e_description")->text(), "Old");
            auto* table = child<odbc::AttributeTable>(editor, "t_attributes");
            // Driver and Description have fields of their own and are not among the attributes. Of
            // the keywords, just the two stored ones come back.
            EXPECT_EQ(table->attributes(),
                (odbc::Attributes { { "Database", "/tmp/old.db" }, { "Timeout", "500" } }));
            child<QLineEdit>(editor, "e_description")->setText("New");
            // removeCurrentRow takes no argument, so the cursor has to be put on the Timeout row
            // first.
            table->setCurrentCell(table->rowOf("Timeout"), 0);
            table->removeCurrentRow();
            child<QLineEdit>(editor, "e_name")->setText("renamed");
            clickOk(editor);
            return editor.result();
        });
        child<QPushButton>(administrator, "b_configure")->click();
        // One row only: saving under a new name replaces sys instead of leaving it beside renamed.
        EXPECT_EQ(column(child<QTreeWidget>(administrator, "systemList"), 0), QStringList({ "renamed" }));
        return int(QDialog::Rejected);
    });
    EXPECT_THAT(names, ElementsAre("renamed"));
    const auto stored = odbc::OdbcInstaller().read(odbc::DataSourceScope::System, "renamed");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->description, "New");
    // Timeout went with its row, while the untouched Database came through the rename.
    EXPECT_EQ(stored->attributes, (odbc::Attributes { { "Database", "/tmp/old.db" } }));
}

// odbc.ini written by hand may hold a name longer than the driver manager connects to: the
// editor shows it whole and refuses it, so OK never renames the data source to a cut name.
TEST_F(OdbcAdministratorTest, ConfigureKeepsAHandWrittenNameTooLongToConnectUntilTheUserShortensIt)
{
    // This name has 36 characters against the limit of 32 named in the report below; "Sales north"
    // has 11.
    const std::string longName = "Sales figures of the northern region";
    files().setUserDataSources("[" + longName + "]\nDriver=SQLite3\nDatabase=/tmp/sales.db\n");
    const auto names = manage([&](QDialog& administrator) {
        dialogs.onExec([&](QDialog& editor) {
            auto* name = child<QLineEdit>(editor, "e_name");
            // A field that limited its length would already have cut the name here, and OK would
            // then save the cut one.
            EXPECT_EQ(name->text().toStdString(), longName);
            clickOk(editor);
            // Rejected is also the value a QDialog starts with, so it shows here that OK has not
            // accepted the editor.
            EXPECT_EQ(editor.result(), QDialog::Rejected) << "still open";
            name->setText("Sales north");
            clickOk(editor);
            return editor.result();
        });
        child<QPushButton>(administrator, "b_configure")->click();
        return int(QDialog::Rejected);
    });
    ASSERT_EQ(dialogs.count("errorReport"), 1);
    EXPECT_THAT(dialogs.texts("errorReport").first().toStdString(), HasSubstr("at most 32 characters"));
    EXPECT_THAT(names, ElementsAre("Sales north"));
    const auto stored = odbc::OdbcInstaller().read(odbc::DataSourceScope::User, "Sales north");
    ASSERT_TRUE(stored);
    // The database path written by hand must survive both the refusal and the change of name.
    EXPECT_EQ(stored->attributes, (odbc::Attributes { { "Database", "/tmp/sales.db" } }));
}

TEST_F(OdbcAdministratorTest, AFailedTestShowsTheDriverManagersMessage)
{
    // The driver is given as a path to a file that does not exist, so the connection fails while
    // the driver is being loaded, before any server is involved.
    files().setUserDataSources("[broken]\nDriver=/nonexistent/libquarvel-driver.so\n");
    // The password is a word that can be searched for: the report must name the library but must
    // not contain it.
    dialogs.answerLogin(platform::Login { "someone", "secret" });
    manage([&](QDialog& administrator) {
        child<QPushButton>(administrator, "b_test")->click();
        EXPECT_EQ(child<QLabel>(administrator, "l_status")->text(), "The test of broken failed.");
        return int(QDialog::Rejected);
    });
    ASSERT_EQ(dialogs.count("errorReport"), 1);
    EXPECT_THAT(dialogs.texts("errorReport").first().toStdString(), HasSubstr("libquarvel-driver.so"));
    EXPECT_THAT(dialogs.texts("errorReport").first().toStdString(), ::testing::Not(HasSubstr("secret")));
}

TEST_F(OdbcAdministratorTest, WithoutTheInstallerLibraryTheUserIsToldWhatToInstall)
{
    odbc::UnloadOdbcLibraries();
    // Only the installer library gets a name that cannot be found. The driver manager is the usual
    // one, which is what separates the two results below.
    odbc::LoadOdbcLibraries({ "libquarvel-missing-odbcinst.so.2", "libodbc.so.2" });
    files().setUserDataSources("[still]\nDriver=SQLite3\n");
    odbc::TOdbcEnv env;
    env.Open();
    // Called directly and not through manage(), because no dialog may be executed and so no
    // handler is set.
    odbc::manageDataSources(env, dialogs, nullptr);
    EXPECT_EQ(dialogs.count("exec"), 0);
    ASSERT_EQ(dialogs.count("errorReport"), 1);
    EXPECT_THAT(
        dialogs.texts("errorReport").first().toStdString(), HasSubstr("install the Debian package unixodbc"));
    // The names come from the driver manager, so the list still fills without the installer
    // library.
    EXPECT_THAT(env.DataSourceNames, ElementsAre("still"));
}

TEST_F(OdbcAdministratorTest, TheConnectionStringDialogReadsTheStringAndBuildsItAgain)
{
    files().setUserDataSources("[lite]\nDriver=SQLite3\n");
    const std::string database = files().file("by string.db");
    odbc::ConnectionStringDialog dialog(
        dialogs, odbc::binding(), "DRIVER={SQLite3};Database=" + database + ";Timeout=100");
    // A string starting with DRIVER= selects the driver side of the dialog, one with DSN= the data
    // source side.
    EXPECT_TRUE(child<QRadioButton>(dialog, "rb_driver")->isChecked());
    EXPECT_EQ(child<QComboBox>(dialog, "cb_driver")->currentText(), "SQLite3");
    auto* table = child<odbc::AttributeTable>(dialog, "t_attributes");
    EXPECT_EQ(table->attributes(), (odbc::Attributes { { "Database", database }, { "Timeout", "100" } }));
    // The value holds a semicolon, which would end it and start a new keyword at x. The dialog
    // therefore has to write it as {OFF;x}, after the keywords already there.
    table->setValue("SyncPragma", "OFF;x");
    EXPECT_EQ(dialog.connectionString(),
        "DRIVER={SQLite3};Database=" + database + ";Timeout=100;SyncPragma={OFF;x}");
    EXPECT_EQ(
        child<QLineEdit>(dialog, "e_connectionString")->text().toStdString(), dialog.connectionString());

    // A plain value goes back in before the connection is really tried.
    table->setValue("SyncPragma", "OFF");
    dialogs.answerLogin(platform::Login {});
    child<QPushButton>(dialog, "b_test")->click();
    EXPECT_THAT(child<QLabel>(dialog, "l_status")->text().toStdString(), HasSubstr("Connected: SQLite 3."));

    // Switching sides drops the driver but keeps the keywords of the table, so the string now
    // begins with the only data source, lite, followed by Database.
    child<QRadioButton>(dialog, "rb_dataSource")->setChecked(true);
    EXPECT_EQ(child<QComboBox>(dialog, "cb_dataSource")->currentText(), "lite");
    EXPECT_EQ(dialog.driver(), "");
    EXPECT_THAT(dialog.connectionString(), ::testing::StartsWith("DSN=lite;Database="));
}

// A string built anew from a driver gets the keywords that make its results stream; they go
// again with the driver, stay once the user changed them, and a data source gets none.
TEST_F(OdbcAdministratorTest, ANewConnectionStringStreamsWithTheDriverItIsBuiltFor)
{
    files().setUserDataSources("[lite]\nDriver=SQLite3\n");
    odbc::ConnectionStringDialog dialog(dialogs, odbc::binding(), "");
    child<QRadioButton>(dialog, "rb_driver")->setChecked(true);
    auto* driver = child<QComboBox>(dialog, "cb_driver");
    auto* table = child<odbc::AttributeTable>(dialog, "t_attributes");
    driver->setCurrentText(testodbc::kSqliteDriver);
    table->setValue("Database", "/tmp/x.db");
    // The test set Database only; StepAPI=1 came with the choice of the driver.
    EXPECT_EQ(dialog.connectionString(), "DRIVER={SQLite3};Database=/tmp/x.db;StepAPI=1");

    // The untouched StepAPI leaves with SQLite, the typed Database stays, and the two keywords for
    // PostgreSQL are appended.
    driver->setCurrentText(testodbc::kPostgresDriver);
    EXPECT_EQ(dialog.connectionString(),
        "DRIVER={PostgreSQL Unicode};Database=/tmp/x.db;UseDeclareFetch=1;Fetch=1000");
    // Changing 1000 to 500 makes Fetch the user's own. On the way back to SQLite it therefore
    // stays, while the untouched UseDeclareFetch goes and StepAPI=1 is added at the end.
    table->setValue("Fetch", "500");
    driver->setCurrentText(testodbc::kSqliteDriver);
    EXPECT_EQ(dialog.connectionString(), "DRIVER={SQLite3};Database=/tmp/x.db;Fetch=500;StepAPI=1");

    // With a data source the suggested StepAPI goes as well, leaving the two values set by hand.
    child<QRadioButton>(dialog, "rb_dataSource")->setChecked(true);
    EXPECT_EQ(dialog.connectionString(), "DSN=lite;Database=/tmp/x.db;Fetch=500");
}

TEST_F(OdbcAdministratorTest, EditConnectionStringReturnsTheNewStringOnlyOnOk)
{
    files().setUserDataSources("[lite]\nDriver=SQLite3\n");
    dialogs.onExec([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "OdbcConnectionString");
        EXPECT_TRUE(child<QRadioButton>(dialog, "rb_dataSource")->isChecked());
        child<odbc::AttributeTable>(dialog, "t_attributes")->setValue("Timeout", "9");
        // The handler returns Accepted itself instead of clicking OK, so this checks what the
        // function does with the dialog's result.
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(odbc::editConnectionString(dialogs, nullptr, "DSN=lite"), "DSN=lite;Timeout=9");
    dialogs.onExec([](QDialog&) { return int(QDialog::Rejected); });
    // Cancelling gives nullopt rather than the old string, so a caller can tell it from an OK
    // without changes.
    EXPECT_EQ(odbc::editConnectionString(dialogs, nullptr, "DSN=lite"), std::nullopt);
}

} // namespace
