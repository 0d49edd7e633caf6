#pragma once

#include "platform/Dialogs.h"

#include <QObject>
#include <QString>
#include <string_view>

namespace views {

class SqlEditor;

/// The question of "Load SQL file" and of the save commands: "SQL (*.ddl,*.sql,*.txt)" and
/// "All files (*.*)", the suffix "sql", opening on lastFile.
platform::FileRequest sqlFileRequest(const QString& lastFile);

/// The file the editor's text belongs to: the one loaded or saved last, and whether the text
/// changed since. The editor's bytes are written as they are, the line ends included (a
/// loaded text keeps its file's, a new one has LF), through a temporary file in the target's
/// folder that is renamed over the target once it is complete, so a save that fails leaves
/// the file as it was. A text that holds only the start of its file (the load stopped at a NUL
/// byte or a read error) is never written over that file without a question: Save asks for a
/// file as Save as does.
class SqlFile final : public QObject {
    Q_OBJECT
public:
    SqlFile(SqlEditor& editor, platform::Dialogs& dialogs, QWidget* window);

    /// The text's file; empty for a text never loaded nor saved.
    const QString& path() const { return path_; }
    /// The text changed since it was loaded or saved.
    bool isModified() const { return modified_; }

    /// "Save SQL file": into the text's file, or as saveAs() when it has none or holds only
    /// part of it. False when
    /// nothing was written (cancelled, or failed: the error report has said why).
    bool save();
    /// "Save SQL file as...": the file dialog on the text's file; a file other than the text's
    /// that exists already is replaced only after a Yes ("No" asks for another name).
    bool saveAs();
    /// Before the window closes: with unsaved changes to a text that has a file, asks "Save
    /// changes to NAME?"; Yes saves. False when the window must stay open (Cancel, or the save
    /// did not happen).
    bool closeQuery();

    /// The text holds only the start of its file.
    bool isPartial() const { return partial_; }

    /// Writes bytes to path through a temporary file renamed over it; throws platform::Error
    /// "Cannot save file <path>: <why>" and leaves an existing file untouched on failure.
    static void writeFile(const QString& path, std::string_view bytes);

private:
    bool saveTo(const QString& path);

    SqlEditor& editor_;
    platform::Dialogs& dialogs_;
    QWidget* window_;
    QString path_;
    bool modified_ = false;
    bool partial_ = false;
};

} // namespace views
