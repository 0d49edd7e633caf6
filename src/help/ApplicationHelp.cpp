#include "help/ApplicationHelp.h"

#include "help/HtmlHlp.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace help {

namespace {

HelpHandler applicationHandler = nullptr;

bool isPlainF1(QEvent* event)
{
    const auto* key = static_cast<QKeyEvent*>(event);
    return key->key() == Qt::Key_F1 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

void SetApplicationHelpHandler(HelpHandler handler)
{
    applicationHandler = handler;
}

bool ApplicationHelpCommand(std::uint16_t Command, std::uint32_t Data)
{
    if (!applicationHandler)
        return false;
    bool callHelp = true;
    return applicationHandler(Command, Data, callHelp);
}

bool ApplicationHelpContext(std::uint32_t Context)
{
    return ApplicationHelpCommand(winhelp::Context, Context);
}

void MenuHelpFilter::install(QMenuBar* bar)
{
    auto* filter = new MenuHelpFilter(bar);
    for (QMenu* menu : bar->findChildren<QMenu*>())
        menu->installEventFilter(filter);
}

bool MenuHelpFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (!qobject_cast<QMenu*>(watched))
        return false;
    if (event->type() == QEvent::ShortcutOverride && isPlainF1(event)) {
        // Claim F1 as a key of the menu, so that the menu's own F1 item does not run.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && isPlainF1(event)) {
        // Close the open menus first, so that the help window comes up in front.
        for (int open = 0; open < 16 && QApplication::activePopupWidget(); ++open)
            QApplication::activePopupWidget()->close();
        ApplicationHelpContext(0);
        return true;
    }
    return false;
}

} // namespace help
