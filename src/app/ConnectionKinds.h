#pragma once

#include "db/Types.h"
#include "settings/ConnectionKind.h"

#include <array>

// What each server kind uses in the main window: the one table that SetKind, Connect, the
// configuration button, the caption, the settings and the command runs read.
namespace app {

/// Which connection pair of the main window serves the kind.
enum class AccessPath {
    Native, ///< SDDatabase1 and SDQuery1, switched to the kind's server type; the connection asks for the
            ///< login
    ConnectionString, ///< ADODatabase1 and ADODataSet1 on an ODBC connection string; the window asks for the
                      ///< login
};

/// What names the database to connect to.
enum class NamedBy {
    DataSourceList, ///< the item selected in cb_datasources (e_database hidden)
    ServerEdit, ///< the text of e_database (cb_datasources hidden)
};

/// What sb_config does; the button is hidden with None.
enum class ConfigAction { None, ManageOdbcDataSources, EditConnectionString };

/// Where a password can stand in the kind's server text. The caption masks it and the
/// settings leave it out; the connect of the run still uses it.
enum class SecretForm {
    None, ///< a data-source name or a server address: no password in it
    OdbcAttributes, ///< PWD= or Password= in an ODBC connection string
    Libpq, ///< password= in a libpq connection string, or user:password@ in a URI
};

struct KindAccess {
    AccessPath path;
    /// The server type of the kind's connection (for the native path, SDDatabase1's).
    db::ServerType serverType;
    NamedBy namedBy;
    ConfigAction config;
    SecretForm secrets;
};

inline constexpr std::array<KindAccess, settings::kConnectionKindCount> kKindAccess = { {
    { AccessPath::Native, db::ServerType::Odbc, NamedBy::DataSourceList, ConfigAction::ManageOdbcDataSources,
        SecretForm::None }, // ODBC
    { AccessPath::ConnectionString, db::ServerType::Ado, NamedBy::ServerEdit,
        ConfigAction::EditConnectionString, SecretForm::OdbcAttributes }, // ADO
    { AccessPath::Native, db::ServerType::SqlServer, NamedBy::ServerEdit, ConfigAction::None,
        SecretForm::OdbcAttributes }, // MS SQL: a server, or a whole connection string
    { AccessPath::Native, db::ServerType::Oracle, NamedBy::ServerEdit, ConfigAction::None,
        SecretForm::OdbcAttributes }, // Oracle
    { AccessPath::Native, db::ServerType::Interbase, NamedBy::ServerEdit, ConfigAction::None,
        SecretForm::None }, // Interbase
    { AccessPath::Native, db::ServerType::Db2, NamedBy::ServerEdit, ConfigAction::None,
        SecretForm::OdbcAttributes }, // DB2
    { AccessPath::Native, db::ServerType::MySql, NamedBy::ServerEdit, ConfigAction::None,
        SecretForm::None }, // MySQL 3
    { AccessPath::Native, db::ServerType::Sybase, NamedBy::ServerEdit, ConfigAction::None,
        SecretForm::OdbcAttributes }, // Sybase
    { AccessPath::Native, db::ServerType::PostgreSql, NamedBy::ServerEdit, ConfigAction::None,
        SecretForm::Libpq }, // PostgreSQL
    { AccessPath::Native, db::ServerType::Firebird, NamedBy::ServerEdit, ConfigAction::None,
        SecretForm::None }, // Firebird
} };

inline const KindAccess& kindAccess(settings::ConnectionKind kind)
{
    return kKindAccess.at(kind);
}

} // namespace app
