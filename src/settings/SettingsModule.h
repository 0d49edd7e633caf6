#pragma once

#include "settings/KeyValueStore.h"
#include "settings/TGlobal.h"

#include <memory>

namespace settings {

namespace detail {
void setGlobalSettings(TGlobal* settings);
}

/// The settings module: its lifetime is the lifetime of GlobalSettings. Construction creates
/// GlobalSettings on the store and loads it, before any window exists; finish() saves it and
/// frees it, after the windows are gone. One module at a time.
class SettingsModule {
public:
    explicit SettingsModule(std::unique_ptr<KeyValueStore> store);
    /// Saves and frees GlobalSettings unless finish() did; a failing save is dropped here, so
    /// callers that can report it call finish().
    ~SettingsModule();

    SettingsModule(const SettingsModule&) = delete;
    SettingsModule& operator=(const SettingsModule&) = delete;

    /// Saves GlobalSettings and frees it. Throws settings::Error when saving fails;
    /// GlobalSettings is freed either way.
    void finish();

    KeyValueStore& store() { return *store_; }

private:
    std::unique_ptr<KeyValueStore> store_;
    std::unique_ptr<TGlobal> global_;
};

} // namespace settings
