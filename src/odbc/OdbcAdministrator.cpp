/*
 * Shows the user data sources, the system data sources and the installed drivers on three tabs,
 * with buttons to add, configure, remove and test. The current tab and its selected row are the
 * only selection state: currentScope() and currentName() derive from them what a button acts on.
 * After a change the handlers call reload() to read everything again from the installer, then
 * select() the affected entry when there is one. manageDataSources() is the way in and decides
 * between the driver manager's own administrator and this dialog.
 */
#include "odbc/OdbcAdministrator.h"

#include "odbc/DataSourceEditor.h"
#include "odbc/OdbcApi.h"
#include "odbc/OdbcError.h"
#include "odbc/OdbcHandles.h"
#include "odbc/TOdbcEnv.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/WaitCursor.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace odbc {

namespace {

// Column 0 must hold the name, because fillList(), currentName() and addDataSource() read it back
// from there.
QTreeWidget* makeList(QWidget* parent, const QString& objectName, const QStringList& headers)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(objectName);
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    list->setHeaderLabels(headers);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list->header()->setStretchLastSection(true);
    return list;
}

QString scopeWord(DataSourceScope scope)
{
    return scope == DataSourceScope::User ? QObject::tr("user") : QObject::tr("system");
}

} // namespace

OdbcAdministrator::OdbcAdministrator(platform::Dialogs& dialogs, const OdbcApi& api, QWidget* parent)
    : QDialog(parent)
    , dialogs_(dialogs)
    , api_(api)
    , installer_(api)
{
    setObjectName(QStringLiteral("OdbcAdministrator"));
    setWindowTitle(tr("ODBC Data Sources"));
    setModal(true);

    const QStringList columns { tr("Name"), tr("Driver"), tr("Description") };
    userList = makeList(this, QStringLiteral("userList"), columns);
    systemList = makeList(this, QStringLiteral("systemList"), columns);
    driverList = makeList(this, QStringLiteral("driverList"), { tr("Driver"), tr("Library") });
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->addTab(userList, tr("&User data sources"));
    tabs->addTab(systemList, tr("&System data sources"));
    tabs->addTab(driverList, tr("D&rivers"));

    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default, so Enter pressed in a list could otherwise
        // start one of these actions.
        b->setAutoDefault(false);
        return b;
    };
    b_add = button(tr("&Add..."), "b_add");
    b_configure = button(tr("&Configure..."), "b_configure");
    b_remove = button(tr("Re&move"), "b_remove");
    b_test = button(tr("&Test..."), "b_test");
    auto* side = new QVBoxLayout;
    side->addWidget(b_add);
    side->addWidget(b_configure);
    side->addWidget(b_remove);
    side->addSpacing(12);
    side->addWidget(b_test);
    side->addStretch();

    l_status = new QLabel(this);
    l_status->setObjectName(QStringLiteral("l_status"));
    l_status->setWordWrap(true);
    l_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l_status->setText(tr("A data source names a driver and where its database is; pick it in the main "
                         "window's list to connect. User data sources are yours alone, system data "
                         "sources every user's."));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* body = new QHBoxLayout;
    body->addWidget(tabs, 1);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(l_status);
    layout->addWidget(buttons);
    resize(720, 420);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(b_add, &QPushButton::clicked, this, &OdbcAdministrator::addDataSource);
    connect(b_configure, &QPushButton::clicked, this, &OdbcAdministrator::configureDataSource);
    connect(b_remove, &QPushButton::clicked, this, &OdbcAdministrator::removeDataSource);
    connect(b_test, &QPushButton::clicked, this, &OdbcAdministrator::testDataSource);
    // Connected after the tabs and buttons exist: adding the first tab already sends
    // currentChanged, and updateButtons() uses all four buttons.
    connect(tabs, &QTabWidget::currentChanged, this, &OdbcAdministrator::updateButtons);
    // The driver list is left out, since selecting a driver changes no button: currentName() is
    // empty on that tab.
    for (QTreeWidget* list : { userList, systemList }) {
        connect(list, &QTreeWidget::currentItemChanged, this, &OdbcAdministrator::updateButtons);
        connect(list, &QTreeWidget::itemDoubleClicked, this, &OdbcAdministrator::configureDataSource);
    }
    reload();
}

void OdbcAdministrator::fillList(QTreeWidget* list, DataSourceScope scope)
{
    // The name is copied before clear() deletes the items, so the same entry can be selected again
    // afterwards.
    const QString selected = list->currentItem() ? list->currentItem()->text(0) : QString();
    list->clear();
    for (const DataSourceInfo& source : installer_.dataSources(scope)) {
        auto* item = new QTreeWidgetItem(list,
            { QString::fromStdString(source.name), QString::fromStdString(source.driver),
                QString::fromStdString(source.description) });
        if (item->text(0) == selected)
            list->setCurrentItem(item);
    }
    // When the earlier entry is gone, for instance just removed, the first row is selected so that
    // the buttons have something to act on.
    if (!list->currentItem() && list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(0));
}

// If a read throws, the list being filled is left empty and those after it keep their old rows.
// The buttons are updated in either case, because the selection may have changed before the
// failure.
void OdbcAdministrator::reload()
{
    try {
        fillList(userList, DataSourceScope::User);
        fillList(systemList, DataSourceScope::System);
        driverList->clear();
        // The items need no variable: the constructor adds each one to driverList, which then owns
        // it.
        for (const DriverInfo& driver : installer_.installedDrivers())
            new QTreeWidgetItem(
                driverList, { QString::fromStdString(driver.name), QString::fromStdString(driver.file) });
    } catch (const Error& error) {
        platform::reportError(dialogs_, this, std::string(error.what()));
    }
    updateButtons();
}

// The name is matched without regard to letter case. If it is not found, the tab still changes but
// the row selected there stays.
void OdbcAdministrator::select(DataSourceScope scope, const QString& name)
{
    QTreeWidget* list = scope == DataSourceScope::User ? userList : systemList;
    tabs->setCurrentWidget(list);
    const auto found = list->findItems(name, Qt::MatchFixedString);
    if (!found.isEmpty())
        list->setCurrentItem(found.front());
}

QTreeWidget* OdbcAdministrator::currentList() const
{
    // The cast holds because each of the three tabs was added as a QTreeWidget; a tab of another
    // type would break it.
    return static_cast<QTreeWidget*>(tabs->currentWidget());
}

// No value means the drivers tab, which belongs to neither scope; callers must check for it before
// using the result.
std::optional<DataSourceScope> OdbcAdministrator::currentScope() const
{
    if (currentList() == userList)
        return DataSourceScope::User;
    if (currentList() == systemList)
        return DataSourceScope::System;
    return std::nullopt;
}

QString OdbcAdministrator::currentName() const
{
    // A selected driver must not be taken for a data source, so the drivers tab gives an empty
    // name.
    if (!currentScope() || !currentList()->currentItem())
        return {};
    return currentList()->currentItem()->text(0);
}

// Adding, configuring and removing go through the installer library and are off when it is not
// loaded. Testing only needs a selected data source.
void OdbcAdministrator::updateButtons()
{
    const bool installer = api_.installerLoaded();
    const bool source = !currentName().isEmpty();
    b_add->setEnabled(installer);
    b_configure->setEnabled(installer && source);
    b_remove->setEnabled(installer && source);
    b_test->setEnabled(source);
}

void OdbcAdministrator::addDataSource()
{
    // On the drivers tab, Add makes a user data source of the chosen driver.
    const DataSourceScope scope = currentScope().value_or(DataSourceScope::User);
    // The driver is passed on only from the drivers tab; an empty text leaves the editor at its
    // own first choice.
    const std::string driver = !currentScope() && driverList->currentItem()
        ? driverList->currentItem()->text(0).toStdString()
        : std::string();
    // The block starts before the editor is built because its constructor already reads the
    // installed drivers, and an Error from that is reported here too.
    try {
        DataSourceEditor editor(dialogs_, installer_, scope, driver, this);
        if (dialogs_.exec(editor) != QDialog::Accepted)
            return;
        reload();
        // The scope comes from the editor, as the kind can be changed there: opened from the user
        // tab but saved as system, the entry is shown on the system tab. reload() has to run
        // first, or the new name would not be in the list yet.
        select(editor.scope(), QString::fromStdString(editor.definition().name));
        l_status->setText(
            tr("Added the %1 data source %2.")
                .arg(scopeWord(editor.scope()), QString::fromStdString(editor.definition().name)));
    } catch (const Error& error) {
        platform::reportError(dialogs_, this, std::string(error.what()));
    }
}

void OdbcAdministrator::configureDataSource()
{
    const auto scope = currentScope();
    const QString name = currentName();
    // A double click arrives here without passing the Configure button, so its enabled state
    // cannot stand in for this check.
    if (!scope || name.isEmpty())
        return;
    try {
        const auto definition = installer_.read(*scope, name.toStdString());
        // The entry may have disappeared since the list was read; then the lists are just brought
        // up to date and no editor opens.
        if (!definition) {
            reload();
            return;
        }
        DataSourceEditor editor(dialogs_, installer_, *scope, *definition, this);
        if (dialogs_.exec(editor) != QDialog::Accepted)
            return;
        reload();
        // The editor may have renamed the entry, so the new name is looked up. The scope is still
        // the one it was opened with, as the editor locks that field.
        select(*scope, QString::fromStdString(editor.definition().name));
        l_status->setText(tr("Saved the %1 data source %2.")
                              .arg(scopeWord(*scope), QString::fromStdString(editor.definition().name)));
    } catch (const Error& error) {
        platform::reportError(dialogs_, this, std::string(error.what()));
    }
}

void OdbcAdministrator::removeDataSource()
{
    const auto scope = currentScope();
    // A copy of the name is kept, as it is needed after the question and again for the status
    // text.
    const QString name = currentName();
    if (!scope || name.isEmpty())
        return;
    const QString question = tr("Remove the %1 data source %2?").arg(scopeWord(*scope), name);
    if (dialogs_.confirm(this, tr("Remove data source"), question) != platform::Answer::Yes)
        return;
    try {
        installer_.remove(*scope, name.toStdString());
        l_status->setText(tr("Removed the %1 data source %2.").arg(scopeWord(*scope), name));
    } catch (const Error& error) {
        platform::reportError(dialogs_, this, std::string(error.what()));
    }
    // Runs after a failure as well, so that the lists show what is really stored.
    reload();
}

void OdbcAdministrator::testDataSource()
{
    const QString name = currentName();
    if (name.isEmpty())
        return;
    const auto login = dialogs_.login(this, name, QString());
    if (!login)
        return;
    try {
        std::string server;
        {
            // The wait cursor covers only the connect and ends with this block, before the status
            // changes or an error is reported.
            platform::WaitCursor wait;
            // Here the data source name is given and the connection string stays empty, the
            // reverse of the test in ConnectionStringDialog.
            server = testConnection(
                api_, name.toStdString(), {}, login->user.toStdString(), login->password.toStdString());
        }
        l_status->setText(tr("Connected to %1: %2.").arg(name, QString::fromStdString(server)));
    } catch (const Error& error) {
        l_status->setText(tr("The test of %1 failed.").arg(name));
        platform::reportError(dialogs_, this, std::string(error.what()));
    }
}

// An Error from either route ends in the report at the bottom, so callers need no handler for it.
void manageDataSources(TOdbcEnv& env, platform::Dialogs& dialogs, QWidget* parent)
{
    try {
        if (driverManagerHasAdministrator()) {
            // winId() makes Qt create the native window if there is none yet; without a parent a
            // null handle is passed.
            env.ManageDataSources(parent ? reinterpret_cast<void*>(parent->winId()) : nullptr);
            return;
        }
        // The callback captures by reference, so it has to run before this function returns.
        // requireLibrary() stands before the dialog is built: if it throws, the error is reported
        // and no dialog appears.
        env.ManageDataSources(nullptr, [&] {
            OdbcInstaller(env.api()).requireLibrary();
            OdbcAdministrator administrator(dialogs, env.api(), parent);
            dialogs.exec(administrator);
        });
    } catch (const Error& error) {
        platform::reportError(dialogs, parent, std::string(error.what()));
    }
}

} // namespace odbc
