#pragma once

#include "odbc/OdbcInstaller.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace platform {
class Dialogs;
}

namespace odbc {

class AttributeTable;

/// Adds or configures one data source: its kind (user or system, chosen only when adding),
/// driver, name, description and the driver's keywords. OK writes it through the installer
/// and closes; a refusal or an installer error is reported and the dialog stays open, with
/// nothing written.
class DataSourceEditor : public QDialog {
    Q_OBJECT
public:
    /// Adding: scope preselected, driver preselected when given.
    DataSourceEditor(platform::Dialogs& dialogs, OdbcInstaller& installer, DataSourceScope scope,
        const std::string& driver, QWidget* parent = nullptr);
    /// Configuring the stored definition of a data source.
    DataSourceEditor(platform::Dialogs& dialogs, OdbcInstaller& installer, DataSourceScope scope,
        const DataSourceDefinition& definition, QWidget* parent = nullptr);

    /// What the fields say now.
    DataSourceDefinition definition() const;
    DataSourceScope scope() const;

    void accept() override;

private:
    void build(DataSourceScope scope);
    void driverChanged();
    void browseDatabase();

    platform::Dialogs& dialogs_;
    OdbcInstaller& installer_;
    std::optional<std::string> originalName_;
    std::vector<DriverInfo> drivers_;
    QComboBox* cb_scope = nullptr;
    QComboBox* cb_driver = nullptr;
    QLineEdit* e_name = nullptr;
    QLineEdit* e_description = nullptr;
    AttributeTable* t_attributes = nullptr;
    QPushButton* b_browse = nullptr;
};

} // namespace odbc
