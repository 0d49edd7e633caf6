/*
 * Declares the Qt side of the Dialogs interface. The class adds no state of its own: parents,
 * texts and requests come in with each call, and answers go back as return values, with an empty
 * optional when the user backs out.
 */
#pragma once

#include "platform/Dialogs.h"

namespace platform {

/// The dialogs seam on real Qt message boxes and dialogs.
class QtDialogs final : public Dialogs {
public:
    Answer confirm(QWidget* parent, const QString& caption, const QString& text) override;
    void warning(QWidget* parent, const QString& text) override;
    void errorReport(QWidget* parent, const QString& caption, const QString& text) override;
    void scriptError(QWidget* parent, const QString& text) override;
    std::optional<Login> login(QWidget* parent, const QString& database, const QString& user) override;
    std::optional<QString> openFile(QWidget* parent, const FileOpenRequest& request) override;
    std::optional<QString> saveFile(QWidget* parent, const FileRequest& request) override;
    std::optional<QFont> chooseFont(QWidget* parent, const QFont& current) override;
    // The caller keeps ownership of the dialog and gets its result code.
    int exec(QDialog& dialog) override;
    void openExternal(const QUrl& url) override;
};

} // namespace platform
