#pragma once

#include "app/Tf_sql.h"
#include "settings/SettingsModule.h"
#include "support/ScriptedDialogs.h"
#include "support/SettingsFile.h"

#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace apptest {

/// A run of the program on a settings file of its own: start() loads the settings and shows
/// the main window as main.cpp does; finish() destroys the window and then saves.
class MainWindowTest : public testing::Test {
protected:
    /// seam: the dialogs the window asks (the scripted ones when none is given).
    void start(platform::Dialogs* seam = nullptr)
    {
        module_.emplace(file.store());
        window = std::make_unique<Tf_sql>(seam ? *seam : dialogs);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void finish()
    {
        window.reset();
        module_->finish();
        module_.reset();
    }
    void restart()
    {
        finish();
        start();
    }
    /// The user picks a kind in cb_typ.
    void chooseKind(int kind)
    {
        window->cb_typ->setCurrentIndex(kind);
        emit window->cb_typ->activated(kind);
    }
    void TearDown() override
    {
        window.reset();
        module_.reset();
    }

    testsupport::SettingsFile file;
    testsupport::ScriptedDialogs dialogs;
    std::unique_ptr<Tf_sql> window;
    std::optional<settings::SettingsModule> module_;
};

} // namespace apptest
