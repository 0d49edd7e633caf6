#include "settings/QSettingsStore.h"

namespace settings {

namespace {

QString key(std::string_view group, std::string_view name)
{
    QString result = QString::fromUtf8(group.data(), static_cast<qsizetype>(group.size()));
    result += QLatin1Char('/');
    result += QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    return result;
}

} // namespace

QSettingsStore::QSettingsStore()
    : settings_(
        QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("belvosk"), QStringLiteral("Tandrel"))
{
}

QSettingsStore::QSettingsStore(const QString& iniFile)
    : settings_(iniFile, QSettings::IniFormat)
{
}

std::optional<std::string> QSettingsStore::read(std::string_view group, std::string_view name) const
{
    const QVariant value = settings_.value(key(group, name));
    if (!value.isValid())
        return std::nullopt;
    // An INI line edited by hand to "a,b" reads back as a list; the text is what was meant.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(',')).toStdString();
    if (!value.canConvert<QString>())
        return std::nullopt;
    return value.toString().toStdString();
}

void QSettingsStore::write(std::string_view group, std::string_view name, std::string_view value)
{
    settings_.setValue(
        key(group, name), QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

void QSettingsStore::flush()
{
    settings_.sync();
    switch (settings_.status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError:
        throw Error("Cannot write the settings to " + location().toStdString());
    case QSettings::FormatError:
        throw Error("The settings file " + location().toStdString() + " is damaged and was not written");
    }
}

void QSettingsStore::refresh()
{
    // sync() also re-reads the backing file; pending writes go out first, which is harmless
    // because every writer flushes on its own.
    settings_.sync();
}

} // namespace settings
