#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Error.h"

namespace db {

/// A failure reported by a client library or a server, with its complete message (a server's
/// detail and hint lines, every ODBC diagnostic record), or by the connection itself
/// ("Name of remote database missing").
class Error : public platform::Error {
public:
    using platform::Error::Error;
};

/// The failure of a session that is gone: the server ended it (killed, shut down) or the link
/// to the server broke. Nothing more runs on it, and the server has undone what it had not
/// committed. Each backend throws it where its client tells such an end from other failures.
class SessionLost : public Error {
public:
    using Error::Error;
};

/// The failure of a call that the user stopped (the Stop), with the server's message where the
/// server gave one.
class Stopped : public Error {
public:
    using Error::Error;
};

/// The server types a connection can speak. Ado is the connection-string path (ODBC
/// SQLDriverConnect with the string, user and password).
enum class ServerType { Odbc, Ado, SqlServer, Oracle, Interbase, Db2, MySql, Sybase, PostgreSql, Firebird };

/// How a column's values are classed, for alignment and display only; every value arrives as text.
enum class FieldClass { Text, Integer, Decimal, Float, Boolean, Date, Time, DateTime, Binary, Other };

struct Field {
    std::string name;
    FieldClass type = FieldClass::Text;
};

/// One value of a fetched row: NULL, or its text (the whole value, binary data as its bytes).
/// The view stays valid while the dataset keeps the row (until it is closed or refreshed).
struct Cell {
    bool isNull = true;
    std::string_view text;
};

struct Version {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    friend bool operator==(const Version&, const Version&) = default;
};

struct Credentials {
    std::string user;
    std::string password;
};

/// The login step of a connection that asks for it itself: given the connection's name and
/// the last user name it holds, returns what the user typed, or nothing when cancelled.
using LoginPrompt = std::function<std::optional<Credentials>(const std::string& databaseName,
                                                             const std::string& lastUser)>;

/// How a statement text may be sent ahead of the answers to the statements before it.
enum class AheadKind {
    None, ///< only alone, once everything sent before it has answered
    Ordinary, ///< one command that neither opens nor ends a transaction block
    Begins, ///< one command that opens a transaction block (BEGIN)
};

/// A call of a run that is sent ahead and answered when the run makes it.
enum class AheadCall { StartTransaction, Execute, Commit, Rollback };

} // namespace db
