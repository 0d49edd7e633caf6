#pragma once

#include "app/Tf_sql.h"
#include "platform/Dialogs.h"
#include "settings/SettingsModule.h"

#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bench {

/// The dialogs seam of a benchmark: the login answers with the account it is given, every other
/// question is answered No or Cancel at once; errors and warnings are kept, so a figure taken
/// over a failure can say so.
class BenchDialogs final : public platform::Dialogs {
public:
    platform::Login account;
    std::vector<std::string> errors;

    platform::Answer confirm(QWidget*, const QString&, const QString&) override
    {
        return platform::Answer::No;
    }
    void warning(QWidget*, const QString& text) override { errors.push_back(text.toStdString()); }
    void errorReport(QWidget*, const QString&, const QString& text) override
    {
        errors.push_back(text.toStdString());
    }
    void scriptError(QWidget*, const QString& text) override { errors.push_back(text.toStdString()); }
    std::optional<platform::Login> login(QWidget*, const QString&, const QString&) override
    {
        return account;
    }
    /// The file every file-open question answers (nothing: Cancel).
    std::optional<QString> openPath;

    std::optional<QString> openFile(QWidget*, const platform::FileOpenRequest&) override { return openPath; }
    /// The file every file-save question answers (nothing: Cancel).
    std::optional<QString> savePath;

    std::optional<QString> saveFile(QWidget*, const platform::FileRequest&) override { return savePath; }
    std::optional<QFont> chooseFont(QWidget*, const QFont&) override { return std::nullopt; }
    int exec(QDialog&) override { return 0; }
    void openExternal(const QUrl&) override { }
};

/// The program's main window, shown (offscreen under QT_QPA_PLATFORM=offscreen) on a settings
/// file of its own, as the program starts it. A QApplication must exist.
class BenchWindow {
public:
    BenchWindow();
    ~BenchWindow();
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    /// Connects as a user does: the kind, the server text, Connect and the login. Returns why
    /// it failed, or nothing.
    std::string connect(
        int kind, const std::string& remote, const std::string& user, const std::string& password);

    Tf_sql& window() { return *window_; }
    BenchDialogs dialogs;

private:
    QTemporaryDir dir_;
    std::unique_ptr<settings::SettingsModule> module_;
    std::unique_ptr<Tf_sql> window_;
};

/// Keeps Qt's remarks about the display (offscreen, or Xvfb without a window manager) out of the
/// figures; errors still show.
void quietQtMessages();

} // namespace bench
