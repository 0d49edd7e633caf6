#pragma once

#include "views/ScriptRules.h"

#include <string>
#include <vector>

class QsciScintillaBase;

namespace views {

/// The terminator a script run cuts the editor's text with at each place: the current kind's,
/// until a SET TERM statement changes it. The highlighter asks for it wherever a "$" could open
/// a dollar quote, since the script splitter sees none while the terminator begins with "$".
///
/// The text is cut by the script splitter itself, in parts, from the text's start only as far
/// as a question needs; the parts leave the places where a cut of the rest goes on behind, and
/// an edit drops those after it, so a key costs at most a part. A text that the splitter cannot
/// cut (an unclosed string or comment) keeps, after the fault, the terminator it had there.
class ScriptTerminators {
public:
    /// The current kind's script rules; what was cut is forgotten.
    void setRules(const ScriptRules& rules);
    const ScriptRules& rules() const { return rules_; }
    /// The text is about to change at pos: what was cut after it is forgotten.
    void textAboutToChange(long pos);
    /// The whole text was replaced.
    void reset();

    /// Whether a "$" at pos of the editor's text may open a dollar quote as far as the
    /// terminator goes: always with Use terminator off, else while the terminator there does not
    /// begin with "$".
    bool dollarQuotesAt(const QsciScintillaBase& editor, long pos);

private:
    struct Place {
        long pos; // a place where a cut goes on, or from which a new terminator counts
        std::string terminator; // the terminator from there on
    };

    /// Cuts on until the terminator at pos is known.
    void cutTo(const QsciScintillaBase& editor, long pos);

    ScriptRules rules_;
    std::vector<Place> resumes_; // where a cut goes on, sorted; the first at 0 once cutting began
    std::vector<Place> changes_; // where SET TERM set a terminator, sorted
    long known_ = 0; // the terminator is known for every place before this one
    bool stopped_ = false; // the splitter met a fault at known_: nothing after it is cut
};

} // namespace views
