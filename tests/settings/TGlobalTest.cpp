/*
 * Checks that the settings tree keeps its values through the store: defaults on a first load,
 * exact texts and flags after saving and loading, and the order of keys. Most tests build a
 * TGlobal on a store over a temporary file, call Load or Save, and look at the file separately to
 * see what was written. SettingsModule is tested for the life of the global tree, which is loaded
 * when the module is built and saved by finish(). Connection kinds are addressed by number
 * throughout, so the tests depend on the order fixed by the first one. A recording store replaces
 * the file where the sequence of calls matters.
 */
#include "settings/TGlobal.h"
#include "settings/SettingsModule.h"
#include "support/SettingsFile.h"

#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace {

using settings::ConnectionKindNames;
using settings::kConnectionKindCount;
using testsupport::SettingsFile;

TEST(ConnectionKindNames, AreTheTenKindsInOrder)
{
    // The position is the kind's number, and later tests use it directly: 3 is Oracle, 8
    // PostgreSQL, 9 Firebird. Moving a name would make them compare one kind's fields with
    // another's keys.
    const std::vector<std::string> expected = { "ODBC", "ADO", "MS SQL", "Oracle", "Interbase", "DB2",
        "MySQL 3", "Sybase", "PostgreSQL", "Firebird" };
    // Stops the test on a different size, because the loop below indexes both lists up to the
    // expected one's.
    ASSERT_EQ(ConnectionKindNames.size(), expected.size());
    for (size_t kind = 0; kind < expected.size(); ++kind)
        EXPECT_EQ(ConnectionKindNames[kind], expected[kind]);
}

TEST(SettingsStore, TheUsersStoreIsTheTandrelFileOfBelvosk)
{
    // Only the place is checked: the user's own settings are not touched.
    const settings::QSettingsStore store;
#ifdef Q_OS_WIN
    // On Windows the settings are in the registry, so the location is a key and not a file path.
    EXPECT_EQ(store.location(), QStringLiteral("\\HKEY_CURRENT_USER\\Software\\belvosk\\Tandrel"));
#else
    EXPECT_EQ(store.location(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/belvosk/Tandrel.conf"));
#endif
}

TEST(SettingsStore, FirstStartLoadsTheDefaultsAndExitWritesEveryValue)
{
    // Nothing is put into the file, so each value the module loads has to be a default.
    SettingsFile file;
    {
        settings::SettingsModule module(file.store());
        const auto& global = settings::GlobalSettings();
        for (int kind = 0; kind < kConnectionKindCount; ++kind) {
            const auto& server = global.Config.Servers[kind];
            EXPECT_EQ(server.Terminator, "") << kind;
            EXPECT_FALSE(server.UseTerminator) << kind;
            EXPECT_FALSE(server.SpacesRequired) << kind;
            EXPECT_FALSE(server.RemoveComments) << kind;
            EXPECT_EQ(global.ConnectionStrings[kind], "") << kind;
        }
        EXPECT_TRUE(global.Config.ContAfterErr);
        EXPECT_FALSE(global.Config.Sql2Log);
        EXPECT_FALSE(global.Config.AutoCommit);
        EXPECT_TRUE(global.Config.Pipeline);
        // Writes the settings out. The block then ends the module's life before the file is
        // examined.
        module.finish();
    }

    QSettings stored(file.path(), QSettings::IniFormat);
    QStringList groups = stored.childGroups();
    groups.sort();
    // Ten kinds and "config" make eleven groups. Both lists are sorted, so the order in which
    // QSettings reports the groups does not matter.
    QStringList expectedGroups = settings::connectionKindNameList() << QStringLiteral("config");
    expectedGroups.sort();
    EXPECT_EQ(groups, expectedGroups);
    for (int kind = 0; kind < kConnectionKindCount; ++kind) {
        stored.beginGroup(settings::connectionKindName(static_cast<settings::ConnectionKind>(kind)));
        QStringList keys = stored.childKeys();
        keys.sort();
        // The sort is case-sensitive, which puts the two capitalised keys before the others. The
        // list here has to be written in that order.
        EXPECT_EQ(keys,
            QStringList({ "Terminator", "UseTerminator", "connectionstring", "removecomments", "spaces" }));
        EXPECT_EQ(stored.value("UseTerminator").toString(), "0");
        EXPECT_EQ(stored.value("spaces").toString(), "0");
        EXPECT_EQ(stored.value("removecomments").toString(), "0");
        // A missing key would give an empty text too; that the key is really there follows from
        // the key list checked above.
        EXPECT_EQ(stored.value("Terminator").toString(), "");
        // Without this the next beginGroup would nest inside the current group, and the keys would
        // be looked up under two kind names.
        stored.endGroup();
    }
    EXPECT_EQ(file.stored("config/contafterr"), "1");
    EXPECT_EQ(file.stored("config/sql2log"), "0");
    EXPECT_EQ(file.stored("config/autocommit"), "0");
    EXPECT_EQ(file.stored("config/pipeline"), "1");
}

// Every one of the 54 values set to something of its own, saved, and loaded into a new tree.
TEST(SettingsStore, AllValuesRoundTrip)
{
    SettingsFile file;
    auto store = file.store();
    // Built on a reference to the store, which is declared first and so outlives the tree.
    settings::TGlobal saved(*store);
    for (int kind = 0; kind < kConnectionKindCount; ++kind) {
        auto& server = saved.Config.Servers[kind];
        server.Terminator = "term" + std::to_string(kind);
        // The different divisors give the kinds different patterns, so mixed-up flags are noticed:
        // kind 2 has only UseTerminator on, kind 3 only SpacesRequired, kind 4 UseTerminator and
        // RemoveComments.
        server.UseTerminator = kind % 2 == 0;
        server.SpacesRequired = kind % 3 == 0;
        server.RemoveComments = kind % 4 == 0;
        saved.ConnectionStrings[kind] = "server " + std::to_string(kind);
    }
    // All four are the opposite of their defaults, so a load that fell back to the defaults would
    // fail the checks below.
    saved.Config.ContAfterErr = false;
    saved.Config.Sql2Log = true;
    saved.Config.AutoCommit = true;
    saved.Config.Pipeline = false;
    saved.Save();

    // A second store and a second tree, so the values compared cannot be left over in the members
    // of the first.
    auto otherStore = file.store();
    settings::TGlobal loaded(*otherStore);
    loaded.Load();
    for (int kind = 0; kind < kConnectionKindCount; ++kind) {
        const auto& expected = saved.Config.Servers[kind];
        const auto& actual = loaded.Config.Servers[kind];
        EXPECT_EQ(actual.Terminator, expected.Terminator) << kind;
        EXPECT_EQ(actual.UseTerminator, expected.UseTerminator) << kind;
        EXPECT_EQ(actual.SpacesRequired, expected.SpacesRequired) << kind;
        EXPECT_EQ(actual.RemoveComments, expected.RemoveComments) << kind;
        EXPECT_EQ(loaded.ConnectionStrings[kind], saved.ConnectionStrings[kind]) << kind;
    }
    EXPECT_FALSE(loaded.Config.ContAfterErr);
    EXPECT_TRUE(loaded.Config.Sql2Log);
    EXPECT_TRUE(loaded.Config.AutoCommit);
    EXPECT_FALSE(loaded.Config.Pipeline);
    // Names and formats are checked in the file itself: a key misspelt the same way in Load and
    // Save would still survive the round trip.
    EXPECT_EQ(file.stored("config/pipeline"), "0");
    EXPECT_EQ(file.stored("MS SQL/connectionstring"), "server 2");
    EXPECT_EQ(file.stored("MS SQL/Terminator"), "term2");
}

// Texts come back exactly as stored, whatever the INI syntax makes of their characters.
struct TextCase {
    const char* name;
    std::string text;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredTexts : public testing::TestWithParam<TextCase> { };

// Each text goes through two fields of different kinds, the Firebird terminator and the ADO
// connection string, since both are free text.
TEST_P(StoredTexts, ComeBackUnchanged)
{
    SettingsFile file;
    auto store = file.store();
    settings::TGlobal saved(*store);
    saved.Config.Servers[9].Terminator = GetParam().text;
    saved.ConnectionStrings[1] = GetParam().text;
    saved.Save();

    auto otherStore = file.store();
    settings::TGlobal loaded(*otherStore);
    loaded.Load();
    EXPECT_EQ(loaded.Config.Servers[9].Terminator, GetParam().text);
    EXPECT_EQ(loaded.ConnectionStrings[1], GetParam().text);
}

// Several of these mean something to the INI format of QSettings: an unquoted comma separates list
// entries, a leading '@' marks an encoded value, and blanks at the ends are lost unless quoted.
// The names become part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Texts, StoredTexts,
    testing::Values(TextCase { "Semicolon", ";" }, TextCase { "Blanks", "  go  " }, TextCase { "Empty", "" },
        TextCase { "Commas", "Driver={X};Server=a,1433;Uid=u" }, TextCase { "Quotes", "\"^\" '" },
        TextCase { "Backslash", "C:\\data\\db.fdb" }, TextCase { "VariantLookalike", "@Variant(x)" },
        TextCase { "HashAndEquals", "#=[x]" }, TextCase { "NonAscii", "\xc3\xbc\xc3\x9f" },
        TextCase { "LineBreak", "a\r\nb" }),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// A flag is read as a whole number; no number gives the default, which differs per flag.
struct FlagCase {
    const char* name;
    const char* stored;
    bool useTerminator; // default off
    bool contAfterErr; // default on, as "pipeline"
};

void PrintTo(const FlagCase& c, std::ostream* os)
{
    *os << c.name << " \"" << c.stored << "\"";
}

class StoredFlags : public testing::TestWithParam<FlagCase> { };

TEST_P(StoredFlags, LoadAsWholeNumbers)
{
    SettingsFile file;
    // The same text goes under three keys, one whose default is off and two whose default is on.
    file.put("Oracle/UseTerminator", QString::fromUtf8(GetParam().stored));
    file.put("config/contafterr", QString::fromUtf8(GetParam().stored));
    file.put("config/pipeline", QString::fromUtf8(GetParam().stored));
    auto store = file.store();
    settings::TGlobal global(*store);
    global.Load();
    EXPECT_EQ(global.Config.Servers[3].UseTerminator, GetParam().useTerminator);
    EXPECT_EQ(global.Config.ContAfterErr, GetParam().contAfterErr);
    EXPECT_EQ(global.Config.Pipeline, GetParam().contAfterErr);

    // Saving writes the flag as loaded and not the text it came from: "2" becomes "1", and "yes"
    // becomes "0" for this flag.
    global.Save();
    EXPECT_EQ(file.stored("Oracle/UseTerminator"), GetParam().useTerminator ? "1" : "0");
}

// Any whole number other than zero is on, also -1 and +7. "1.5" is not whole and the twenty nines
// do not fit in 64 bits, so both give the defaults.
INSTANTIATE_TEST_SUITE_P(Flags, StoredFlags,
    testing::Values(FlagCase { "One", "1", true, true }, FlagCase { "Zero", "0", false, false },
        FlagCase { "Two", "2", true, true }, FlagCase { "MinusOne", "-1", true, true },
        FlagCase { "Plus", "+7", true, true }, FlagCase { "Yes", "yes", false, true },
        FlagCase { "Empty", "", false, true }, FlagCase { "Fraction", "1.5", false, true },
        FlagCase { "Huge", "99999999999999999999", false, true }),
    [](const testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

TEST(SettingsStore, SaveWritesEveryValueEvenUnchanged)
{
    SettingsFile file;
    auto store = file.store();
    settings::TGlobal global(*store);
    global.Load();
    global.Config.Servers[3].Terminator = "/";
    global.Save();

    // Changed or removed behind the program's back: no effect until a load, and the next save
    // puts back what memory holds.
    file.put("Oracle/Terminator", "GO");
    // The temporary QSettings is destroyed at the end of this statement, which writes the removal
    // to the file before the checks go on.
    QSettings(file.path(), QSettings::IniFormat).remove("Sybase/spaces");
    EXPECT_EQ(global.Config.Servers[3].Terminator, "/");
    global.Save();
    EXPECT_EQ(file.stored("Oracle/Terminator"), "/");
    // This value was never changed in memory, so a save that wrote only changed values would leave
    // the key missing.
    EXPECT_EQ(file.stored("Sybase/spaces"), "0");
}

TEST(SettingsStore, LoadDiscardsChangesMadeInMemory)
{
    SettingsFile file;
    // Only the terminator is stored before the first load; the connection string is added after
    // it, to show that the second load reads the file again.
    file.put("PostgreSQL/Terminator", ";");
    auto store = file.store();
    settings::TGlobal global(*store);
    global.Load();
    global.Config.Servers[8].Terminator = "changed";
    global.ConnectionStrings[8] = "changed";
    global.Config.Sql2Log = true;
    file.put("PostgreSQL/connectionstring", "pghost");

    global.Load();
    EXPECT_EQ(global.Config.Servers[8].Terminator, ";");
    EXPECT_EQ(global.ConnectionStrings[8], "pghost") << "a load sees what the file holds now";
    // There is no stored value for this flag, so the load has to put back the default and not keep
    // what memory held.
    EXPECT_FALSE(global.Config.Sql2Log);
}

TEST(SettingsStore, LoadingScriptSettingsKeepsFlagsAndServerTexts)
{
    SettingsFile file;
    file.put("Firebird/Terminator", "^");
    file.put("Firebird/connectionstring", "stored host");
    // Stored as off on purpose: if LoadScriptSettings read the flags again, the true set below
    // would be lost and the last check would fail.
    file.put("config/sql2log", "0");
    auto store = file.store();
    settings::TGlobal global(*store);
    global.Load();
    global.Config.Servers[9].Terminator = "edited";
    global.ConnectionStrings[9] = "typed host";
    global.Config.Sql2Log = true;

    // Takes the terminator from the file again but leaves alone the connection string and the
    // flag, although the file holds other values for both.
    global.LoadScriptSettings();
    EXPECT_EQ(global.Config.Servers[9].Terminator, "^");
    EXPECT_EQ(global.ConnectionStrings[9], "typed host");
    EXPECT_TRUE(global.Config.Sql2Log);
}

TEST(SettingsStore, SaveToAnUnwritablePlaceThrowsNamingTheFile)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("plain-file"), "x");
    // A folder that cannot exist, because a file has its name: fails even for root.
    const QString path = QString::fromStdString(dir.file("plain-file/Tandrel.conf"));
    settings::QSettingsStore store(path);
    settings::TGlobal global(store);
    // Outside the try block, because loading from a place that does not exist must not throw; only
    // the save may.
    global.Load();
    try {
        global.Save();
        FAIL() << "saving should fail";
    } catch (const settings::Error& error) {
        // Looks for just a part of the path, so the wording around it and the style of the
        // separators are left open.
        EXPECT_NE(std::string(error.what()).find("plain-file"), std::string::npos) << error.what();
    }
}

// The file holds the server texts: it is its owner's alone at every save, whatever the umask,
// also when it had wider permissions and when its folder was not there yet.
TEST(SettingsStore, EverySaveLeavesTheFileToItsOwnerAlone)
{
    const auto mode = [](const std::string& path) {
        struct stat info { };
        // When stat fails the result is 01000, which can never equal 0600, so a file that was not
        // created fails the check.
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 01000u;
    };
    // A file created with the usual 0666 would end up as 0666, 0644 and 0600 under these masks, so
    // the first two show whether the save itself narrows the permissions.
    for (const mode_t mask : { 0000, 0022, 0077 }) {
        testsupport::TempDir dir;
        const std::string path = dir.file("belvosk/Tandrel.conf");
        settings::QSettingsStore store(QString::fromStdString(path));
        settings::TGlobal global(store);
        // The umask belongs to the whole process, so the old one is kept and put back at the end
        // of each round.
        const mode_t before = ::umask(mask);
        global.Load();
        global.Save();
        EXPECT_EQ(mode(path), 0600u) << "umask " << mask;
        ::chmod(path.c_str(), 0664);
        // The file has just been widened to 0664, and a changed text gives the second save
        // something new to write.
        global.ConnectionStrings[8] = "host=db1";
        global.Save();
        EXPECT_EQ(mode(path), 0600u) << "umask " << mask << ", a second save";
        ::umask(before);
        // Shows that the second save really stored the new text and did not merely correct the
        // permissions.
        EXPECT_NE(testsupport::readFile(path).find("host=db1"), std::string::npos);
    }
}

TEST(SettingsModule, GlobalSettingsLivesFromLoadToSave)
{
    SettingsFile file;
    file.put("config/autocommit", "1");
    // Building the module is enough to load: the flag below is on in the file and off by default.
    settings::SettingsModule module(file.store());
    EXPECT_TRUE(settings::GlobalSettings().Config.AutoCommit);
    // Changes the shared tree itself, through the reference that GlobalSettings returns, so
    // finish() finds the new text there.
    settings::GlobalSettings().ConnectionStrings[6] = "mysqlhost";
    EXPECT_EQ(file.stored("MySQL 3/connectionstring"), "<absent>") << "nothing is written before the end";
    module.finish();
    EXPECT_EQ(file.stored("MySQL 3/connectionstring"), "mysqlhost");
}

// The stored order of reads and writes, seen through a store that records each call.
class RecordingStore final : public settings::KeyValueStore {
public:
    // Reports each value as missing, so a load from this store ends up with the defaults. The call
    // is recorded even though the method is const, which is why calls is mutable.
    std::optional<std::string> read(std::string_view group, std::string_view name) const override
    {
        calls.push_back("read " + std::string(group) + "/" + std::string(name));
        return std::nullopt;
    }
    // The value is left out of the record, because only the order of the keys is compared.
    void write(std::string_view group, std::string_view name, std::string_view) override
    {
        calls.push_back("write " + std::string(group) + "/" + std::string(name));
    }
    void flush() override { calls.push_back("flush"); }
    // Not recorded, so the test says nothing about when or how often a refresh happens.
    void refresh() override { }
    // One list for reads, writes and flushes, so their order relative to each other is kept as
    // well.
    mutable std::vector<std::string> calls;
};

TEST(SettingsStore, ReadsAndWritesInTheStoredOrder)
{
    // Per kind, a load reads the connection string last and a save writes it before
    // "removecomments"; the flags come last both ways.
    std::vector<std::string> reads;
    std::vector<std::string> writes;
    for (const auto kindName : ConnectionKindNames) {
        const std::string kind(kindName);
        for (const char* name :
            { "Terminator", "UseTerminator", "spaces", "removecomments", "connectionstring" })
            reads.push_back("read " + kind + "/" + name);
        for (const char* name :
            { "Terminator", "UseTerminator", "spaces", "connectionstring", "removecomments" })
            writes.push_back("write " + kind + "/" + name);
    }
    for (const char* name : { "contafterr", "sql2log", "autocommit", "pipeline" }) {
        reads.push_back(std::string("read config/") + name);
        writes.push_back(std::string("write config/") + name);
    }
    // A single flush, after the last write.
    writes.push_back("flush");

    RecordingStore store;
    settings::TGlobal global(store);
    global.Load();
    // Comparing the whole list also shows that a load neither writes nor flushes.
    EXPECT_EQ(store.calls, reads);
    // Ten kinds with five values each and four flags: 10 * 5 + 4 = 54. A new setting changes this
    // number and both lists above.
    EXPECT_EQ(reads.size(), 54u);

    // Drops the calls made by the load, so that the next comparison sees those of the save alone.
    store.calls.clear();
    global.Save();
    EXPECT_EQ(store.calls, writes);
}

} // namespace
