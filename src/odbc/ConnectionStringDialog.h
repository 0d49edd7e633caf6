#pragma once

#include <QDialog>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace platform {
class Dialogs;
}

namespace odbc {

class AttributeTable;
class OdbcApi;

/// Builds an ODBC connection string for the connection-string kind: a data source or a
/// driver, the driver's keywords, the resulting string and a test connect (with a login,
/// whose user and password are never put into the string).
class ConnectionStringDialog : public QDialog {
    Q_OBJECT
public:
    ConnectionStringDialog(platform::Dialogs& dialogs, const OdbcApi& api,
        const std::string& connectionString, QWidget* parent = nullptr);

    /// The string the fields make: "DSN=name;..." or "DRIVER={name};...".
    std::string connectionString() const;
    /// The chosen driver, or the empty text when a data source is chosen.
    std::string driver() const;

    void testConnection();

private:
    void kindChanged();
    void driverChanged();
    void updatePreview();

    platform::Dialogs& dialogs_;
    const OdbcApi& api_;
    QRadioButton* rb_dataSource = nullptr;
    QRadioButton* rb_driver = nullptr;
    QComboBox* cb_dataSource = nullptr;
    QComboBox* cb_driver = nullptr;
    AttributeTable* t_attributes = nullptr;
    QLineEdit* e_connectionString = nullptr;
    QLabel* l_status = nullptr;
    /// Whether a driver's suggested values go into the string: not into a string the user
    /// brought, only once the user picks a driver or a kind, or into a new string.
    bool offerValues_ = false;
};

/// Runs the dialog through dialogs.exec over the current text; the new connection string
/// on OK, nothing on Cancel.
std::optional<std::string> editConnectionString(
    platform::Dialogs& dialogs, QWidget* parent, const std::string& connectionString);

} // namespace odbc
