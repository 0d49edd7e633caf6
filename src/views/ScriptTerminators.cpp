#include "views/ScriptTerminators.h"

#include "exec/TScriptPars.h"

#include <Qsci/qsciscintillabase.h>
#include <algorithm>

namespace views {

namespace {

using Sci = QsciScintillaBase;

// The text is cut in parts of this size at most (more only for one statement that is longer).
constexpr long kPart = 1024 * 1024;

} // namespace

void ScriptTerminators::setRules(const ScriptRules& rules)
{
    rules_ = rules;
    reset();
}

void ScriptTerminators::reset()
{
    resumes_.clear();
    changes_.clear();
    known_ = 0;
    stopped_ = false;
}

void ScriptTerminators::textAboutToChange(long pos)
{
    // A place depends on the text before it and, where Spaces required looks at the blank after
    // a terminator, on the byte at it.
    const auto from = [pos](std::vector<Place>& places) {
        return std::lower_bound(
            places.begin(), places.end(), pos, [](const Place& p, long at) { return p.pos < at; });
    };
    resumes_.erase(from(resumes_), resumes_.end());
    changes_.erase(from(changes_), changes_.end());
    known_ = resumes_.empty() ? 0 : resumes_.back().pos;
    stopped_ = false;
}

bool ScriptTerminators::dollarQuotesAt(const QsciScintillaBase& editor, long pos)
{
    if (!rules_.useTerminator || rules_.terminator.empty())
        return true;
    cutTo(editor, pos);
    const auto after = std::upper_bound(
        changes_.begin(), changes_.end(), pos, [](long at, const Place& p) { return at < p.pos; });
    const std::string& terminator
        = after == changes_.begin() ? rules_.terminator : std::prev(after)->terminator;
    return terminator.empty() || terminator[0] != '$';
}

void ScriptTerminators::cutTo(const QsciScintillaBase& editor, long pos)
{
    const long length = editor.SendScintilla(Sci::SCI_GETLENGTH);
    if (resumes_.empty())
        resumes_.push_back({ 0, rules_.terminator });
    long part = kPart;
    while (!stopped_ && known_ <= pos && known_ < length) {
        const Place from = resumes_.back();
        const long to = std::min(length, from.pos + part);
        exec::TScriptPars pars;
        pars.Terminator = from.terminator;
        pars.SpacesRequired = rules_.spacesRequired;
        pars.RemoveComments = rules_.removeComments;
        pars.TextGoesOn = to < length;
        // Copied without moving the control's gap: a scan may hold a pointer into the text.
        std::string text(static_cast<std::size_t>(to - from.pos) + 1, '\0');
        editor.SendScintilla(Sci::SCI_GETTEXTRANGE, from.pos, to, text.data());
        text.resize(static_cast<std::size_t>(to - from.pos));
        pars.SetScriptText(std::move(text));
        try {
            pars.Parse();
        } catch (const exec::ParseError&) {
            stopped_ = true; // such a script runs nothing; the terminator stays as it was
        }
        for (const exec::TScriptPars::TerminatorChange& change : pars.TerminatorChanges())
            changes_.push_back({ from.pos + static_cast<long>(change.at), change.terminator });
        if (stopped_ || !pars.TextGoesOn) {
            known_ = length; // after a fault nothing changes the terminator any more
            return;
        }
        if (pars.ResumeAt() == 0) {
            part *= 2; // one statement longer than the part
            continue;
        }
        part = kPart;
        known_ = from.pos + static_cast<long>(pars.ResumeAt());
        resumes_.push_back({ known_, pars.Terminator });
    }
}

} // namespace views
