#pragma once

#include <QString>
#include <string>

class QWidget;

namespace platform {

class Dialogs;

/// The application title: the caption of the error report and the window caption's first word.
inline const QString kApplicationTitle = QStringLiteral("Quarvel");

/// The message as the error report shows it: trailing line breaks and blanks removed, and a
/// full stop added when it does not end in one.
QString errorReportText(const QString& message);

/// The application's error report: a stop box titled "Quarvel" with the message.
void reportError(Dialogs& dialogs, QWidget* parent, const QString& message);
void reportError(Dialogs& dialogs, QWidget* parent, const std::string& message);

} // namespace platform
