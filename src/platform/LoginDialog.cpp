/*
 * Builds the login form in its constructor and hands back what was typed through login(). OK and
 * Cancel only end the dialog with accepted or rejected, so the caller has to check that result
 * before using the login. The edits belong to the dialog, so login() must be called while it
 * exists.
 */
#include "platform/LoginDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

namespace {
constexpr int kMaxLength = 31;
}

LoginDialog::LoginDialog(const QString& database, const QString& user, QWidget* parent)
    : QDialog(parent), userEdit_(new QLineEdit(user, this)), passwordEdit_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("Database Login"));

    auto* databaseLabel = new QLabel(QStringLiteral("Database:"), this);
    auto* databaseName = new QLabel(database, this);
    databaseName->setObjectName(QStringLiteral("DatabaseName"));

    userEdit_->setObjectName(QStringLiteral("UserName"));
    // Also cuts a longer preset user name to its first 31 characters.
    userEdit_->setMaxLength(kMaxLength);
    passwordEdit_->setObjectName(QStringLiteral("Password"));
    passwordEdit_->setMaxLength(kMaxLength);
    passwordEdit_->setEchoMode(QLineEdit::Password);

    auto* form = new QFormLayout;
    form->addRow(databaseLabel, databaseName);
    auto* userLabel = new QLabel(QStringLiteral("&User Name:"), this);
    // A row added with a label widget gets no buddy from the form layout; without this, Alt+U
    // would not reach the edit.
    userLabel->setBuddy(userEdit_);
    form->addRow(userLabel, userEdit_);
    auto* passwordLabel = new QLabel(QStringLiteral("&Password:"), this);
    passwordLabel->setBuddy(passwordEdit_);
    form->addRow(passwordLabel, passwordEdit_);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Installed on the dialog itself; adding the form layout below gives that parentless layout
    // its owner.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    (user.isEmpty() ? userEdit_ : passwordEdit_)->setFocus();
}

// Closing the dialog only hides it, so the texts can still be read after exec() returns.
Login LoginDialog::login() const
{
    return {userEdit_->text(), passwordEdit_->text()};
}

} // namespace platform
