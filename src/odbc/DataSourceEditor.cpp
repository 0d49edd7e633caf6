/*
 * Edits one data source in a form and stores it through the installer when OK is pressed. Both
 * constructors call build() for the widgets, fill them and end with driverChanged(), which offers
 * the keywords of the selected driver. originalName_ tells the two uses apart: when set, accept()
 * replaces the stored entry under that name and no suggested values are filled in; when empty, a
 * new entry is added. definition() and scope() read the widgets directly, so callers can still use
 * them after the dialog has closed.
 */
#include "odbc/DataSourceEditor.h"

#include "odbc/AttributeTable.h"
#include "odbc/OdbcError.h"
#include "odbc/SuggestedAttributes.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace odbc {

DataSourceEditor::DataSourceEditor(platform::Dialogs& dialogs, OdbcInstaller& installer,
    DataSourceScope scope, const std::string& driver, QWidget* parent)
    : QDialog(parent)
    , dialogs_(dialogs)
    , installer_(installer)
{
    build(scope);
    setWindowTitle(tr("Add data source"));
    // A driver that is empty or not in the list leaves the box at the selection build() gave it.
    const int index = cb_driver->findText(QString::fromStdString(driver));
    if (index >= 0)
        cb_driver->setCurrentIndex(index);
    // Called directly because setCurrentIndex() sends no signal when the index stays the same, for
    // example when the wanted driver is already the first one.
    driverChanged();
}

DataSourceEditor::DataSourceEditor(platform::Dialogs& dialogs, OdbcInstaller& installer,
    DataSourceScope scope, const DataSourceDefinition& definition, QWidget* parent)
    : QDialog(parent)
    , dialogs_(dialogs)
    , installer_(installer)
    , originalName_(definition.name)
{
    // originalName_ is set before this in the initializer list, since driverChanged() reads it as
    // soon as the driver box changes.
    build(scope);
    setWindowTitle(tr("Configure data source %1").arg(QString::fromStdString(definition.name)));
    // The scope is fixed because accept() hands replace() a single scope along with the old name;
    // there is no way to name a second one.
    cb_scope->setEnabled(false);
    const QString driver = QString::fromStdString(definition.driver);
    if (cb_driver->findText(driver) < 0)
        cb_driver->addItem(driver); // not installed any more: shown, and refused on OK
    cb_driver->setCurrentText(driver);
    // A name written into odbc.ini by hand may be longer than a new one may be: shown whole,
    // so that OK never renames the data source to a cut name (a name too long is refused).
    e_name->setMaxLength(std::max(e_name->maxLength(), static_cast<int>(definition.name.size())));
    // The limit has to be raised first, as QLineEdit cuts text to its maximum length. It counts
    // UTF-8 bytes, which are never fewer than the characters of the QString: a name of 40 bytes
    // raises the limit from 32 to 40.
    e_name->setText(QString::fromStdString(definition.name));
    e_description->setText(QString::fromStdString(definition.description));
    // The stored pairs must be in the table before driverChanged() runs, so that only keywords
    // they lack are offered.
    t_attributes->setAttributes(definition.attributes);
    driverChanged();
}

void DataSourceEditor::build(DataSourceScope scope)
{
    setObjectName(QStringLiteral("OdbcDataSourceEditor"));
    setModal(true);
    drivers_ = installer_.installedDrivers();

    cb_scope = new QComboBox(this);
    cb_scope->setObjectName(QStringLiteral("cb_scope"));
    cb_scope->addItem(tr("User data source (only for you)"));
    cb_scope->addItem(tr("System data source (for every user of this computer)"));
    // The order of the two items carries the meaning: scope() reads index 0 as user and anything
    // else as system.
    cb_scope->setCurrentIndex(scope == DataSourceScope::User ? 0 : 1);

    cb_driver = new QComboBox(this);
    cb_driver->setObjectName(QStringLiteral("cb_driver"));
    // The library file travels as item data, where driverChanged() picks it up to look for
    // suggestions.
    for (const DriverInfo& driver : drivers_)
        cb_driver->addItem(QString::fromStdString(driver.name), QString::fromStdString(driver.file));

    e_name = new QLineEdit(this);
    e_name->setObjectName(QStringLiteral("e_name"));
    e_name->setMaxLength(32);
    e_name->setPlaceholderText(tr("the name you pick in the data-source list"));
    e_description = new QLineEdit(this);
    e_description->setObjectName(QStringLiteral("e_description"));

    auto* form = new QFormLayout;
    form->addRow(tr("&Kind:"), cb_scope);
    form->addRow(tr("D&river:"), cb_driver);
    form->addRow(tr("&Name:"), e_name);
    form->addRow(tr("&Description:"), e_description);

    t_attributes = new AttributeTable(this);
    t_attributes->setObjectName(QStringLiteral("t_attributes"));
    b_browse = new QPushButton(tr("Database &file..."), this);
    b_browse->setObjectName(QStringLiteral("b_browse"));
    QHBoxLayout* rowButtons = t_attributes->makeRowButtons(this);
    rowButtons->addWidget(b_browse);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(tr("Keywords of the driver (rows left empty are not written):"), this));
    layout->addWidget(t_attributes, 1);
    layout->addLayout(rowButtons);
    layout->addWidget(buttons);
    resize(640, 460);

    // Connected after the driver box was filled; otherwise the first item added would call
    // driverChanged() while t_attributes is still null.
    connect(cb_driver, &QComboBox::currentIndexChanged, this, &DataSourceEditor::driverChanged);
    connect(b_browse, &QPushButton::clicked, this, &DataSourceEditor::browseDatabase);
    connect(buttons, &QDialogButtonBox::accepted, this, &DataSourceEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DataSourceEditor::reject);
}

void DataSourceEditor::driverChanged()
{
    const DriverInfo driver { cb_driver->currentText().toStdString(),
        cb_driver->currentData().toString().toStdString() };
    const std::vector<SuggestedAttribute> suggestions = suggestedAttributes(driver);
    // Only a new data source starts with suggested values; a stored one stays as written.
    t_attributes->offer(suggestions, !originalName_);
    // A file database (SQLite) gets a file chooser for its Database keyword.
    const bool fileDatabase = !suggestions.empty() && suggestions.front().key == "Database"
        && suggestions.front().hint.find("file") != std::string::npos;
    // Both conditions look only at the first suggestion: it must be Database and its hint must
    // contain "file". The button is hidden again when another driver is picked.
    b_browse->setVisible(fileDatabase);
}

void DataSourceEditor::browseDatabase()
{
    platform::FileOpenRequest request;
    request.filters = { tr("SQLite databases (*.db *.sqlite *.sqlite3)"), tr("All files (*)") };
    // The present value goes along as the last file; without a Database row the request leaves it
    // unset.
    const int row = t_attributes->rowOf(QStringLiteral("Database"));
    if (row >= 0)
        request.lastFile = t_attributes->item(row, AttributeTable::ValueColumn)->text();
    // A cancelled chooser changes nothing. Otherwise setValue() also covers a table whose Database
    // row was removed.
    if (const auto path = dialogs_.openFile(this, request))
        t_attributes->setValue(QStringLiteral("Database"), *path);
}

DataSourceScope DataSourceEditor::scope() const
{
    return cb_scope->currentIndex() == 0 ? DataSourceScope::User : DataSourceScope::System;
}

DataSourceDefinition DataSourceEditor::definition() const
{
    // The values are positional and must follow the order of the struct's fields: name, driver,
    // description, attributes. Only the description is trimmed here; the name is passed as typed.
    return { e_name->text().toStdString(), cb_driver->currentText().toStdString(),
        e_description->text().trimmed().toStdString(), t_attributes->attributes() };
}

void DataSourceEditor::accept()
{
    try {
        if (originalName_)
            installer_.replace(scope(), *originalName_, definition());
        else
            installer_.add(scope(), definition());
    } catch (const Error& error) {
        platform::reportError(dialogs_, this, std::string(error.what()));
        return;
    }
    // Reached only when the installer did not throw, so a result of Accepted tells the caller that
    // the entry was written.
    QDialog::accept();
}

} // namespace odbc
