/*
 * Stands in for the real dialogs so that tests run without a user. Each question is first put on
 * the call list by record(), which also tells the observer; questions that need an answer then
 * take the oldest one from the queue of their kind through next(). Mistakes in the script surface
 * at both ends: a missing answer when the question is asked, a surplus one in the destructor.
 */
#include "support/ScriptedDialogs.h"

#include <QDialog>
#include <gtest/gtest.h>

namespace testsupport {

namespace {

// ADD_FAILURE marks the test as failed but does not stop it, so the caller still needs a usable
// value and gets the fallback.
template <class T, class Fallback>
T next(std::deque<T>& queue, const DialogCall& call, Fallback fallback)
{
    if (queue.empty()) {
        ADD_FAILURE() << "unexpected " << call.kind << " dialog: " << call.caption.toStdString() << " / "
                      << call.text.toStdString();
        return fallback;
    }
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}

} // namespace

ScriptedDialogs::~ScriptedDialogs()
{
    // Warnings, error reports, script errors and opened links take no answer and have no queue, so
    // a test that cares about them must look at the recorded calls.
    const auto left = confirms_.size() + logins_.size() + files_.size() + saveFiles_.size() + fonts_.size() + execs_.size();
    EXPECT_EQ(left, 0u) << "answers queued for dialogs that were never asked";
}

QStringList ScriptedDialogs::texts(const std::string& kind) const
{
    QStringList result;
    for (const auto& call : calls_)
        if (call.kind == kind)
            result << call.text;
    return result;
}

int ScriptedDialogs::count(const std::string& kind) const
{
    return static_cast<int>(texts(kind).size());
}

void ScriptedDialogs::record(DialogCall call)
{
    calls_.push_back(std::move(call));
    // The observer runs before the queue is read, so it can still queue the answer to this very
    // question. It must not clear the calls, since the answering methods read calls_.back() next.
    if (observer_)
        observer_(calls_.back());
}

platform::Answer ScriptedDialogs::confirm(QWidget*, const QString& caption, const QString& text)
{
    record({"confirm", caption, text});
    return next(confirms_, calls_.back(), platform::Answer::Cancel);
}

void ScriptedDialogs::warning(QWidget*, const QString& text)
{
    record({"warning", QStringLiteral("Warning"), text});
}

void ScriptedDialogs::errorReport(QWidget*, const QString& caption, const QString& text)
{
    record({"errorReport", caption, text});
}

void ScriptedDialogs::scriptError(QWidget*, const QString& text)
{
    record({"scriptError", QStringLiteral("Error"), text});
}

std::optional<platform::Login> ScriptedDialogs::login(QWidget*, const QString& database, const QString& user)
{
    record({"login", database, user});
    return next(logins_, calls_.back(), std::optional<platform::Login>{});
}

std::optional<QString> ScriptedDialogs::openFile(QWidget*, const platform::FileOpenRequest& request)
{
    // Set before record(), so an observer already sees this request in lastFileRequest().
    lastFileRequest_ = request;
    record({"openFile", QString(), request.lastFile});
    return next(files_, calls_.back(), std::optional<QString>{});
}

std::optional<QString> ScriptedDialogs::saveFile(QWidget*, const platform::FileRequest& request)
{
    lastFileRequest_ = request;
    record({"saveFile", QString(), request.lastFile});
    return next(saveFiles_, calls_.back(), std::optional<QString>{});
}

std::optional<QFont> ScriptedDialogs::chooseFont(QWidget*, const QFont& current)
{
    record({"chooseFont", QString(), current.family()});
    return next(fonts_, calls_.back(), std::optional<QFont>{});
}

int ScriptedDialogs::exec(QDialog& dialog)
{
    record({"exec", dialog.windowTitle(), dialog.objectName()});
    // The handler has left the queue before it runs, so a dialog it opens in turn takes the next
    // one. An empty handler, as the fallback is, counts as Rejected.
    auto handler = next(execs_, calls_.back(), std::function<int(QDialog&)>{});
    if (!handler)
        return QDialog::Rejected;
    return handler(dialog);
}

void ScriptedDialogs::openExternal(const QUrl& url)
{
    record({"openExternal", QString(), url.toString()});
}

} // namespace testsupport
