#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class QDialog;
class QWidget;

namespace platform {

/// What a database login dialog returns on OK. The password lives only as long as the
/// caller needs it for the connect; it is never stored, logged or shown.
struct Login {
    QString user;
    QString password;
};

/// A file-open or file-save question. lastFile is the name chosen the previous time (the
/// dialog object of a window lives as long as the window, so it opens on that name).
struct FileRequest {
    QStringList filters;        ///< "SQL (*.ddl *.sql *.txt)", ... ; the first is preselected
    QString defaultSuffix;      ///< appended when the typed name has none
    QString lastFile;
    bool mustExist = false;
    /// The list shows only each filter's label, for labels that spell their patterns their
    /// own way: "SQL (*.ddl,*.sql,*.txt) (*.ddl *.sql *.txt)" shows "SQL (*.ddl,*.sql,*.txt)"
    /// and matches the patterns in the last parentheses.
    bool labelsOnly = false;
};
using FileOpenRequest = FileRequest;

enum class Answer { Yes, No, Cancel };

/// Every modal question of the program goes through this one interface: the Qt
/// implementation (QtDialogs) shows real boxes, the scripted one in tests/support answers
/// from a queue, so no test ever waits on a dialog.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    /// A question box with a question icon and the buttons Yes, No and Cancel.
    virtual Answer confirm(QWidget* parent, const QString& caption, const QString& text) = 0;
    /// A box titled "Warning" with a warning icon and one OK button.
    virtual void warning(QWidget* parent, const QString& text) = 0;
    /// The application's error report: a stop icon, an OK button, caption and text as given
    /// (ErrorReport.h builds them).
    virtual void errorReport(QWidget* parent, const QString& caption, const QString& text) = 0;
    /// The script error box: caption "Error", the message and one button "Cancel".
    virtual void scriptError(QWidget* parent, const QString& text) = 0;
    /// The database login dialog; nothing on Cancel.
    virtual std::optional<Login> login(QWidget* parent, const QString& database, const QString& user) = 0;
    /// The file-open dialog; the chosen path, or nothing on Cancel.
    virtual std::optional<QString> openFile(QWidget* parent, const FileOpenRequest& request) = 0;
    /// The file-save dialog (mustExist plays no part); the chosen path, or nothing on Cancel.
    /// It never asks itself whether to replace an existing file: the caller asks through
    /// confirm().
    virtual std::optional<QString> saveFile(QWidget* parent, const FileRequest& request) = 0;
    /// The font dialog; the chosen font, or nothing on Cancel.
    virtual std::optional<QFont> chooseFont(QWidget* parent, const QFont& current) = 0;
    /// Runs one of the program's own modal windows (configuration, detail, viewer, About,
    /// the ODBC administrator, ...) and returns its result code (QDialog::Accepted/Rejected).
    virtual int exec(QDialog& dialog) = 0;
    /// Hands a link (mailto:, http:) to the desktop's default handler; not a question, but an
    /// effect outside the program that tests must see without it happening.
    virtual void openExternal(const QUrl& url) = 0;
};

} // namespace platform
