#include "app/Program.h"

#include "Icons.h"
#include "app/DeferredIconStyle.h"
#include "app/Tf_sql.h"
#include "platform/ErrorReport.h"
#include "platform/FontConfiguration.h"
#include "settings/SettingsModule.h"

#include <QApplication>

namespace app {

void setUpApplication()
{
    // Started here when main() could not start it before the application object.
    platform::beginReadingFontConfiguration();
    QApplication::setApplicationName(platform::kApplicationTitle);
    QGuiApplication::setDesktopFileName(QStringLiteral("quarvel"));
    QApplication::setWindowIcon(icons::programIcon());
    installDeferredIconStyle();
}

int runProgram(platform::Dialogs& dialogs, std::unique_ptr<settings::KeyValueStore> store)
{
    // 1. The settings module: GlobalSettings created and loaded.
    settings::SettingsModule settingsModule(std::move(store));

    // 2. The application's title and icon.
    setUpApplication();

    int exitCode = 0;
    {
        // 3-4. The main window is created (FormCreate) and shown (placement restored).
        Tf_sql f_sql(dialogs);
        f_sql.show();
        // 5. The message loop runs until the main window has closed.
        exitCode = QApplication::exec();
    } // 6. The main window and its components are destroyed (FormDestroy first).

    // 7. The settings are saved, after the window is gone.
    try {
        settingsModule.finish();
    } catch (const settings::Error& error) {
        platform::reportError(dialogs, nullptr, std::string(error.what()));
    }
    return exitCode;
}

} // namespace app
