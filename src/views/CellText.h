#pragma once

#include "db/Types.h"

#include <QString>
#include <string_view>

namespace views {

/// A value as the result views show it: NULL as empty text, otherwise the whole value. Bytes
/// are read as UTF-8; a value that is not valid UTF-8 (raw bytes, a text in another code page)
/// shows each byte as one Latin-1 character, so no byte is lost or merged into a replacement
/// mark. NUL characters are kept.
QString cellText(const db::Cell& cell);

/// Bytes as text by the same rule (UTF-8 when valid, else one Latin-1 character per byte).
QString bytesText(std::string_view bytes);

/// A value as one field of tab-separated lines, as spreadsheets read them from the clipboard:
/// as it is, or in double quotes (a quote inside doubled) when it holds a tab, a line break or
/// a quote.
QString tabSeparatedField(const QString& text);

} // namespace views
