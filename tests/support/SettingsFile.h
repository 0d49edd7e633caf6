#pragma once

#include "settings/QSettingsStore.h"
#include "support/TempDir.h"

#include <QSettings>
#include <memory>
#include <string>

namespace testsupport {

/// A settings INI file in a fresh temporary folder, the stores to put on it, and an
/// independent QSettings view of it to see what really reached the file. A window test
/// starts a settings::SettingsModule on store() before it creates the window.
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
    /// Writes a value into the file behind the program's back.
    void put(const QString& key, const QString& value) const
    {
        QSettings file(path(), QSettings::IniFormat);
        file.setValue(key, value);
    }

private:
    TempDir dir_;
};

} // namespace testsupport
