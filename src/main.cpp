// Program start and end, in this order: the settings are loaded before the main window
// exists and saved after it is gone.
#include "Icons.h"
#include "app/Tf_sql.h"
#include "platform/ErrorReport.h"
#include "platform/QtDialogs.h"
#include "settings/QSettingsStore.h"
#include "settings/SettingsModule.h"

#include <QApplication>
#include <memory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    platform::QtDialogs dialogs;

    // 1. The settings module: GlobalSettings created and loaded.
    settings::SettingsModule settingsModule(std::make_unique<settings::QSettingsStore>());

    // 2. The application's title and icon.
    QApplication::setApplicationName(platform::kApplicationTitle);
    QGuiApplication::setDesktopFileName(QStringLiteral("quarvel"));
    QApplication::setWindowIcon(icons::programIcon());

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
