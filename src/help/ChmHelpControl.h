#pragma once

#include "help/ChmLib.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <map>

namespace platform {
class Dialogs;
}

namespace help {

class HelpViewer;

/// The help control on Linux: serves the HTML Help commands with one viewer window per help
/// file, reading the files through chmlib.
class ChmHelpControl final : public QObject {
    Q_OBJECT
public:
    explicit ChmHelpControl(const ChmEntries& chm);
    ~ChmHelpControl() override;

    /// One HTML Help call. file may end in "::/page.htm" to name a page; it is ignored for
    /// CloseAll. A file that is missing or no help file opens no viewer; the error report
    /// says so (through the dialogs, when set).
    void command(const char* file, unsigned command, std::uintptr_t data);
    /// Closes every viewer.
    void closeAll();
    void setDialogs(platform::Dialogs* dialogs);

private:
    HelpViewer* viewerFor(const QString& fileName);

    ChmEntries chm_;
    platform::Dialogs* dialogs_ = nullptr;
    std::map<QString, QPointer<HelpViewer>> viewers_; // by absolute file name
};

} // namespace help
