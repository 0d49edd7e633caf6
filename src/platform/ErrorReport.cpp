#include "platform/ErrorReport.h"

#include "platform/Dialogs.h"

namespace platform {

QString errorReportText(const QString& message)
{
    // Server messages often end in a line break; the full stop belongs after the text.
    QString text = message;
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

void reportError(Dialogs& dialogs, QWidget* parent, const QString& message)
{
    dialogs.errorReport(parent, kApplicationTitle, errorReportText(message));
}

void reportError(Dialogs& dialogs, QWidget* parent, const std::string& message)
{
    reportError(dialogs, parent, QString::fromStdString(message));
}

} // namespace platform
