/*
 * Drives the main window's own widgets to connect, with questions answered by the dialogs object;
 * the settings module is created before the window and finished after it.
 */
#include "BenchWindow.h"

#include "FirstPaint.h"

#include "settings/QSettingsStore.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QToolButton>
#include <cstdio>

namespace bench {

void quietQtMessages()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
}

BenchWindow::BenchWindow()
{
    module_ = std::make_unique<settings::SettingsModule>(
        std::make_unique<settings::QSettingsStore>(dir_.filePath(QStringLiteral("Tandrel.conf"))));
    window_ = std::make_unique<Tf_sql>(dialogs);
    showUntilPainted(*window_);
}

BenchWindow::~BenchWindow()
{
    // Members are destroyed only after this body, so without the reset the window would still
    // exist during finish().
    window_.reset();
    module_->finish();
}

std::string BenchWindow::connect(
    int kind, const std::string& remote, const std::string& user, const std::string& password)
{
    window_->cb_typ->setCurrentIndex(kind);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is emitted by
    // hand.
    emit window_->cb_typ->activated(kind);
    window_->e_database->setText(QString::fromStdString(remote));
    dialogs.account = { QString::fromStdString(user), QString::fromStdString(password) };
    dialogs.errors.clear();
    window_->sb_connect->click();
    if (window_->IsConnected)
        return {};
    // The list was cleared before the click, so its last entry comes from this attempt.
    return dialogs.errors.empty() ? std::string("not connected") : dialogs.errors.back();
}

} // namespace bench
