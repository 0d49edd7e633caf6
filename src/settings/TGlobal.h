#pragma once

#include "settings/ConnectionKind.h"

#include <array>
#include <string>

namespace settings {

class KeyValueStore;

/// The script settings of one server kind. Construction leaves every field empty or off.
struct TConfigServer {
    std::string Terminator; ///< ends a statement in a script, kept exactly as typed
    bool UseTerminator = false; ///< a command run cuts the text into statements at the terminator
    bool SpacesRequired = false; ///< the terminator counts only between blanks
    bool RemoveComments = false; ///< comments are blanked out while the text is cut
};

/// The per-kind script settings and the option flags.
struct TConfig {
    std::array<TConfigServer, kConnectionKindCount> Servers; ///< indexed by ConnectionKind
    bool ContAfterErr = false; ///< a script run goes on after a failed statement
    bool Sql2Log = false; ///< each statement is written into the results log before it runs
    bool AutoCommit = false; ///< each statement runs in a transaction of its own
    /// A PostgreSQL script sends statements ahead of the answers to the ones before it (on when
    /// the stored value is absent).
    bool Pipeline = false;
};

/// The root of the settings: plain public fields, read and changed directly, without
/// notification. The store it loads from and saves to outlives it.
class TGlobal {
public:
    explicit TGlobal(KeyValueStore& store)
        : store_(store)
    {
    }

    /// The text of the server-name edit as last used with each kind.
    std::array<std::string, kConnectionKindCount> ConnectionStrings;
    TConfig Config;

    /// Reads every field from the store, the default where a value is absent: a load discards
    /// every change made in memory since the last save.
    void Load();
    /// Reads only the script settings of the ten kinds (Terminator, UseTerminator,
    /// SpacesRequired, RemoveComments); the flags and the server texts keep their values.
    void LoadScriptSettings();
    /// Writes all 54 values, changed or not, and flushes the store; throws settings::Error
    /// "The settings could not be saved. <why>" when the store cannot be written.
    void Save();

    KeyValueStore& store() const { return store_; }

private:
    void loadServer(int kind);

    KeyValueStore& store_;
};

/// The one process-wide settings object. It exists only while a SettingsModule does.
TGlobal& GlobalSettings();

} // namespace settings
