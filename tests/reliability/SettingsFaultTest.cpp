// The settings file under faults, through the whole program: a place that cannot be written,
// and a file that holds garbage. Start-up always works on the defaults; at exit either the
// settings reach the file or the error report says they could not be saved.
#include "ProgramRun.h"
#include "settings/TGlobal.h"
#include "support/ScriptedDialogs.h"
#include "support/SettingsFile.h"
#include "support/TempDir.h"

#include <QAction>
#include <QSettings>
#include <QSplitter>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <random>

namespace {

using reliability::runProgramOnce;
using settings::GlobalSettings;

// What the window shows of the loaded flags, and the flags themselves.
struct Flags {
    // The order of the members matters: the tables below fill this struct by position, so { false,
    // true, false } means that only sql2Log is on.
    bool contAfterErr;
    bool sql2Log;
    bool autoCommit;
    // The defaulted comparison takes in each member, so a flag added here is checked by the tests
    // without further code.
    friend bool operator==(const Flags&, const Flags&) = default;
};

std::ostream& operator<<(std::ostream& out, const Flags& flags)
{
    return out << "{contafterr " << flags.contAfterErr << ", sql2log " << flags.sql2Log << ", autocommit "
               << flags.autoCommit << "}";
}

Flags shownFlags(Tf_sql& window)
{
    return { window.m_contafterr->isChecked(), window.m_sql2log->isChecked(),
        window.m_AutoCommit->isChecked() };
}

// Called only from inside a run's callback, once start-up has filled the global settings. Checked
// next to shownFlags, it tells a flag that was read wrongly from one that was read well but not
// shown in the menu.
Flags loadedFlags()
{
    const auto& config = GlobalSettings().Config;
    return { config.ContAfterErr, config.Sql2Log, config.AutoCommit };
}

// What a flag falls back to when its stored value is absent or refused. As contAfterErr defaults
// to on, a refused value shows up as true and can't be mistaken for a stored 0.
constexpr Flags kDefaultFlags { true, false, false };

// ---- A settings file that cannot be written ----

struct UnwritablePlace {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    /// Makes the fault inside the folder and returns the settings file's path.
    std::string (*make)(const testsupport::TempDir& dir);
};

void PrintTo(const UnwritablePlace& place, std::ostream* out)
{
    *out << place.name;
}

// Both faults hold for root as well, which ignores file modes.
const UnwritablePlace kUnwritablePlaces[] = {
    { "AFolderInTheFilesPlace",
        [](const testsupport::TempDir& dir) {
            // The path itself exists, but as a folder, so it can't be opened as a file for
            // writing.
            std::filesystem::create_directory(dir.file("Tandrel.conf"));
            return dir.file("Tandrel.conf");
        } },
    { "AFileInItsFoldersPlace",
        [](const testsupport::TempDir& dir) {
            // Here the parent is a plain file, so neither the settings file nor the folder meant
            // to hold it can be created.
            testsupport::writeFile(dir.file("belvosk"), "not a folder");
            return dir.file("belvosk/Tandrel.conf");
        } },
};

class UnwritableSettings : public testing::TestWithParam<UnwritablePlace> { };

TEST_P(UnwritableSettings, StartUpWorksOnTheDefaultsAndExitReportsWhatWasNotSaved)
{
    testsupport::TempDir dir;
    // The fault is in place before the store is made, so start-up meets it as well as exit.
    const std::string path = GetParam().make(dir);
    testsupport::ScriptedDialogs dialogs;

    // The callback runs between start-up and exit. It sees no report, so the two counted after the
    // run must both come from exit.
    const int code = runProgramOnce(dialogs,
        std::make_unique<settings::QSettingsStore>(QString::fromStdString(path)), [&](Tf_sql& window) {
            EXPECT_EQ(dialogs.count("errorReport"), 0) << "nothing to report at start-up";
            EXPECT_EQ(shownFlags(window), kDefaultFlags);
            EXPECT_EQ(loadedFlags(), kDefaultFlags);
            EXPECT_EQ(GlobalSettings().Config.Servers[8].Terminator, "");
            // A change the user makes in this run, which can then not be kept.
            window.m_sql2log->trigger();
            EXPECT_TRUE(GlobalSettings().Config.Sql2Log);
        });

    EXPECT_EQ(code, 0);
    // The window placement and the settings are each reported once, naming the file.
    const QStringList reports = dialogs.texts("errorReport");
    ASSERT_EQ(reports.size(), 2) << reports.join(QLatin1Char('|')).toStdString();
    for (const QString& report : reports)
        EXPECT_TRUE(report.contains(QString::fromStdString(path))) << report.toStdString();
    // With exactly two reports in all, one match here and one for the window placement mean that
    // neither failure hides or repeats the other.
    EXPECT_EQ(reports.filter(QStringLiteral("settings could not be saved")).size(), 1)
        << reports.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(reports.filter(QStringLiteral("window placement could not be saved")).size(), 1)
        << reports.join(QLatin1Char('|')).toStdString();
    for (const auto& call : dialogs.calls())
        EXPECT_EQ(call.caption, QStringLiteral("Quarvel"));
}

INSTANTIATE_TEST_SUITE_P(Places, UnwritableSettings, testing::ValuesIn(kUnwritablePlaces),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A settings file that holds garbage ----

std::string randomBytes(std::size_t size, unsigned seed)
{
    // The seed is fixed by the caller, so a case that fails gets the same bytes again on the next
    // run.
    std::mt19937 generator(seed);
    // The distribution is over int because the standard doesn't allow it for character types; each
    // value is narrowed to a char below.
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(byte(generator));
    return bytes;
}

struct GarbageFile {
    const char* name;
    // A function rather than a text, so the megabytes of the larger cases are built only when
    // their test runs. It returns a std::string, which keeps the zero bytes of the binary cases.
    std::string (*content)();
    Flags loaded; ///< the flags start-up must show
    /// Part of the one error report expected at start-up; nullptr: no report.
    const char* startReport;
};

void PrintTo(const GarbageFile& garbage, std::ostream* out)
{
    *out << garbage.name;
}

const GarbageFile kGarbageFiles[] = {
    { "FlagsThatAreNoWholeNumbers",
        [] {
            // None of the three flags counts as a whole number, so each takes its default: "no"
            // leaves contafterr on, and the blank before the 1 is enough to refuse autocommit. The
            // PostgreSQL flags are looked at only after exit, where each must have become 0 or 1.
            return std::string("[config]\ncontafterr=no\nsql2log=1.5\nautocommit=\" 1\"\n"
                               "[PostgreSQL]\nUseTerminator=yes\nspaces=\nremovecomments=0x1\n");
        },
        kDefaultFlags, nullptr },
    { "NumbersOutOfEveryRange",
        [] {
            // The 23 digits of sql2log fit no integer type, so it falls back to off. The
            // autocommit value is the lowest 64-bit number and counts as on because it isn't zero;
            // cut to its low 32 bits it would be 0 and read as off.
            return std::string("[config]\ncontafterr=0\nsql2log=99999999999999999999999\n"
                               "autocommit=-9223372036854775808\n");
        },
        { false, false, true }, nullptr },
    { "BinaryJunk", [] { return randomBytes(64 * 1024, 7); }, kDefaultFlags, nullptr },
    { "BinaryJunkAfterGoodValues",
        [] { return "[config]\ncontafterr=0\nsql2log=1\n" + randomBytes(16 * 1024, 11); },
        { false, true, false }, nullptr },
    { "ValuesOfOtherTypes",
        [] {
            // These are the typed forms QSettings itself writes. A rectangle is no number, so
            // contafterr stays at its default, while the byte array holds the text 1 and turns
            // autocommit on. The %20 in the section name is an escaped blank.
            return std::string(
                "[config]\ncontafterr=@Rect(1 2 3 4)\nsql2log=@Variant(\\0\\0\\0\\x7f\\xff\\xff)\n"
                "autocommit=@ByteArray(1)\n[MySQL%203]\nTerminator=@Point(1 2)\n");
        },
        { true, false, true }, nullptr },
    { "HugeTexts",
        [] {
            // One text of 1,048,576 characters and one of 4,194,304. The flag after them shows
            // that reading goes on past such long lines.
            return "[Firebird]\nTerminator=" + std::string(1 << 20, '^')
                + "\nconnectionstring=" + std::string(4 << 20, 'h') + "\n[config]\nautocommit=1\n";
        },
        { true, false, true }, nullptr },
    { "AWindowPlacementThatIsNoNumbers",
        [] {
            // In the file a backslash separates the parts of a key, so this is
            // desktop/forms/Main/NormPos to the program. Only NormPos is reported; the bad ShowCmd
            // and height must not add reports of their own.
            return std::string("[desktop]\nforms\\Main\\NormPos=left,top\nforms\\Main\\ShowCmd=max\n"
                               "forms\\Main\\Panel2.Height=tall\n");
        },
        kDefaultFlags, "Invalid stored value NormPos" },
    { "AWindowPlacementAtTheEndsOfTheNumbers",
        [] {
            // Each number fits a 32-bit int, but the distance from the lowest to the highest is
            // 4294967295, which doesn't.
            return std::string(
                "[desktop]\nforms\\Main\\NormPos=-2147483648,-2147483648,2147483647,2147483647\n"
                "forms\\Main\\Panel2.Height=2147483647\n");
        },
        kDefaultFlags, "Invalid stored value NormPos" },
    { "APanelHeightFarAboveTheWindow",
        [] {
            // The placement is valid here, so only the height is at fault. It must be limited
            // without a report, which the pane checks in the test confirm.
            return std::string("[desktop]\nforms\\Main\\NormPos=100,100,900,700\n"
                               "forms\\Main\\Panel2.Height=2147483647\n");
        },
        kDefaultFlags, nullptr },
    { "APanelHeightFarBelowZero",
        [] {
            return std::string("[desktop]\nforms\\Main\\NormPos=100,100,900,700\n"
                               "forms\\Main\\Panel2.Height=-2147483648\n");
        },
        kDefaultFlags, nullptr },
    { "AWindowPlacementTurnedInsideOut",
        [] {
            return std::string(
                "[desktop]\nforms\\Main\\NormPos=2147483647,2147483647,-2147483648,-2147483648\n"
                "forms\\Main\\Panel2.Height=-2147483648\n");
        },
        kDefaultFlags, "Invalid stored value NormPos" },
};

class GarbageSettings : public testing::TestWithParam<GarbageFile> { };

TEST_P(GarbageSettings, StartUpWorksAndExitWritesASoundFile)
{
    testsupport::SettingsFile file;
    // Written before the store is created, so the first start reads the garbage.
    testsupport::writeFile(file.path().toStdString(), GetParam().content());
    testsupport::ScriptedDialogs dialogs;
    // Kept outside the callback because the window is not at hand once the run is over, and the
    // saved height is compared then.
    int panel2Height = 0;

    const int code = runProgramOnce(dialogs, file.store(), [&](Tf_sql& window) {
        const QStringList reports = dialogs.texts("errorReport");
        if (GetParam().startReport) {
            // A failed ASSERT leaves only the callback, not the test: the program still exits and
            // the checks after the run still take place. It also guards the index on the next
            // line.
            ASSERT_EQ(reports.size(), 1) << reports.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(reports[0].contains(QLatin1String(GetParam().startReport)))
                << reports[0].toStdString();
        } else {
            EXPECT_EQ(reports.size(), 0) << reports.join(QLatin1Char('|')).toStdString();
        }
        EXPECT_EQ(shownFlags(window), GetParam().loaded);
        EXPECT_EQ(loadedFlags(), GetParam().loaded);
        // The window is whole and usable: both panes keep their limits.
        const QList<int> sizes = window.RxSplitter1->sizes();
        ASSERT_EQ(sizes.size(), 2);
        EXPECT_GE(sizes[0], Tf_sql::kSplitterLimit);
        EXPECT_GE(sizes[1], Tf_sql::kSplitterLimit);
        // The height actually shown, after any limiting, not the number in the file.
        panel2Height = window.Panel2->height();
        // Flips the loaded flag, so what is saved must differ from what start-up used; a file left
        // untouched can't pass.
        window.m_AutoCommit->trigger();
        GlobalSettings().ConnectionStrings[8] = "127.0.0.1:5432:after junk";
        // Drops the report expected at start-up, so the count after the run covers exit alone.
        dialogs.clearCalls();
    });

    EXPECT_EQ(code, 0);
    // Nothing reported at exit: the file took every value, garbage or not.
    EXPECT_EQ(dialogs.count("errorReport"), 0)
        << dialogs.texts("errorReport").join(QLatin1Char('|')).toStdString();
    // Inverted because the callback toggled this flag; the two below were left alone and are saved
    // as loaded. A refused value is thus replaced by its default: contafterr=no comes back as 1.
    EXPECT_EQ(file.stored("config/autocommit"), GetParam().loaded.autoCommit ? "0" : "1");
    EXPECT_EQ(file.stored("config/contafterr"), GetParam().loaded.contAfterErr ? "1" : "0");
    EXPECT_EQ(file.stored("config/sql2log"), GetParam().loaded.sql2Log ? "1" : "0");
    EXPECT_EQ(file.stored("PostgreSQL/connectionstring"), "127.0.0.1:5432:after junk");
    // Only the form is checked, as the cases don't state which value these flags load with.
    for (const char* flag : { "UseTerminator", "spaces", "removecomments" }) {
        const std::string stored = file.stored(QStringLiteral("PostgreSQL/") + QLatin1String(flag));
        EXPECT_TRUE(stored == "0" || stored == "1") << flag << " = " << stored;
    }
    // A stored 2147483647 must have given way to the height the pane really had.
    EXPECT_EQ(file.stored("desktop/forms/Main/Panel2.Height"), std::to_string(panel2Height));

    // And the next start reads back what this one saved, with nothing to report.
    testsupport::ScriptedDialogs again;
    // A new store on the same file, so the values come from what was written. This callback
    // changes nothing, and the count after the run also covers the second exit.
    runProgramOnce(again, file.store(), [&](Tf_sql& window) {
        EXPECT_EQ(again.count("errorReport"), 0)
            << again.texts("errorReport").join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(window.m_AutoCommit->isChecked(), !GetParam().loaded.autoCommit);
        EXPECT_EQ(GlobalSettings().ConnectionStrings[8], "127.0.0.1:5432:after junk");
    });
    EXPECT_EQ(again.count("errorReport"), 0)
        << again.texts("errorReport").join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, GarbageSettings, testing::ValuesIn(kGarbageFiles),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
