/*
 * Drives the settings dialog with simulated clicks, keys and combo choices, and checks the three
 * places where a value can live: the controls, the in-memory GlobalSettings() and the INI file.
 * The fixture fills the file and starts the settings module on it, then leaves each test to open
 * the dialog. Together the tests pin down when a value moves: opening reloads the kinds' settings
 * from the file, switching kinds stores the controls in memory, OK writes the file, and Cancel or
 * Escape leaves the file alone. The last test works without the fixture, on a path that cannot be
 * written.
 */
#include "settings/Tf_config.h"
#include "settings/SettingsModule.h"
#include "settings/TGlobal.h"
#include "support/ScriptedDialogs.h"
#include "support/SettingsFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

using settings::GlobalSettings;

// Each number is both an index into Config.Servers and a row of cb_databases, so the two orders
// must agree.
constexpr int kOracle = 3;
constexpr int kFirebird = 9;

/// The configuration dialog over a settings file with Oracle and Firebird settings stored.
class ConfigDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Oracle and Firebird get opposite values for UseTerminator and removecomments, so a
        // control that wrongly keeps the previous kind's value is noticed after a switch.
        file.put("Oracle/Terminator", "/");
        file.put("Oracle/UseTerminator", "1");
        file.put("Oracle/spaces", "1");
        file.put("Oracle/removecomments", "0");
        file.put("Firebird/Terminator", "^");
        file.put("Firebird/UseTerminator", "0");
        file.put("Firebird/removecomments", "1");
        module.emplace(file.store());
    }
    void TearDown() override
    {
        // The dialog goes first because it works on the settings that the module looks after; the
        // file and the scripted dialogs are plain members and outlive both.
        dialog.reset();
        module.reset();
    }
    Tf_config& open(int kind)
    {
        // emplace() destroys a dialog opened earlier in the same test, so a reference from a
        // previous open() must not be used after this.
        dialog.emplace(nullptr, static_cast<settings::ConnectionKind>(kind), dialogs);
        dialog->show();
        return *dialog;
    }
    /// The user picks a kind in the dialog's combo.
    void chooseKind(int kind)
    {
        dialog->cb_databases->setCurrentIndex(kind);
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by the
        // user, so the signal is sent by hand.
        emit dialog->cb_databases->activated(kind);
    }

    testsupport::SettingsFile file;
    testsupport::ScriptedDialogs dialogs;
    std::optional<settings::SettingsModule> module;
    std::optional<Tf_config> dialog;
};

TEST_F(ConfigDialogTest, OpensOnTheGivenKindWithWhatTheFileHolds)
{
    // Memory is made to differ from the file, so the "/" expected below can only have come from a
    // reload.
    GlobalSettings().Config.Servers[kOracle].Terminator = "changed in memory";
    Tf_config& d = open(kOracle);
    EXPECT_EQ(d.windowTitle(), "Config");
    EXPECT_EQ(d.Kind, kOracle);
    ASSERT_EQ(d.cb_databases->count(), 10);
    EXPECT_EQ(d.cb_databases->itemText(2), "MS SQL");
    EXPECT_EQ(d.cb_databases->currentIndex(), kOracle);
    EXPECT_EQ(d.cb_databases->maxVisibleItems(), 15);
    EXPECT_EQ(d.e_terminator->text(), "/");
    EXPECT_TRUE(d.ch_UseTerminator->isChecked());
    EXPECT_TRUE(d.ch_spaces->isChecked());
    // This says something only because open() has shown the dialog: in a window not yet shown,
    // isVisible() is false for every child.
    EXPECT_FALSE(d.ch_removecomments->isVisible());
    EXPECT_TRUE(d.e_terminator->isEnabled());
    EXPECT_EQ(d.b_ok->text(), "OK");
    EXPECT_TRUE(d.b_ok->isDefault());
    EXPECT_EQ(d.b_cancel->text(), "Cancel");
    EXPECT_FALSE(d.b_ok->icon().isNull());
    EXPECT_EQ(d.size(), QSize(273, 289));
    EXPECT_EQ(GlobalSettings().Config.Servers[kOracle].Terminator, "/") << "the reload replaced the memory";
}

TEST_F(ConfigDialogTest, OpeningKeepsUnsavedFlagsAndServerTexts)
{
    // Opening reloads the kinds' settings, but these values are changed in memory alone and have
    // to survive it.
    GlobalSettings().Config.ContAfterErr = false;
    GlobalSettings().Config.AutoCommit = true;
    GlobalSettings().ConnectionStrings[8] = "typed, not saved";
    open(kOracle);
    EXPECT_FALSE(GlobalSettings().Config.ContAfterErr);
    EXPECT_TRUE(GlobalSettings().Config.AutoCommit);
    EXPECT_EQ(GlobalSettings().ConnectionStrings[8], "typed, not saved");
}

TEST_F(ConfigDialogTest, TerminatorControlsAreGreyedWithoutUseTerminator)
{
    Tf_config& d = open(kFirebird);
    EXPECT_FALSE(d.ch_UseTerminator->isChecked());
    // The list type is spelled out because the pointers have different classes, from which no
    // common element type can be deduced.
    for (QWidget* widget : std::initializer_list<QWidget*> { d.e_terminator, d.ch_spaces, d.Label1 })
        EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
    EXPECT_TRUE(d.GroupBox1->isEnabled());
    EXPECT_TRUE(d.cb_databases->isEnabled());

    QTest::mouseClick(d.ch_UseTerminator, Qt::LeftButton);
    EXPECT_TRUE(d.e_terminator->isEnabled());
    EXPECT_TRUE(d.Label1->isEnabled());
    chooseKind(kOracle);
    EXPECT_TRUE(d.e_terminator->isEnabled()) << "shown kind has it on";
    // SetUp stores nothing for kind 7, so its UseTerminator is expected to come up unchecked and
    // grey the controls again.
    chooseKind(7);
    EXPECT_FALSE(d.ch_spaces->isEnabled()) << "ShowServer unchecked it";
}

TEST_F(ConfigDialogTest, SwitchingKindsKeepsWhatWasEntered)
{
    Tf_config& d = open(kOracle);
    // Without clearing, the typed keys would be added to the stored "/" instead of replacing it.
    d.e_terminator->clear();
    QTest::keyClicks(d.e_terminator, " GO ");
    d.ch_spaces->setChecked(false);
    chooseKind(kFirebird);
    EXPECT_EQ(d.Kind, kFirebird);
    EXPECT_EQ(d.e_terminator->text(), "^");
    EXPECT_EQ(GlobalSettings().Config.Servers[kOracle].Terminator, " GO ")
        << "stored at the switch, blanks kept";

    chooseKind(kOracle);
    EXPECT_EQ(d.e_terminator->text(), " GO ");
    EXPECT_FALSE(d.ch_spaces->isChecked());
    EXPECT_EQ(file.stored("Oracle/Terminator"), "/") << "nothing saved before OK";
}

TEST_F(ConfigDialogTest, GreyedValuesAreStillStored)
{
    Tf_config& d = open(kFirebird);
    // Firebird is stored with UseTerminator 0, so this edit is disabled: setText() still reaches
    // it, while typed keys would be ignored.
    d.e_terminator->setText(QStringLiteral("!!"));
    chooseKind(0);
    EXPECT_EQ(GlobalSettings().Config.Servers[kFirebird].Terminator, "!!");
}

TEST_F(ConfigDialogTest, OkStoresTheShownKindAndSavesEverything)
{
    Tf_config& d = open(kOracle);
    d.e_terminator->setText(QStringLiteral(";"));
    QTest::mouseClick(d.b_ok, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(file.stored("Oracle/Terminator"), ";");
    // SetUp wrote neither this key nor config/contafterr, so if OK saved just the shown kind, both
    // would read back as "<absent>".
    EXPECT_EQ(file.stored("PostgreSQL/spaces"), "0") << "the whole store is written";
    EXPECT_EQ(file.stored("config/contafterr"), "1");
}

TEST_F(ConfigDialogTest, RemoveCommentsPassesThroughUnchanged)
{
    // The second round opens on what the first one saved, so a flag lost or flipped by saving
    // would show up there.
    for (int round = 0; round < 2; ++round) {
        Tf_config& d = open(kFirebird);
        EXPECT_TRUE(d.ch_removecomments->isChecked());
        EXPECT_FALSE(d.ch_removecomments->isVisible());
        chooseKind(kOracle);
        chooseKind(kFirebird);
        d.b_ok->click();
        EXPECT_EQ(file.stored("Firebird/removecomments"), "1");
        EXPECT_EQ(file.stored("Oracle/removecomments"), "0");
    }
}

TEST_F(ConfigDialogTest, CancelDropsOnlyTheShownKind)
{
    Tf_config& d = open(kOracle);
    d.e_terminator->setText(QStringLiteral("oracle edit"));
    chooseKind(kFirebird);
    d.e_terminator->setText(QStringLiteral("firebird edit"));
    // The Oracle edit already went to memory at the switch, while the Firebird edit exists only in
    // the control. Cancel therefore loses the second and keeps the first, and the file still has
    // "/" because nothing was saved.
    d.b_cancel->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(GlobalSettings().Config.Servers[kOracle].Terminator, "oracle edit");
    EXPECT_EQ(GlobalSettings().Config.Servers[kFirebird].Terminator, "^");
    EXPECT_EQ(file.stored("Oracle/Terminator"), "/");
}

TEST_F(ConfigDialogTest, EscapeIsCancel)
{
    Tf_config& d = open(kOracle);
    d.e_terminator->setText(QStringLiteral("edited"));
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(GlobalSettings().Config.Servers[kOracle].Terminator, "/");
}

// One row of the key table. The focus is given as a function because no dialog exists yet when the
// table is built. The name ends up in the test's name, so it must be unique and made of characters
// GoogleTest accepts there.
struct KeyCase {
    const char* name;
    /// The control that has the focus when the key is pressed.
    QWidget* (*focus)(Tf_config& dialog);
    Qt::Key key;
    QDialog::DialogCode result;
};

// GoogleTest finds this through the argument's namespace and prints the name; otherwise a failure
// would show the struct as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

// clang-format off
const KeyCase kKeyCases[] = {
    { "EnterOnCancel", [](Tf_config& d) -> QWidget* { return d.b_cancel; }, Qt::Key_Enter, QDialog::Rejected },
    { "ReturnOnCancel", [](Tf_config& d) -> QWidget* { return d.b_cancel; }, Qt::Key_Return, QDialog::Rejected },
    { "ReturnOnOk", [](Tf_config& d) -> QWidget* { return d.b_ok; }, Qt::Key_Return, QDialog::Accepted },
    { "ReturnInTheTerminator", [](Tf_config& d) -> QWidget* { return d.e_terminator; }, Qt::Key_Return,
      QDialog::Accepted },
    { "EnterOnTheKindList", [](Tf_config& d) -> QWidget* { return d.cb_databases; }, Qt::Key_Enter,
      QDialog::Accepted },
    { "ReturnOnACheckBox", [](Tf_config& d) -> QWidget* { return d.ch_spaces; }, Qt::Key_Return, QDialog::Accepted },
    { "EscapeOnOk", [](Tf_config& d) -> QWidget* { return d.b_ok; }, Qt::Key_Escape, QDialog::Rejected },
};
// clang-format on

class ConfigDialogKeys : public ConfigDialogTest, public testing::WithParamInterface<KeyCase> { };

// Enter presses the button with the focus, and OK when no button has it; Esc is Cancel. The
// dialog is active, so that the focus is real.
TEST_P(ConfigDialogKeys, EnterPressesTheFocusedButtonAndEscapeCancels)
{
    Tf_config& d = open(kOracle);
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.e_terminator->setText(QStringLiteral("edited"));
    // Cancel had the focus once: OK is the default again when it has gone elsewhere.
    d.b_cancel->setFocus();
    QWidget* focus = GetParam().focus(d);
    focus->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), focus);
    // OK should be the default in every row but the two that focus Cancel: false for
    // "EnterOnCancel", true for "ReturnOnACheckBox".
    EXPECT_EQ(d.b_ok->isDefault(), focus != d.b_cancel);
    QTest::keyClick(focus, GetParam().key);
    EXPECT_TRUE(d.isHidden());
    EXPECT_EQ(d.result(), GetParam().result);
    // File and memory must agree in each row: "ReturnOnOk" leaves "edited" in both, and
    // "EscapeOnOk" leaves the "/" from SetUp in both.
    const bool saved = GetParam().result == QDialog::Accepted;
    EXPECT_EQ(file.stored("Oracle/Terminator"), saved ? "edited" : "/");
    EXPECT_EQ(GlobalSettings().Config.Servers[kOracle].Terminator, saved ? "edited" : "/");
}

INSTANTIATE_TEST_SUITE_P(Keys, ConfigDialogKeys, testing::ValuesIn(kKeyCases),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(ConfigDialog, OkOnAnUnwritableFileIsReported)
{
    testsupport::TempDir dir;
    // A plain file stands where the settings file's folder would have to be, so nothing can be
    // created below it, whatever rights the user has.
    testsupport::writeFile(dir.file("plain-file"), "x");
    settings::SettingsModule module(std::make_unique<settings::QSettingsStore>(
        QString::fromStdString(dir.file("plain-file/Tandrel.conf"))));
    testsupport::ScriptedDialogs dialogs;
    {
        // The inner scope ends the dialog before module.finish() is called below.
        Tf_config d(nullptr, kOracle, dialogs);
        d.show();
        d.e_terminator->setText(QStringLiteral("/"));
        d.b_ok->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    // An ASSERT, because the next line reads the first report and needs it to exist.
    ASSERT_EQ(dialogs.count("errorReport"), 1);
    EXPECT_TRUE(dialogs.texts("errorReport")[0].contains(QLatin1String("plain-file")));
    EXPECT_EQ(GlobalSettings().Config.Servers[kOracle].Terminator, "/") << "kept in memory";
    // The dialog's report does not settle the matter: finishing the module is still expected to
    // fail.
    EXPECT_THROW(module.finish(), settings::Error);
}

} // namespace
