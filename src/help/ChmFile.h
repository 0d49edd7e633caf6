#pragma once

#include "help/ChmLib.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

namespace help {

/// What a help file's #SYSTEM object says about it.
struct ChmSystemInfo {
    QString title;
    QString defaultTopic; ///< path inside the file, "/welcome.htm"; empty when none is named
    QString contentsFile; ///< the .hhc, as a path inside the file; empty when none is named
    QString indexFile; ///< the .hhk, likewise
    std::uint32_t lcid = 0x0409;
};

/// One open help file, read through chmlib. Paths inside the file start with "/" and are
/// matched without regard to letter case.
class ChmFile {
public:
    /// Opens a help file; nothing when it is missing or no help file.
    static std::unique_ptr<ChmFile> open(const ChmEntries& chm, const QString& fileName);
    ~ChmFile();
    ChmFile(const ChmFile&) = delete;
    ChmFile& operator=(const ChmFile&) = delete;

    const QString& fileName() const { return fileName_; }
    const ChmSystemInfo& system() const { return system_; }

    /// The whole object at a path; nothing when the file holds no such object.
    std::optional<QByteArray> read(const QString& path) const;
    /// Every object of the file that a reader may see (pages, pictures, contents, index and the
    /// internal # and $ objects), by path.
    QStringList objects() const;

private:
    ChmFile(const ChmEntries& chm, chmFile* handle, QString fileName);
    void readSystem();

    ChmEntries chm_;
    chmFile* handle_;
    QString fileName_;
    ChmSystemInfo system_;
};

} // namespace help
