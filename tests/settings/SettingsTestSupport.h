#pragma once

#include "settings/QSettingsStore.h"
#include "support/TempDir.h"

#include <QSettings>
#include <memory>
#include <string>

namespace settingstest {

/// A settings INI file in a fresh temporary folder, and a second, independent QSettings view
/// of it for checking what really reached the file.
class SettingsFile {
public:
    QString path() const { return QString::fromStdString(dir_.file("Tandrel.conf")); }
    std::unique_ptr<settings::QSettingsStore> store() const
    {
        return std::make_unique<settings::QSettingsStore>(path());
    }

    /// What the file holds under key ("Oracle/Terminator"), read afresh; "<absent>" when missing.
    std::string stored(const QString& key) const
    {
        QSettings file(path(), QSettings::IniFormat);
        const QVariant value = file.value(key);
        return value.isValid() ? value.toString().toStdString() : std::string("<absent>");
    }
    void put(const QString& key, const QString& value) const
    {
        QSettings file(path(), QSettings::IniFormat);
        file.setValue(key, value);
    }

private:
    testsupport::TempDir dir_;
};

} // namespace settingstest
