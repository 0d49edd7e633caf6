/*
 * Answers the application's questions with modal Qt boxes and dialogs, each call blocking until
 * the user has closed its window, except openExternal(), which passes the address to the desktop.
 * Backing out of a login, file or font dialog gives an empty optional. Opening and saving share
 * askFile(), which sets up one QFileDialog according to the accept mode.
 */
#include "platform/QtDialogs.h"

#include "platform/LoginDialog.h"
#include "platform/WaitCursor.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

// Enter answers Yes, the default button. Escape or closing the box counts as Cancel.
Answer QtDialogs::confirm(QWidget* parent, const QString& caption, const QString& text)
{
    const auto button = QMessageBox::question(
        parent, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (button == QMessageBox::Yes)
        return Answer::Yes;
    if (button == QMessageBox::No)
        return Answer::No;
    return Answer::Cancel;
}

void QtDialogs::warning(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, QStringLiteral("Warning"), text, QMessageBox::Ok);
}

void QtDialogs::errorReport(QWidget* parent, const QString& caption, const QString& text)
{
    QMessageBox::critical(parent, caption, text, QMessageBox::Ok);
}

void QtDialogs::scriptError(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::NoButton, parent);
    // The reject role lets Escape close the box as well. Its result is not needed, since there is
    // only one way out.
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.exec();
}

std::optional<Login> QtDialogs::login(QWidget* parent, const QString& database, const QString& user)
{
    // A connect asks for its login under the wait cursor; the dialog itself waits for the user.
    const ArrowCursor arrow;
    // Declared after the arrow, so it is destroyed first and the arrow lasts as long as the
    // dialog.
    LoginDialog dialog(database, user, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.login();
}

namespace {

// The one file dialog of both questions: the filters, the suffix, the last name.
std::optional<QString> askFile(QWidget* parent, const FileRequest& request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    if (mode == QFileDialog::AcceptSave) {
        dialog.setFileMode(QFileDialog::AnyFile);
        // No overwrite question is asked here, so the returned path may name an existing file.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    } else {
        // Without mustExist the user may type the name of a file that does not exist yet.
        dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    dialog.setOption(QFileDialog::HideNameFilterDetails, request.labelsOnly);
    dialog.setNameFilters(request.filters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setOption(QFileDialog::ReadOnly, false);
    // Preselects the last file, so confirming at once returns it again.
    if (!request.lastFile.isEmpty())
        dialog.selectFile(request.lastFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace

std::optional<QString> QtDialogs::openFile(QWidget* parent, const FileOpenRequest& request)
{
    return askFile(parent, request, QFileDialog::AcceptOpen);
}

std::optional<QString> QtDialogs::saveFile(QWidget* parent, const FileRequest& request)
{
    return askFile(parent, request, QFileDialog::AcceptSave);
}

std::optional<QFont> QtDialogs::chooseFont(QWidget* parent, const QFont& current)
{
    // getFont() returns a font even after Cancel, so only this flag tells a choice from a
    // cancelled dialog.
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, current, parent);
    if (!ok)
        return std::nullopt;
    return font;
}

int QtDialogs::exec(QDialog& dialog)
{
    return dialog.exec();
}

// Whether the desktop could open the address is not passed on.
void QtDialogs::openExternal(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

} // namespace platform
