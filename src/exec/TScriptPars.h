#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "exec/ParseError.h"
#include "exec/StatementList.h"

namespace exec {

/// Cuts a script into the statements that are sent to the server one at a time.
///
/// A statement ends at the terminator (compared byte for byte). Quoted strings ('...' and
/// "...", never across a line), dollar-quoted strings ($$...$$ or $tag$...$tag$, over any
/// number of lines), line comments ("--", "//") and block comments ("/*" to the next "*/")
/// hide terminators, quotes and comment marks. A "$" opens a dollar quote only where no letter,
/// digit, "_", "$" or byte above 127 stands right before it (so "a$b", "V$SESSION" and "$1" are
/// plain text), and not while the terminator begins with "$". With SpacesRequired the terminator counts
/// only between blanks; with RemoveComments every comment is blanked in ScriptText as it is
/// scanned. A "SET TERM x" statement changes the terminator and is consumed; the new terminator
/// stays in Terminator after Parse.
///
/// Calling order: set Terminator, SpacesRequired, ScriptText and RemoveComments; call Parse;
/// read Count and GetStatement. Parse throws ParseError ("Unclosed string", also for a dollar
/// quote, "Unclosed comments", "Terminator is empty", the first two with the place where the
/// string or comment begins); the statements completed before the error are kept.
///
/// The statements are not copied out of the text while parsing: they are places in the object's
/// own ScriptText, which is why that text is set through SetScriptText. They stay valid when
/// the text is set again, until the next Parse.
///
/// A large text can be cut a part at a time: with TextGoesOn, Parse cuts only what the part
/// decides, and a parse of the text from ResumeAt() on, with the Terminator then, goes on
/// exactly where the whole text's parse would.
class TScriptPars {
public:
    std::string Terminator = ";";
    bool SpacesRequired = false;
    bool RemoveComments = false;
    /// ScriptText is only the beginning of a longer text. Parse keeps the statements whose
    /// terminator it saw with the byte after it, stops without an error where a string, dollar
    /// quote or comment runs past the end, and leaves the rest after the last of those
    /// statements (no last statement without a terminator). Off after construction.
    bool TextGoesOn = false;

    /// The text to split: the object's own copy, blanked by Parse where comments were when
    /// RemoveComments is on. The caller's text is never changed.
    const std::string& ScriptText() const { return text_; }
    void SetScriptText(std::string text);
    /// Hands the text over (after a run, so that no second copy of it is kept) and forgets the
    /// statements that lay in it; ScriptText is empty afterwards.
    std::string TakeScriptText();

    void Parse();
    std::size_t Count() const { return Statements.size(); }
    /// A copy of statement `index` (0-based, below Count()); throws std::out_of_range beyond.
    std::string GetStatement(std::size_t index) const;
    /// Where statement `index` lies in ScriptText(): its first byte (0-based) and its length.
    /// Throws std::out_of_range beyond Count().
    StatementList::Span StatementSpan(std::size_t index) const;
    /// After Parse: the 0-based index in ScriptText where the rest that Parse left begins (with
    /// TextGoesOn), or the text's length.
    std::size_t ResumeAt() const { return resumeAt_; }

    /// A terminator that a SET TERM statement of the last Parse set: the 0-based index in
    /// ScriptText from which it counts (where the next statement begins) and the terminator.
    struct TerminatorChange {
        std::size_t at;
        std::string terminator;
    };
    /// The terminator changes of the last Parse, in text order (also those before an error).
    const std::vector<TerminatorChange>& TerminatorChanges() const { return changes_; }

    /// A statement without the comments before it, trimmed: what Parse makes of the text from
    /// one terminator to the next.
    static std::string_view StripLeadingComments(std::string_view statement);

private:
    void NextChar();
    /// The character at Position + k, or 0 outside the text.
    char PeekChar(std::size_t k) const { return CharAt(Position + k); }
    /// The character at 1-based index i, or 0 outside the text.
    char CharAt(std::size_t i) const { return i >= 1 && i <= text_.size() ? text_[i - 1] : '\0'; }
    /// NextChar k times.
    void Advance(std::size_t k);
    /// Makes the byte at 0-based `index` current (the end when index is the length): NextChar
    /// repeated over bytes that need no look.
    void MoveTo(std::size_t index);

    void SkipString();
    void SkipDollarQuote();
    void SkipLineComment();
    void SkipBlockComment();
    bool TerminatorMatches() const;
    void AddStatement(std::string_view statement);

    std::string text_;
    // The text the statements lie in once ScriptText was set again after Parse.
    std::string parsedText_;
    bool statementsInParsedText_ = false;
    StatementList Statements;
    std::size_t Position = 0; // 1-based index of Current; 0 before the first read
    char Current = '\0'; // the character at Position; 0 past the end
    std::size_t StatementStart = 1;
    // The 0-based index right after the last dollar quote's closing "$".
    std::size_t afterDollar_ = std::string::npos;
    std::size_t resumeAt_ = 0;
    std::vector<TerminatorChange> changes_;
};

} // namespace exec
