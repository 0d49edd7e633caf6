#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace help {

/// The code page a help file's language (its LCID) implies for pages that declare none, as a
/// name QStringDecoder knows ("windows-1250"); "windows-1252" for languages without one.
QByteArray CodePageForLcid(std::uint32_t lcid);

/// The charset a page declares in a <meta> element near its start; empty when it declares none.
QByteArray DeclaredCharset(const QByteArray& page);

/// A page (or a contents or index file) as text: by its byte-order mark, else by the charset it
/// declares, else by the code page of the help file's language.
QString DecodeHtml(const QByteArray& page, std::uint32_t lcid);

/// Plain text of the help file (its title), in the code page of its language.
QString DecodeText(const QByteArray& text, std::uint32_t lcid);

} // namespace help
