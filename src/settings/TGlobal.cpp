/*
 * Copies the settings between memory and a key-value store, with one group per connection kind and
 * one for the option flags. Load and LoadScriptSettings share loadServer, so a kind's script
 * settings get the same defaults either way; Save writes the same keys back and then flushes. The
 * process-wide pointer behind GlobalSettings also lives here: SettingsModule sets it before its
 * first Load and clears it before its closing Save.
 */
#include "settings/TGlobal.h"

#include "settings/KeyValueStore.h"

#include <cassert>
#include <charconv>

namespace settings {

namespace {

// The stored form: one group per kind, named by ConnectionKindNames, and the group "config".
constexpr std::string_view kTerminator = "Terminator";
constexpr std::string_view kUseTerminator = "UseTerminator";
constexpr std::string_view kSpaces = "spaces";
constexpr std::string_view kRemoveComments = "removecomments";
constexpr std::string_view kConnectionString = "connectionstring";
constexpr std::string_view kConfigGroup = "config";
constexpr std::string_view kContAfterErr = "contafterr";
constexpr std::string_view kSql2Log = "sql2log";
constexpr std::string_view kAutoCommit = "autocommit";
constexpr std::string_view kPipeline = "pipeline";
// These two apply when the stored value is absent or no whole number. They differ from the false
// initialisers in TConfig, so a TGlobal has both flags off until Load has run.
constexpr bool kContAfterErrDefault = true;
constexpr bool kPipelineDefault = true;

// An absent value and a stored empty text give the same result.
std::string readText(const KeyValueStore& store, std::string_view group, std::string_view name)
{
    return store.read(group, name).value_or(std::string());
}

// A flag is stored as a whole number: any number but zero is on. A text that is no whole
// number ("yes", the empty text, "1.5") gives the default.
bool readFlag(const KeyValueStore& store, std::string_view group, std::string_view name, bool fallback)
{
    const auto text = store.read(group, name);
    if (!text)
        return fallback;
    const char* first = text->data();
    const char* last = first + text->size();
    // std::from_chars takes a minus sign but no plus, so a leading plus is skipped first: "+1"
    // reads as 1.
    if (first != last && *first == '+')
        ++first;
    long long number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    // The number must fill the whole text: "1.5" stops at the dot with end short of last, and a
    // number beyond long long sets error.
    if (error != std::errc() || end != last || first == last)
        return fallback;
    return number != 0;
}

void writeFlag(KeyValueStore& store, std::string_view group, std::string_view name, bool value)
{
    store.write(group, name, value ? "1" : "0");
}

TGlobal* current = nullptr;

} // namespace

void TGlobal::loadServer(int kind)
{
    const auto group = ConnectionKindNames[kind];
    auto& server = Config.Servers[kind];
    server.Terminator = readText(store_, group, kTerminator);
    server.UseTerminator = readFlag(store_, group, kUseTerminator, false);
    server.SpacesRequired = readFlag(store_, group, kSpaces, false);
    server.RemoveComments = readFlag(store_, group, kRemoveComments, false);
}

void TGlobal::Load()
{
    store_.refresh();
    for (int kind = 0; kind < kConnectionKindCount; ++kind) {
        loadServer(kind);
        ConnectionStrings[kind] = readText(store_, ConnectionKindNames[kind], kConnectionString);
    }
    Config.ContAfterErr = readFlag(store_, kConfigGroup, kContAfterErr, kContAfterErrDefault);
    Config.Sql2Log = readFlag(store_, kConfigGroup, kSql2Log, false);
    Config.AutoCommit = readFlag(store_, kConfigGroup, kAutoCommit, false);
    Config.Pipeline = readFlag(store_, kConfigGroup, kPipeline, kPipelineDefault);
}

void TGlobal::LoadScriptSettings()
{
    store_.refresh();
    for (int kind = 0; kind < kConnectionKindCount; ++kind)
        loadServer(kind);
}

// Memory is only read here, so after a failed flush the values are still there for another Save.
void TGlobal::Save()
{
    for (int kind = 0; kind < kConnectionKindCount; ++kind) {
        const auto group = ConnectionKindNames[kind];
        const auto& server = Config.Servers[kind];
        store_.write(group, kTerminator, server.Terminator);
        writeFlag(store_, group, kUseTerminator, server.UseTerminator);
        writeFlag(store_, group, kSpaces, server.SpacesRequired);
        store_.write(group, kConnectionString, ConnectionStrings[kind]);
        writeFlag(store_, group, kRemoveComments, server.RemoveComments);
    }
    writeFlag(store_, kConfigGroup, kContAfterErr, Config.ContAfterErr);
    writeFlag(store_, kConfigGroup, kSql2Log, Config.Sql2Log);
    writeFlag(store_, kConfigGroup, kAutoCommit, Config.AutoCommit);
    writeFlag(store_, kConfigGroup, kPipeline, Config.Pipeline);
    try {
        store_.flush();
    } catch (const Error& error) {
        throw Error(std::string("The settings could not be saved. ") + error.what());
    }
}

TGlobal& GlobalSettings()
{
    // With NDEBUG defined the assert is gone, so callers must keep to the module's lifetime
    // themselves.
    assert(current && "GlobalSettings used outside a SettingsModule");
    return *current;
}

namespace detail {

// Takes no ownership: SettingsModule keeps the object alive and passes null before freeing it.
void setGlobalSettings(TGlobal* settings)
{
    current = settings;
}

} // namespace detail

} // namespace settings
