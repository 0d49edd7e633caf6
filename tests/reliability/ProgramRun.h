#pragma once

#include "app/Program.h"
#include "app/Tf_sql.h"

#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>

namespace reliability {

/// Runs the whole program (app::runProgram) on a store: once its main window is up, `whileUp`
/// sees it, and then the window is closed as the user would close it. Returns the exit code.
inline int runProgramOnce(platform::Dialogs& dialogs, std::unique_ptr<settings::KeyValueStore> store,
    const std::function<void(Tf_sql&)>& whileUp)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<Tf_sql*>(widget); window && window->isVisible()) {
                seen = true;
                whileUp(*window);
                window->close();
                return;
            }
        }
        QApplication::exit(99); // no main window: the loop must not run forever
    });
    const int code = app::runProgram(dialogs, std::move(store));
    return seen ? code : 99;
}

} // namespace reliability
