#include "settings/QSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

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
    : settings_(std::make_unique<QSettings>(
        QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("belvosk"), QStringLiteral("Tandrel")))
{
}

QSettingsStore::QSettingsStore(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

std::optional<std::string> QSettingsStore::read(std::string_view group, std::string_view name) const
{
    const QVariant value = settings_->value(key(group, name));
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
    const QString fullKey = key(group, name);
    const QString text = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    settings_->setValue(fullKey, text);
    unflushed_[fullKey] = text;
}

void QSettingsStore::flush()
{
    ownerOnly();
    settings_->sync();
    ownerOnly();
    switch (settings_->status()) {
    case QSettings::NoError:
        unflushed_.clear();
        return;
    case QSettings::AccessError:
        break;
    case QSettings::FormatError:
        // The file held text that is no settings file. QSettings writes over it all the same,
        // but its status stays at FormatError for good and hides whether that write went
        // through, so the file itself is asked. A fresh QSettings drops the stale status.
        if (fileHoldsUnflushed()) {
            settings_ = std::make_unique<QSettings>(settings_->fileName(), settings_->format());
            unflushed_.clear();
            return;
        }
        break;
    }
    throw Error("Cannot write the file " + location().toStdString());
}

void QSettingsStore::ownerOnly() const
{
    // Windows keeps the native store in the registry, under the user's own key.
    if (settings_->format() == QSettings::NativeFormat && QSysInfo::kernelType() == QLatin1String("winnt"))
        return;
    // QSettings writes a new file and renames it over the old one, giving it the old one's
    // permissions, or the umask's when there is none: so the file is made first, for its owner
    // alone, and made so again after the write. A file or folder that cannot be made or changed
    // here is left to the write, which reports it.
    constexpr QFile::Permissions kOwner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QString path = location();
    QFileInfo info(path);
    if (!info.exists()) {
        QDir().mkpath(info.absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)) {
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner); // what the umask took away
        }
        info.refresh();
    }
    // The owner's bits stay as they are (a file made read-only stays so); nobody else gets any.
    if (info.isFile()
        && (info.permissions() & ~kOwner & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser)))
        QFile::setPermissions(path, info.permissions() & kOwner);
}

bool QSettingsStore::fileHoldsUnflushed() const
{
    const QSettings file(settings_->fileName(), settings_->format());
    for (const auto& [name, value] : unflushed_) {
        if (file.value(name).toString() != value)
            return false;
    }
    return file.status() == QSettings::NoError;
}

void QSettingsStore::refresh()
{
    // sync() also re-reads the backing file; pending writes go out first, which is harmless
    // because every writer flushes on its own.
    settings_->sync();
}

} // namespace settings
