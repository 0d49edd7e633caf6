#include "views/CellText.h"

#include <QByteArrayView>

namespace views {

QString bytesText(std::string_view text)
{
    const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    return QString::fromLatin1(bytes);
}

QString cellText(const db::Cell& cell)
{
    return cell.isNull ? QString() : bytesText(cell.text);
}

} // namespace views
