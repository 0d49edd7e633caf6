#pragma once

#include "help/ChmFile.h"
#include "help/ChmLib.h"
#include "platform/SharedLibrary.h"

#include <QString>
#include <memory>

namespace helptest {

/// The compiled help file of the program, and a small one in Czech with links of every kind.
inline QString helpFile()
{
    return QStringLiteral(QUARVEL_HELP_FILE);
}
inline QString fixtureFile()
{
    return QStringLiteral(QUARVEL_HELP_FIXTURE);
}

/// chmlib, loaded for the duration of a test, and files opened through it.
class ChmLibrary {
public:
    ChmLibrary();
    const help::ChmEntries& entries() const { return entries_; }
    std::unique_ptr<help::ChmFile> open(const QString& fileName) const;

private:
    platform::SharedLibrary library_;
    help::ChmEntries entries_;
};

} // namespace helptest
