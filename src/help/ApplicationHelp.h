#pragma once

#include <QObject>
#include <cstdint>

class QMenuBar;

namespace help {

/// The application's help handler: takes a WinHelp command, its data and the flag CallHelp;
/// returns whether it handled the command. Leaving CallHelp set would ask for the
/// application's own help mechanism, which this program does not have.
using HelpHandler = bool (*)(std::uint16_t Command, std::uint32_t Data, bool& CallHelp);

/// Installs the handler every help request of the application goes to (nullptr: none).
void SetApplicationHelpHandler(HelpHandler handler);
/// A help request: the command with its data, handed to the handler. False when no handler
/// took it.
bool ApplicationHelpCommand(std::uint16_t Command, std::uint32_t Data);
/// Help on a context number: the command HELP_CONTEXT with the number.
bool ApplicationHelpContext(std::uint32_t Context);

/// F1 pressed in an open menu asks for help on the menu's context number, 0 (no menu item
/// carries one), instead of running the menu's own F1 item. Watches every menu of a menu bar.
class MenuHelpFilter final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    /// Watches every menu of bar, also submenus; the filter is a child of bar.
    static void install(QMenuBar* bar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace help
