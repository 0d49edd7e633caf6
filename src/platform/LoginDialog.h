#pragma once

#include "platform/Dialogs.h"

#include <QDialog>

class QLineEdit;

namespace platform {

/// The database login dialog: "Database Login", the database name after "Database:", user
/// name and password (31 characters each, the password masked), "&OK" and "Cancel".
/// The focus starts in the user-name edit when the given user name is empty, otherwise in
/// the password edit.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    LoginDialog(const QString& database, const QString& user, QWidget* parent = nullptr);

    Login login() const;

private:
    QLineEdit* userEdit_;
    QLineEdit* passwordEdit_;
};

} // namespace platform
