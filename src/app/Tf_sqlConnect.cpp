// The server kinds and connecting: the kind switch, the connection components, Connect and
// Disconnect with their log lines, and the kind-specific configuration button.
#include "app/ConnectionKinds.h"
#include "app/RandomDatabaseName.h"
#include "app/RunWait.h"
#include "app/ServerTextSecrets.h"
#include "app/Tf_sql.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "odbc/ConnectionString.h"
#include "odbc/ConnectionStringDialog.h"
#include "odbc/OdbcAdministrator.h"
#include "odbc/OdbcApi.h"
#include "odbc/OdbcError.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/WaitCursor.h"
#include "settings/TGlobal.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

using settings::ConnectionKind;
using settings::GlobalSettings;

namespace {

// The lines Connect and Disconnect write into the results log.
const QString kLogConnect = QStringLiteral("Connect");
const QString kLogDisconnect = QStringLiteral("Disconnect");
const QString kLogServerVersion = QStringLiteral("Server %1.%2");
const QString kLogClientVersion = QStringLiteral("Client %1.%2");
const QString kLogServerTextWithheld = QStringLiteral(
    "The %1 server text will not be saved: its password cannot be left out of it without changing the rest.");

// What a successful native connect reports, read before the window switches state.
struct ServerVersions {
    std::string text;
    db::Version server;
    db::Version client;
};

} // namespace

void Tf_sql::buildConnections()
{
    SDDatabase1 = new db::Connection(this);
    SDDatabase1->setObjectName(QStringLiteral("SDDatabase1"));
    // The native connection asks for its login itself, offering the user name typed at its last
    // login of the run.
    SDDatabase1->setLoginPrompt([this](const std::string& databaseName,
                                    const std::string& lastUser) -> std::optional<db::Credentials> {
        auto login
            = dialogs_.login(this, QString::fromStdString(databaseName), QString::fromStdString(lastUser));
        if (!login)
            return std::nullopt;
        db::Credentials credentials { login->user.toStdString(), login->password.toStdString() };
        if (connectSecrets_)
            connectSecrets_->addPassword(credentials.password);
        return credentials;
    });
    SDQuery1 = new db::Dataset(*SDDatabase1, this);
    SDQuery1->setObjectName(QStringLiteral("SDQuery1"));

    ADODatabase1 = new db::Connection(this);
    ADODatabase1->setObjectName(QStringLiteral("ADODatabase1"));
    ADODatabase1->setServerType(app::kindAccess(1).serverType);
    ADODataSet1 = new db::Dataset(*ADODatabase1, this);
    ADODataSet1->setObjectName(QStringLiteral("ADODataSet1"));
}

db::Connection& Tf_sql::KindConnection() const
{
    return app::kindAccess(Kind).path == app::AccessPath::ConnectionString ? *ADODatabase1 : *SDDatabase1;
}

db::Dataset& Tf_sql::KindDataset() const
{
    return app::kindAccess(Kind).path == app::AccessPath::ConnectionString ? *ADODataSet1 : *SDQuery1;
}

QString Tf_sql::DatabaseText() const
{
    if (app::kindAccess(Kind).namedBy == app::NamedBy::DataSourceList)
        return cb_datasources->currentIndex() >= 0 ? cb_datasources->currentText() : QString();
    return e_database->text();
}

void Tf_sql::SetKind(ConnectionKind K)
{
    Kind = K;
    const app::KindAccess& access = app::kindAccess(K);
    // The connection-string kind has a connection of its own and leaves the native one as it was.
    if (access.path == app::AccessPath::Native)
        SDDatabase1->setServerType(access.serverType);
    sb_config->setVisible(access.config != app::ConfigAction::None);
    cb_datasources->setVisible(access.namedBy == app::NamedBy::DataSourceList);
    e_database->setVisible(access.namedBy == app::NamedBy::ServerEdit);
    applyScriptRules();
}

std::string Tf_sql::storedServerText(const std::string& typed)
{
    const app::StorableText kept = app::storableServerText(app::kindAccess(Kind).secrets, typed);
    if (typedServerTexts_[Kind] != typed) {
        typedServerTexts_[Kind] = typed;
        withheldNoted_[Kind] = false;
    }
    if (kept.withheld && !withheldNoted_[Kind]) {
        AddResultLine(kLogServerTextWithheld.arg(KindName()));
        withheldNoted_[Kind] = true;
    }
    return kept.text;
}

void Tf_sql::SwitchKind()
{
    auto& texts = GlobalSettings().ConnectionStrings;
    texts[Kind] = storedServerText(e_database->text().toStdString());

    SetKind(static_cast<ConnectionKind>(std::max(0, cb_typ->currentIndex())));

    // The text typed in this run comes back with its password as long as the settings still
    // hold what was kept of it.
    const auto& again = typedServerTexts_[Kind];
    const bool typedHere
        = again && app::storableServerText(app::kindAccess(Kind).secrets, *again).text == texts[Kind];
    e_database->setText(QString::fromStdString(typedHere ? *again : texts[Kind]));
}

void Tf_sql::cb_typChange()
{
    SwitchKind();
    setWindowTitle(CaptionText());
}

QString Tf_sql::RandomDatabaseName()
{
    return app::databaseNameFor(app::randomFraction());
}

bool Tf_sql::IsBlank(const QString& S)
{
    return std::all_of(S.begin(), S.end(),
        [](QChar c) { return c.unicode() <= 0x20 || c.category() == QChar::Other_Control; });
}

void Tf_sql::Connect()
{
    // The messages processed below may hold a second click or a close: they do not run inside.
    if (connectSecrets_)
        return;
    app::ConnectSecrets secrets;
    connectSecrets_ = &secrets;
    const struct Done {
        app::ConnectSecrets*& secrets;
        ~Done() { secrets = nullptr; }
    } done { connectSecrets_ };

    std::optional<QString> failure;
    {
        platform::WaitCursor wait;
        QCoreApplication::processEvents();
        // A connect that waits for the server can be stopped; it then fails as any.
        const app::RunWait::Scope busy(*runWait_);
        try {
            const app::KindAccess& access = app::kindAccess(Kind);
            const bool native = access.path == app::AccessPath::Native;
            // A message of the client may repeat a password of the server text.
            secrets.addServerText(access.secrets, DatabaseText().toStdString());
            if (access.namedBy == app::NamedBy::ServerEdit)
                storedServerText(e_database->text().toStdString());
            bool opened = true;
            if (native) {
                SDDatabase1->setRemoteDatabase(DatabaseText().toStdString());
                SDDatabase1->open();
            } else {
                opened = connectAdo();
            }
            if (opened) {
                ServerVersions versions;
                if (native) {
                    try {
                        versions = { SDDatabase1->serverVersionText(), SDDatabase1->serverVersion(),
                            SDDatabase1->clientVersion() };
                    } catch (const platform::Error&) {
                        // A connection that cannot say what it reached is not left open.
                        try {
                            SDDatabase1->close();
                        } catch (const platform::Error&) {
                        }
                        throw;
                    }
                }
                SetConnectedState(true);
                lostTold_ = false;
                AddResultLine(kLogConnect);
                AddResultLine(QString());
                if (native) {
                    if (!versions.text.empty())
                        AddResultLine(QString::fromStdString(versions.text));
                    AddResultLine(QString());
                    AddResultLine(kLogServerVersion.arg(versions.server.major).arg(versions.server.minor));
                    AddResultLine(kLogClientVersion.arg(versions.client.major).arg(versions.client.minor));
                }
            }
        } catch (const platform::Error& error) {
            failure = QString::fromStdString(secrets.masked(error.what()));
            AddResultLine(*failure);
        } catch (const std::exception& error) {
            failure = QString::fromStdString(secrets.masked(error.what()));
        }
    }
    QCoreApplication::processEvents();
    if (failure)
        platform::reportError(dialogs_, this, *failure);
}

bool Tf_sql::connectAdo()
{
    // The login offers the user name of the last confirmed ADO login of the run; the password
    // edit starts empty.
    const auto login = dialogs_.login(this, QString(), QString::fromStdString(ADODatabase1->userName()));
    if (!login)
        return false;
    connectSecrets_->addPassword(login->password.toStdString());
    ADODatabase1->setRemoteDatabase(adoConnectionString());
    ADODatabase1->setUserName(login->user.toStdString());
    ADODatabase1->setPassword(login->password.toStdString());
    ADODatabase1->open();
    return true;
}

std::string Tf_sql::adoConnectionString() const
{
    const std::string text = e_database->text().toStdString();
    if (adoDriver_.empty())
        return text;
    try {
        const odbc::Attributes attributes = odbc::parseConnectionString(text);
        for (const char* target : { "DRIVER", "DSN", "FILEDSN" })
            if (odbc::findAttribute(attributes, target))
                return text;
    } catch (const odbc::Error&) {
        return text; // the driver manager names the fault
    }
    const std::string driver = "DRIVER=" + odbc::bracedValue(adoDriver_, true);
    return text.empty() ? driver : driver + ";" + text;
}

void Tf_sql::Disconnect()
{
    // Open work is neither kept nor dropped without a word.
    if (!EndOpenTransaction())
        return;
    std::optional<QString> failure;
    {
        platform::WaitCursor wait;
        try {
            KindConnection().close();
            SetConnectedState(false);
            lostTold_ = false;
            AddResultLine(kLogDisconnect);
        } catch (const std::exception& error) {
            // The connection is still open: the window stays connected, and nothing is logged.
            failure = QString::fromStdString(error.what());
        }
    }
    QCoreApplication::processEvents();
    if (failure)
        platform::reportError(dialogs_, this, *failure);
}

void Tf_sql::ConnectionLost()
{
    if (lostTold_ || !IsConnected)
        return;
    lostTold_ = true;
    AddResultLine(QString::fromLatin1(db::Connection::kSessionLost));
    UpdateTransactionState();
}

void Tf_sql::sb_configClick()
{
    switch (app::kindAccess(Kind).config) {
    case app::ConfigAction::ManageOdbcDataSources:
        ManageOdbcDataSources();
        break;
    case app::ConfigAction::EditConnectionString:
        EditAdoConnectionString();
        break;
    case app::ConfigAction::None:
        break;
    }
}

void Tf_sql::ManageOdbcDataSources()
{
    const QString chosen = cb_datasources->currentIndex() >= 0 ? cb_datasources->currentText() : QString();
    odbc::manageDataSources(*OdbcEnv1, dialogs_, this);
    FillDataSources();
    int index = -1;
    if (!IsBlank(chosen)) {
        // The same name as a whole, letter case ignored; else the first one, if any.
        index = cb_datasources->findText(chosen, Qt::MatchFixedString);
        if (index < 0 && cb_datasources->count() > 0)
            index = 0;
    }
    cb_datasources->setCurrentIndex(index);
}

void Tf_sql::EditAdoConnectionString()
{
    ADODatabase1->setRemoteDatabase(e_database->text().toStdString());
    odbc::ConnectionStringDialog dialog(dialogs_, odbc::binding(), ADODatabase1->remoteDatabase(), this);
    if (dialogs_.exec(dialog) != QDialog::Accepted)
        return;
    ADODatabase1->setRemoteDatabase(dialog.connectionString());
    adoDriver_ = dialog.driver();
    e_database->setText(QString::fromStdString(ADODatabase1->remoteDatabase()));
}
