#pragma once

#include "platform/QtDialogs.h"
#include "support/ScriptedDialogs.h"

#include <set>
#include <string>

namespace testsupport {

/// The dialogs seam with some kinds of question shown by the real Qt dialogs and every other
/// one answered by the script, for a test that inspects one real box while the rest of the
/// program's questions stay scripted. Kinds as in DialogCall ("scriptError", "login", ...).
class RoutedDialogs final : public platform::Dialogs {
public:
    RoutedDialogs(ScriptedDialogs& script, std::set<std::string> realKinds)
        : script_(script)
        , real_(std::move(realKinds))
    {
    }

    platform::Answer confirm(QWidget* p, const QString& c, const QString& t) override
    {
        return of("confirm").confirm(p, c, t);
    }
    void warning(QWidget* p, const QString& t) override { of("warning").warning(p, t); }
    void errorReport(QWidget* p, const QString& c, const QString& t) override
    {
        of("errorReport").errorReport(p, c, t);
    }
    void scriptError(QWidget* p, const QString& t) override { of("scriptError").scriptError(p, t); }
    std::optional<platform::Login> login(QWidget* p, const QString& d, const QString& u) override
    {
        return of("login").login(p, d, u);
    }
    std::optional<QString> openFile(QWidget* p, const platform::FileOpenRequest& r) override
    {
        return of("openFile").openFile(p, r);
    }
    std::optional<QString> saveFile(QWidget* p, const platform::FileRequest& r) override
    {
        return of("saveFile").saveFile(p, r);
    }
    std::optional<QFont> chooseFont(QWidget* p, const QFont& f) override
    {
        return of("chooseFont").chooseFont(p, f);
    }
    int exec(QDialog& d) override { return of("exec").exec(d); }
    void openExternal(const QUrl& u) override { of("openExternal").openExternal(u); }

private:
    platform::Dialogs& of(const char* kind)
    {
        if (real_.count(kind))
            return qt_;
        return script_;
    }

    ScriptedDialogs& script_;
    std::set<std::string> real_;
    platform::QtDialogs qt_;
};

} // namespace testsupport
