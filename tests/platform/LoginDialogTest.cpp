/*
 * Checks the login dialog without running it: each test builds one, finds its widgets by object
 * name and reads their state. Renaming a widget makes findChild return null, so the object names
 * are part of what the tests rely on.
 */
#include "platform/LoginDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(LoginDialog, ShowsTheDatabaseAndMasksThePassword)
{
    platform::LoginDialog dialog(QStringLiteral("482913"), QString());
    EXPECT_EQ(dialog.windowTitle(), "Database Login");
    EXPECT_EQ(dialog.findChild<QLabel*>("DatabaseName")->text(), "482913");
    auto* user = dialog.findChild<QLineEdit*>("UserName");
    auto* password = dialog.findChild<QLineEdit*>("Password");
    EXPECT_EQ(user->maxLength(), 31);
    EXPECT_EQ(password->maxLength(), 31);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.findChild<QPushButton*>("OK")->text(), "&OK");
    EXPECT_EQ(dialog.findChild<QPushButton*>("Cancel")->text(), "Cancel");
}

TEST(LoginDialog, FocusFollowsTheOfferedUserName)
{
    // Two rounds: with no user name offered the focus belongs in UserName, and with "scott" filled
    // in, in Password.
    for (const QString& offered : {QString(), QStringLiteral("scott")}) {
        platform::LoginDialog dialog(QString(), offered);
        dialog.show();
        auto* expected = dialog.findChild<QLineEdit*>(offered.isEmpty() ? "UserName" : "Password");
        // focusWidget() gives the dialog's own focus child, which does not depend on the window
        // being the active one.
        EXPECT_EQ(dialog.focusWidget(), expected) << offered.toStdString();
    }
}

TEST(LoginDialog, ReturnsWhatWasTyped)
{
    platform::LoginDialog dialog(QString(), QStringLiteral("scott"));
    dialog.findChild<QLineEdit*>("Password")->setText(QStringLiteral("tiger"));
    // The user name was only offered and never typed, yet login() returns it together with the
    // password.
    EXPECT_EQ(dialog.login().user, "scott");
    EXPECT_EQ(dialog.login().password, "tiger");
}

} // namespace
