/*
 * Turns the raw bytes of database cells into text for the result views, and quotes such text for
 * tab-separated clipboard lines.
 */
#include "views/CellText.h"

#include <QByteArrayView>
#include <algorithm>

namespace views {

QString bytesText(std::string_view text)
{
    // The explicit length carries NUL bytes through.
    const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    return QString::fromLatin1(bytes);
}

QString tabSeparatedField(const QString& text)
{
    const auto special = [](QChar c) {
        return c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
            || c == QLatin1Char('"');
    };
    if (std::none_of(text.begin(), text.end(), special))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer ones are added, which must stay single: a"b
    // becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString cellText(const db::Cell& cell)
{
    return cell.isNull ? QString() : bytesText(cell.text);
}

} // namespace views
