#pragma once

#include "settings/KeyValueStore.h"

#include <QSettings>
#include <map>
#include <memory>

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
    /// Throws Error "Cannot write the file <path>" when the values did not reach the file. The
    /// file is readable and writable by its owner only, whatever the umask.
    void flush() override;
    void refresh() override;

    /// The file or registry path, for messages.
    QString location() const { return settings_->fileName(); }

private:
    /// Makes the file its owner's alone, creating it empty when it is missing.
    void ownerOnly() const;
    /// Whether a fresh reader of the file sees every value written since the last flush.
    bool fileHoldsUnflushed() const;

    std::unique_ptr<QSettings> settings_;
    // What was written since the last flush, to check the file against when QSettings cannot
    // tell whether its write went through.
    std::map<QString, QString> unflushed_;
};

} // namespace settings
