#pragma once

#include "odbc/OdbcInstaller.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace platform {
class Dialogs;
}

namespace odbc {

class OdbcApi;
class TOdbcEnv;

/// The program's own data-source administrator, for driver managers without one (unixODBC):
/// the user and the system data sources with driver and description, the installed drivers,
/// and Add, Configure, Remove and Test. Every change goes through the installer at once;
/// the dialog itself only closes.
class OdbcAdministrator : public QDialog {
    Q_OBJECT
public:
    OdbcAdministrator(platform::Dialogs& dialogs, const OdbcApi& api, QWidget* parent = nullptr);

    /// Reads both lists and the drivers again, keeping the selection by name.
    void reload();
    /// Selects a data source of the current tab by name.
    void select(DataSourceScope scope, const QString& name);

    void addDataSource();
    void configureDataSource();
    void removeDataSource();
    void testDataSource();

private:
    QTreeWidget* currentList() const;
    std::optional<DataSourceScope> currentScope() const;
    QString currentName() const;
    void updateButtons();
    void fillList(QTreeWidget* list, DataSourceScope scope);

    platform::Dialogs& dialogs_;
    const OdbcApi& api_;
    OdbcInstaller installer_;
    QTabWidget* tabs = nullptr;
    QTreeWidget* userList = nullptr;
    QTreeWidget* systemList = nullptr;
    QTreeWidget* driverList = nullptr;
    QPushButton* b_add = nullptr;
    QPushButton* b_configure = nullptr;
    QPushButton* b_remove = nullptr;
    QPushButton* b_test = nullptr;
    QLabel* l_status = nullptr;
};

/// Runs the data-source administrator for the main window: the driver manager's own where it
/// has one, else ours through dialogs.exec; then the environment's lists are refreshed.
/// A failure (the installer library missing) goes to the error report.
void manageDataSources(TOdbcEnv& env, platform::Dialogs& dialogs, QWidget* parent);

} // namespace odbc
