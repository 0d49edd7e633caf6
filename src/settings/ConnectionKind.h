#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <string_view>

namespace settings {

/// The server kind, 0 to 9. Wherever a window keeps a current kind it holds it in this
/// unsigned 8-bit type; it is also the item index of both server-kind combos.
using ConnectionKind = std::uint8_t;

inline constexpr int kConnectionKindCount = 10;

/// The kind names in kind order. They fill both server-kind combos, name the settings groups
/// and appear in the window caption, so their spelling (blanks included) is part of the
/// stored format.
inline constexpr std::array<std::string_view, kConnectionKindCount> ConnectionKindNames = { "ODBC", "ADO",
    "MS SQL", "Oracle", "Interbase", "DB2", "MySQL 3", "Sybase", "PostgreSQL", "Firebird" };

/// ConnectionKindNames[kind] for a widget.
inline QString connectionKindName(ConnectionKind kind)
{
    const auto name = ConnectionKindNames.at(kind);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

/// The ten names as combo items, in kind order.
inline QStringList connectionKindNameList()
{
    QStringList names;
    for (int kind = 0; kind < kConnectionKindCount; ++kind)
        names << connectionKindName(static_cast<ConnectionKind>(kind));
    return names;
}

} // namespace settings
