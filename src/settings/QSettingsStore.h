#pragma once

#include "settings/KeyValueStore.h"

#include <QSettings>

namespace settings {

/// The store on QSettings. The user's store is NativeFormat in the user scope, organisation
/// "belvosk", application "Tandrel": the registry key software\belvosk\Tandrel on Windows and
/// an INI file under the user's configuration folder elsewhere. Tests and benchmarks use an
/// INI file of their own.
class QSettingsStore final : public KeyValueStore {
public:
    /// The user's store.
    QSettingsStore();
    /// An INI file at iniFile.
    explicit QSettingsStore(const QString& iniFile);

    std::optional<std::string> read(std::string_view group, std::string_view name) const override;
    void write(std::string_view group, std::string_view name, std::string_view value) override;
    void flush() override;
    void refresh() override;

    /// The file or registry path, for messages.
    QString location() const { return settings_.fileName(); }

private:
    mutable QSettings settings_;
};

} // namespace settings
