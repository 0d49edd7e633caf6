// Program start: the application object and the real dialogs; app::runProgram does the rest in
// the required order (settings loaded before the main window exists, saved after it is gone).
#include "app/Program.h"
#include "platform/FontConfiguration.h"
#include "platform/QtDialogs.h"
#include "settings/QSettingsStore.h"

#include <QApplication>
#include <memory>

int main(int argc, char* argv[])
{
    // Read on a second thread while Qt starts; the main window waits for it before its text.
    platform::beginReadingFontConfiguration();
    QApplication app(argc, argv);
    platform::QtDialogs dialogs;
    return app::runProgram(dialogs, std::make_unique<settings::QSettingsStore>());
}
