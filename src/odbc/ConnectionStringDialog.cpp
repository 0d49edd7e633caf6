/*
 * Lets the user compose a connection string from a data source or a driver plus a table of
 * keywords, and try it out. The constructor takes the given string apart: DSN and DRIVER go to the
 * combo boxes, the other pairs to the table. From then on the widgets are the only state, and
 * connectionString() rebuilds the text from them for the preview, the test and the caller. A
 * change of kind or driver passes through driverChanged() or kindChanged(), which renew the
 * keywords offered in the table.
 */
#include "odbc/ConnectionStringDialog.h"

#include "odbc/AttributeTable.h"
#include "odbc/ConnectionString.h"
#include "odbc/OdbcApi.h"
#include "odbc/OdbcError.h"
#include "odbc/OdbcHandles.h"
#include "odbc/OdbcInstaller.h"
#include "odbc/SuggestedAttributes.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/WaitCursor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace odbc {

ConnectionStringDialog::ConnectionStringDialog(
    platform::Dialogs& dialogs, const OdbcApi& api, const std::string& connectionString, QWidget* parent)
    : QDialog(parent)
    , dialogs_(dialogs)
    , api_(api)
{
    setObjectName(QStringLiteral("OdbcConnectionString"));
    setWindowTitle(tr("Connection string"));
    setModal(true);

    rb_dataSource = new QRadioButton(tr("&Data source:"), this);
    rb_dataSource->setObjectName(QStringLiteral("rb_dataSource"));
    rb_driver = new QRadioButton(tr("D&river:"), this);
    rb_driver->setObjectName(QStringLiteral("rb_driver"));
    cb_dataSource = new QComboBox(this);
    cb_dataSource->setObjectName(QStringLiteral("cb_dataSource"));
    cb_driver = new QComboBox(this);
    cb_driver->setObjectName(QStringLiteral("cb_driver"));
    t_attributes = new AttributeTable(this);
    t_attributes->setObjectName(QStringLiteral("t_attributes"));
    e_connectionString = new QLineEdit(this);
    e_connectionString->setObjectName(QStringLiteral("e_connectionString"));
    e_connectionString->setReadOnly(true);
    auto* test = new QPushButton(tr("&Test connection..."), this);
    test->setObjectName(QStringLiteral("b_test"));
    test->setAutoDefault(false);
    l_status = new QLabel(this);
    l_status->setObjectName(QStringLiteral("l_status"));
    l_status->setWordWrap(true);
    l_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* grid = new QGridLayout;
    grid->addWidget(rb_dataSource, 0, 0);
    grid->addWidget(cb_dataSource, 0, 1);
    grid->addWidget(rb_driver, 1, 0);
    grid->addWidget(cb_driver, 1, 1);
    grid->setColumnStretch(1, 1);
    QHBoxLayout* rowButtons = t_attributes->makeRowButtons(this);
    rowButtons->addWidget(test);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(tr("Keywords (rows left empty are left out):"), this));
    layout->addWidget(t_attributes, 1);
    layout->addLayout(rowButtons);
    layout->addWidget(new QLabel(tr("Connection string:"), this));
    layout->addWidget(e_connectionString);
    layout->addWidget(l_status);
    layout->addWidget(buttons);
    resize(640, 480);

    // What the driver manager knows; a failure leaves the lists empty and says why.
    OdbcInstaller installer(api_);
    // Drivers are read first, so they stay listed when reading the data sources throws.
    try {
        for (const DriverInfo& driver : installer.installedDrivers())
            cb_driver->addItem(QString::fromStdString(driver.name), QString::fromStdString(driver.file));
        for (DataSourceScope scope : { DataSourceScope::User, DataSourceScope::System }) {
            for (const DataSourceInfo& source : installer.dataSources(scope)) {
                // A name found in both scopes is listed once. Qt::MatchFixedString ignores letter
                // case, and the user scope comes first, so its spelling is the one shown.
                if (cb_dataSource->findText(QString::fromStdString(source.name), Qt::MatchFixedString) < 0)
                    cb_dataSource->addItem(QString::fromStdString(source.name));
            }
        }
    } catch (const Error& error) {
        l_status->setText(QString::fromStdString(error.what()));
    }

    // The current string, read into the fields.
    Attributes attributes;
    // On an unclosed brace the pairs stay empty and the dialog opens with an empty table; the
    // message replaces one that the lists above may have left in l_status.
    try {
        attributes = parseConnectionString(connectionString);
    } catch (const Error& error) {
        l_status->setText(QString::fromStdString(error.what()));
    }
    // The starting choice when the string names neither: the driver if there is no data source to
    // pick, otherwise the data source.
    bool byDriver = cb_dataSource->count() == 0;
    // DSN and DRIVER are taken out of the pairs because connectionString() writes them from the
    // combo boxes; left in the table they would appear twice. If both occur, the later one decides
    // the kind: "DSN=a;DRIVER={b}" selects the driver b, and the rebuilt string has no DSN.
    for (auto it = attributes.begin(); it != attributes.end();) {
        const QString value = QString::fromStdString(it->value);
        if (sameKey(it->key, "DSN")) {
            if (cb_dataSource->findText(value, Qt::MatchFixedString) < 0)
                cb_dataSource->addItem(value);
            cb_dataSource->setCurrentIndex(cb_dataSource->findText(value, Qt::MatchFixedString));
            byDriver = false;
        } else if (sameKey(it->key, "DRIVER")) {
            // A driver that is not installed is still added, so the string keeps naming it. Its
            // item has no data, so driverChanged() passes an empty library file for it.
            if (cb_driver->findText(value) < 0)
                cb_driver->addItem(value);
            cb_driver->setCurrentText(value);
            byDriver = true;
        } else {
            ++it;
            continue;
        }
        it = attributes.erase(it);
    }
    t_attributes->setAttributes(attributes);
    (byDriver ? rb_driver : rb_dataSource)->setChecked(true);
    // With a given string this first offer adds only rows without a value, which attributes()
    // leaves out, so opening the dialog adds no keyword to the string. Later choices by the user
    // may bring suggested values.
    offerValues_ = connectionString.empty();
    kindChanged();
    offerValues_ = true;

    // The signals are connected only now, so that filling the widgets above does not start offers
    // or previews halfway. One radio button is enough: the two exclude each other, so
    // rb_dataSource toggles whichever of them is clicked.
    connect(rb_dataSource, &QRadioButton::toggled, this, &ConnectionStringDialog::kindChanged);
    connect(cb_driver, &QComboBox::currentIndexChanged, this, &ConnectionStringDialog::driverChanged);
    connect(cb_dataSource, &QComboBox::currentIndexChanged, this, &ConnectionStringDialog::updatePreview);
    connect(t_attributes, &AttributeTable::attributesChanged, this, &ConnectionStringDialog::updatePreview);
    connect(test, &QPushButton::clicked, this, &ConnectionStringDialog::testConnection);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// For a data source the empty offer clears away the rows the driver's offer left untouched. The
// preview is renewed here in any case, because its DSN or DRIVER part changes even when the table
// does not.
void ConnectionStringDialog::kindChanged()
{
    cb_dataSource->setEnabled(rb_dataSource->isChecked());
    cb_driver->setEnabled(rb_driver->isChecked());
    if (rb_driver->isChecked())
        driverChanged();
    else
        t_attributes->offer({});
    updatePreview();
}

void ConnectionStringDialog::driverChanged()
{
    // While a data source is chosen, no driver keywords may get into the table.
    if (!rb_driver->isChecked())
        return;
    t_attributes->offer(suggestedAttributes({ cb_driver->currentText().toStdString(),
                            cb_driver->currentData().toString().toStdString() }),
        offerValues_);
}

std::string ConnectionStringDialog::driver() const
{
    return rb_driver->isChecked() ? cb_driver->currentText().toStdString() : std::string();
}

// The driver is braced in any case, the data source only when its name needs it. Driver X with the
// row A=1 gives "DRIVER={X};A=1"; with no driver or data source selected the result is just "A=1",
// without a leading semicolon.
std::string ConnectionStringDialog::connectionString() const
{
    std::string text;
    if (rb_driver->isChecked()) {
        if (!cb_driver->currentText().isEmpty())
            text = "DRIVER=" + bracedValue(cb_driver->currentText().toStdString(), true);
    } else if (!cb_dataSource->currentText().isEmpty()) {
        text = "DSN=" + bracedValue(cb_dataSource->currentText().toStdString());
    }
    const std::string rest = joinConnectionString(t_attributes->attributes());
    if (!text.empty() && !rest.empty())
        text += ';';
    return text + rest;
}

void ConnectionStringDialog::updatePreview()
{
    e_connectionString->setText(QString::fromStdString(connectionString()));
}

void ConnectionStringDialog::testConnection()
{
    // No login means the user cancelled, so nothing is attempted and the status text stays.
    const auto login = dialogs_.login(this, QString(), QString());
    if (!login)
        return;
    try {
        std::string server;
        {
            // The inner block limits the life of the wait cursor to the connect, also when that
            // throws, so it has ended before the error report opens.
            platform::WaitCursor wait;
            // The namespace is needed: inside the class the plain name finds the member function,
            // which hides the free one. The data source name stays empty because the string
            // carries the target.
            server = odbc::testConnection(
                api_, {}, connectionString(), login->user.toStdString(), login->password.toStdString());
        }
        l_status->setText(tr("Connected: %1.").arg(QString::fromStdString(server)));
    } catch (const Error& error) {
        l_status->setText(tr("The test connection failed."));
        platform::reportError(dialogs_, this, std::string(error.what()));
    }
}

std::optional<std::string> editConnectionString(
    platform::Dialogs& dialogs, QWidget* parent, const std::string& connectionString)
{
    ConnectionStringDialog dialog(dialogs, binding(), connectionString, parent);
    if (dialogs.exec(dialog) != QDialog::Accepted)
        return std::nullopt;
    // The text is built anew from the fields, so after OK its order, spacing and braces can differ
    // from the input even if nothing was edited.
    return dialog.connectionString();
}

} // namespace odbc
