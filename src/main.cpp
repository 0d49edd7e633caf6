// Program start: the application object and the real dialogs; app::runProgram does the rest in
// the required order (settings loaded before the main window exists, saved after it is gone).
#include "app/Program.h"
#include "platform/QtDialogs.h"
#include "settings/QSettingsStore.h"

#include <QApplication>
#include <memory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    platform::QtDialogs dialogs;
    return app::runProgram(dialogs, std::make_unique<settings::QSettingsStore>());
}
