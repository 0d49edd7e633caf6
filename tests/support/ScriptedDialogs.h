#pragma once

#include "platform/Dialogs.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

/// One question the program asked, in the order asked.
/// kind: "confirm", "warning", "errorReport", "scriptError", "login", "openFile", "saveFile",
/// "chooseFont", "exec", "openExternal".
/// caption and text: the box's caption and text; for "login" the database name and the
/// offered user name; for "exec" the dialog's window title and object name; for
/// "openExternal" the URL in text.
struct DialogCall {
    std::string kind;
    QString caption;
    QString text;
};

/// The dialogs seam for tests: every question is recorded, and questions that need an
/// answer take the next one queued for their kind. A question with no queued answer fails
/// the test and is answered with Cancel, so a test never blocks. Answers left unused at the
/// end fail the test as well.
class ScriptedDialogs final : public platform::Dialogs {
public:
    ~ScriptedDialogs() override;

    void answerConfirm(platform::Answer answer) { confirms_.push_back(answer); }
    void answerLogin(std::optional<platform::Login> login) { logins_.push_back(std::move(login)); }
    void answerOpenFile(std::optional<QString> path) { files_.push_back(std::move(path)); }
    void answerSaveFile(std::optional<QString> path) { saveFiles_.push_back(std::move(path)); }
    void answerFont(std::optional<QFont> font) { fonts_.push_back(std::move(font)); }
    /// The next exec() runs the handler on the live dialog instead of a modal loop; the handler
    /// may change controls, click buttons and returns the result code (QDialog::Accepted ...).
    void onExec(std::function<int(QDialog&)> handler) { execs_.push_back(std::move(handler)); }
    /// Runs at every question as it is asked, before it is answered (to look at the screen
    /// cursor or the window at that moment).
    void onEveryCall(std::function<void(const DialogCall&)> observer) { observer_ = std::move(observer); }

    const std::vector<DialogCall>& calls() const { return calls_; }
    /// The texts of all calls of one kind, in order ("errorReport" gives every error message).
    QStringList texts(const std::string& kind) const;
    int count(const std::string& kind) const;
    void clearCalls() { calls_.clear(); }

    platform::Answer confirm(QWidget* parent, const QString& caption, const QString& text) override;
    void warning(QWidget* parent, const QString& text) override;
    void errorReport(QWidget* parent, const QString& caption, const QString& text) override;
    void scriptError(QWidget* parent, const QString& text) override;
    std::optional<platform::Login> login(QWidget* parent, const QString& database, const QString& user) override;
    std::optional<QString> openFile(QWidget* parent, const platform::FileOpenRequest& request) override;
    std::optional<QString> saveFile(QWidget* parent, const platform::FileRequest& request) override;
    std::optional<QFont> chooseFont(QWidget* parent, const QFont& current) override;
    int exec(QDialog& dialog) override;
    void openExternal(const QUrl& url) override;

    /// The last file-open or file-save request seen (filters, suffix, last file).
    const platform::FileRequest& lastFileRequest() const { return lastFileRequest_; }

private:
    std::vector<DialogCall> calls_;
    std::deque<platform::Answer> confirms_;
    std::deque<std::optional<platform::Login>> logins_;
    std::deque<std::optional<QString>> files_;
    std::deque<std::optional<QString>> saveFiles_;
    std::deque<std::optional<QFont>> fonts_;
    std::deque<std::function<int(QDialog&)>> execs_;
    platform::FileRequest lastFileRequest_;
    std::function<void(const DialogCall&)> observer_;

    void record(DialogCall call);
};

} // namespace testsupport
