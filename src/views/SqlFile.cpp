/*
 * Ties the editor's text to a file on disk: which file it is, whether the text changed since, and
 * whether it holds only the file's start. The editor's signals keep this state while text is
 * loaded or edited. save() and saveAs() settle on a target and pass it to saveTo(), which takes
 * the bytes from the control, has writeFile() put them on disk and updates the state only after
 * that succeeded. A platform::Error from the write ends in saveTo() as an error report and a false
 * result.
 */
#include "views/SqlFile.h"

#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "views/SqlEditor.h"

#include <QFileInfo>
#include <QSaveFile>

namespace views {

platform::FileRequest sqlFileRequest(const QString& lastFile)
{
    platform::FileRequest request;
    request.filters = { QStringLiteral("SQL (*.ddl,*.sql,*.txt) (*.ddl *.sql *.txt)"),
        QStringLiteral("All files (*.*) (*)") };
    request.labelsOnly = true;
    request.defaultSuffix = QStringLiteral("sql");
    request.lastFile = lastFile;
    // The save commands use this request too, and there a name that does not exist yet is a valid
    // answer.
    request.mustExist = false;
    return request;
}

SqlFile::SqlFile(SqlEditor& editor, platform::Dialogs& dialogs, QWidget* window)
    : QObject(&editor)
    , editor_(editor)
    , dialogs_(dialogs)
    , window_(window)
{
    // A load ends with changed(), then fileLoaded(): the loaded text starts unmodified. A load
    // that stops short says so before fileLoaded() when it stops in the part read at once, and
    // later when it stops in the rest: the first shows in the text's length.
    connect(&editor_, &SqlEditor::changed, this, [this] { modified_ = true; });
    connect(&editor_, &SqlEditor::fileLoaded, this, [this](const QString& path) {
        path_ = path;
        modified_ = false;
        // While the rest is still coming in, the length proves nothing, so only a finished load is
        // measured. A 5000-byte file cut at offset 1200 gives 1200 < 5000, hence partial.
        partial_ = !editor_.isLoading()
            && editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH) < QFileInfo(path).size();
    });
    connect(&editor_, &SqlEditor::loadCut, this, [this] { partial_ = true; });
}

bool SqlFile::save()
{
    return path_.isEmpty() || partial_ ? saveAs() : saveTo(path_);
}

bool SqlFile::saveAs()
{
    // The file a partial text came from is another file: replacing it asks first.
    const QString own = path_.isEmpty() || partial_ ? QString() : QFileInfo(path_).absoluteFilePath();
    // Each No comes back here for another name; a cancelled file dialog or question leaves with
    // false and the state untouched.
    for (;;) {
        const std::optional<QString> path = dialogs_.saveFile(window_, sqlFileRequest(path_));
        if (!path)
            return false;
        const QFileInfo target(*path);
        if (!target.exists() || target.absoluteFilePath() == own)
            return saveTo(*path);
        const platform::Answer answer = dialogs_.confirm(window_, QStringLiteral("Confirm"),
            QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(target.fileName()));
        if (answer == platform::Answer::Yes)
            return saveTo(*path);
        if (answer == platform::Answer::Cancel)
            return false;
    }
}

bool SqlFile::closeQuery()
{
    if (path_.isEmpty() || !modified_)
        return true;
    const platform::Answer answer = dialogs_.confirm(window_, QStringLiteral("Confirm"),
        QStringLiteral("Save changes to %1?").arg(QFileInfo(path_).fileName()));
    if (answer == platform::Answer::No)
        return true;
    // Yes alone is not enough: a cancelled or failed save() also keeps the window open.
    return answer == platform::Answer::Yes && save();
}

bool SqlFile::saveTo(const QString& path)
{
    // Has to come before the length and the pointer are taken: text appended later would make both
    // stale.
    editor_.finishLoading();
    const long length = editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto* bytes
        = reinterpret_cast<const char*>(editor_.SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    try {
        writeFile(path, { bytes, static_cast<std::size_t>(length) });
    } catch (const platform::Error& error) {
        platform::reportError(dialogs_, window_, std::string(error.what()));
        return false;
    }
    path_ = path;
    modified_ = false;
    partial_ = false;
    return true;
}

void SqlFile::writeFile(const QString& path, std::string_view bytes)
{
    QSaveFile file(path);
    const auto fail = [&path](const QString& why) {
        throw platform::Error(QStringLiteral("Cannot save file %1: %2").arg(path, why).toStdString());
    };
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    for (std::size_t done = 0; done < bytes.size();) {
        const qint64 wrote = file.write(bytes.data() + done, static_cast<qint64>(bytes.size() - done));
        // Zero counts as a failure as well, since done would not advance and the loop would never
        // end.
        if (wrote <= 0)
            fail(file.errorString());
        done += static_cast<std::size_t>(wrote);
    }
    // Until this call the target is untouched; a throw further up destroys the QSaveFile
    // uncommitted, which drops its temporary file.
    if (!file.commit())
        fail(file.errorString());
}

} // namespace views
