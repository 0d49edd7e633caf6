#pragma once

// A deliberately plain splitter: one character at a time through NextChar and PeekChar, every
// statement its own string, leading comments cut off with erase. It follows the splitting rules
// step by step and is the oracle that the fast TScriptPars is compared with, in the tests and
// in the fuzzer. Not for use on large texts.

#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "exec/TScriptPars.h"

namespace reference {

struct Outcome {
    std::vector<std::string> statements;
    std::string error; // empty when Parse succeeded
    std::size_t errorAt = exec::ParseError::npos; // where the unclosed string or comment begins
    std::string terminator;
    std::string scriptText;
};

class Splitter {
public:
    Splitter(std::string script, std::string terminator, bool spacesRequired, bool removeComments)
        : text_(std::move(script))
        , terminator_(std::move(terminator))
        , spaces_(spacesRequired)
        , remove_(removeComments)
    {
    }

    Outcome run()
    {
        Outcome outcome;
        try {
            parse();
        } catch (const Failure& failure) {
            outcome.error = failure.message;
            outcome.errorAt = failure.at;
        }
        outcome.statements = statements_;
        outcome.terminator = terminator_;
        outcome.scriptText = text_;
        return outcome;
    }

private:
    struct Failure {
        std::string message;
        std::size_t at = exec::ParseError::npos;
    };

    static bool blank(char c) { return c == 0 || c == 9 || c == 10 || c == 13 || c == 32; }
    static bool letter(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'
            || static_cast<unsigned char>(c) >= 128;
    }
    static bool digit(char c) { return c >= '0' && c <= '9'; }
    static bool trimmed(char c) { return static_cast<unsigned char>(c) <= 32; }

    static std::string trim(std::string s)
    {
        while (!s.empty() && trimmed(s.back()))
            s.pop_back();
        std::size_t begin = 0;
        while (begin < s.size() && trimmed(s[begin]))
            ++begin;
        return s.substr(begin);
    }

    static std::string stripLeadingComments(std::string s)
    {
        s = trim(s);
        for (;;) {
            s = trim(s);
            if (s.rfind("/*", 0) == 0 && s.find("*/", 2) != std::string::npos) {
                s.erase(0, s.find("*/", 2) + 2);
            } else if ((s.rfind("--", 0) == 0 || s.rfind("//", 0) == 0)
                && s.find_first_of("\r\n") != std::string::npos) {
                s.erase(0, s.find_first_of("\r\n") + 1);
            } else {
                return trim(s);
            }
        }
    }

    std::size_t length() const { return text_.size(); }
    char at(std::size_t i) const { return i >= 1 && i <= length() ? text_[i - 1] : '\0'; }
    char peek(std::size_t k) const { return at(pos_ + k); }

    void next()
    {
        if (pos_ <= length()) {
            ++pos_;
            cur_ = at(pos_);
        } else {
            cur_ = '\0';
        }
    }

    // A "$" that may open a dollar quote: dollar quotes are on, and no letter, digit, "_" or "$"
    // stands right before it nor "SET TERM" and one byte, unless that is the closing "$" of a
    // dollar quote or the "$" begins the statement.
    bool dollarMayOpen() const
    {
        if (terminator_[0] == '$' || cur_ != '$')
            return false;
        if (pos_ == start_ || pos_ == afterDollar_)
            return true;
        const auto word = [](char c) { return letter(c) || digit(c) || c == '$'; };
        if (word(at(pos_ - 1)))
            return false;
        // Right after "SET TERM" and one byte of the statement, "$" is the new terminator.
        if (pos_ < start_ + 9)
            return true;
        std::string keyword = text_.substr(pos_ - 10, 8);
        for (char& c : keyword) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
        return keyword != "SET TERM" || (pos_ > start_ + 9 && word(at(pos_ - 10)));
    }

    // The delimiter "$tag$" or "$$" that begins at the current "$", or "".
    std::string dollarDelimiter() const
    {
        std::string delimiter = "$";
        std::size_t k = 1;
        if (letter(peek(1))) {
            while (letter(peek(k)) || digit(peek(k))) {
                delimiter += peek(k);
                ++k;
            }
        }
        return peek(k) == '$' ? delimiter + '$' : std::string();
    }

    bool atText(const std::string& s) const
    {
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (pos_ + i > length() || at(pos_ + i) != s[i])
                return false;
        }
        return true;
    }

    void parse()
    {
        statements_.clear();
        if (terminator_.empty())
            throw Failure { "Terminator is empty" };
        if (text_.empty())
            return;
        pos_ = 0;
        start_ = 1;
        next();
        while (pos_ <= length()) {
            if (cur_ == '"' || cur_ == '\'') {
                const char quote = cur_;
                const std::size_t first = pos_;
                next();
                while (cur_ != quote) {
                    if (cur_ == '\0' || cur_ == '\n' || cur_ == '\r')
                        throw Failure { "Unclosed string", first - 1 };
                    next();
                }
            } else if ((cur_ == '-' && peek(1) == '-') || (cur_ == '/' && peek(1) == '/')) {
                next();
                next();
                const std::size_t first = pos_ - 2;
                while (cur_ != '\0' && cur_ != '\n' && cur_ != '\r')
                    next();
                if (remove_) {
                    for (std::size_t i = first; i < pos_; ++i)
                        text_[i - 1] = ' ';
                }
            } else if (cur_ == '/' && peek(1) == '*') {
                next();
                next();
                const std::size_t first = pos_ - 2;
                while (!(cur_ == '*' && peek(1) == '/')) {
                    if (cur_ == '\0')
                        throw Failure { "Unclosed comments", first - 1 };
                    next();
                }
                if (remove_) {
                    for (std::size_t i = first; i <= pos_ + 1; ++i)
                        text_[i - 1] = ' ';
                }
                next();
                cur_ = ' ';
            } else if (dollarMayOpen() && !dollarDelimiter().empty()) {
                const std::string delimiter = dollarDelimiter();
                const std::size_t first = pos_;
                for (std::size_t i = 0; i < delimiter.size(); ++i)
                    next();
                while (!atText(delimiter)) {
                    if (pos_ > length())
                        throw Failure { "Unclosed string", first - 1 };
                    next();
                }
                for (std::size_t i = 1; i < delimiter.size(); ++i)
                    next();
                afterDollar_ = pos_ + 1;
            }

            const std::size_t n = terminator_.size();
            bool match = cur_ == terminator_[0];
            for (std::size_t i = 2; match && i <= n; ++i)
                match = peek(i - 1) == terminator_[i - 1];
            if (match && spaces_)
                match = blank(at(pos_ - 1)) && blank(at(pos_ + n));
            if (match) {
                std::string statement = stripLeadingComments(text_.substr(start_ - 1, pos_ - start_));
                std::string upper = statement.substr(0, 8);
                for (char& c : upper) {
                    if (c >= 'a' && c <= 'z')
                        c = static_cast<char>(c - 'a' + 'A');
                }
                if (upper == "SET TERM" && statement.size() > 9) {
                    start_ = pos_ + n;
                    for (std::size_t i = 1; i < n; ++i)
                        next();
                    terminator_ = statement.substr(9);
                } else {
                    statements_.push_back(statement);
                    start_ = pos_ + n;
                    for (std::size_t i = 1; i < n; ++i)
                        next();
                    if (spaces_)
                        next();
                }
            }
            next();
        }
        if (start_ <= length()) {
            std::string rest = trim(text_.substr(start_ - 1));
            if (!rest.empty())
                statements_.push_back(rest);
        }
    }

    std::string text_;
    std::string terminator_;
    bool spaces_;
    bool remove_;
    std::vector<std::string> statements_;
    std::size_t pos_ = 0;
    char cur_ = '\0';
    std::size_t start_ = 1;
    std::size_t afterDollar_ = 0; // the 1-based index right after the last dollar quote
};

/// What TScriptPars makes of the same input, in the same form.
inline Outcome outcomeOfTScriptPars(
    const std::string& script, const std::string& terminator, bool spacesRequired, bool removeComments)
{
    exec::TScriptPars pars;
    pars.Terminator = terminator;
    pars.SpacesRequired = spacesRequired;
    pars.SetScriptText(script);
    pars.RemoveComments = removeComments;
    Outcome outcome;
    try {
        pars.Parse();
    } catch (const exec::ParseError& e) {
        outcome.error = e.what();
        outcome.errorAt = e.position();
    }
    for (std::size_t i = 0; i < pars.Count(); ++i)
        outcome.statements.push_back(pars.GetStatement(i));
    outcome.terminator = pars.Terminator;
    outcome.scriptText = pars.ScriptText();
    return outcome;
}

/// Where each statement of a parse lies in the script, where SET TERM changed the terminator,
/// and how the parse ended.
struct Places {
    std::vector<std::pair<std::size_t, std::size_t>> spans; // offset, length
    std::vector<std::pair<std::size_t, std::string>> changes; // where SET TERM's terminator counts
    std::string error;
    std::size_t errorAt = exec::ParseError::npos;
    bool operator==(const Places&) const = default;
};

inline void PrintTo(const Places& p, std::ostream* os)
{
    for (const auto& [offset, length] : p.spans)
        *os << "(" << offset << "," << length << ")";
    for (const auto& [at, terminator] : p.changes)
        *os << " [" << at << ":" << terminator << "]";
    *os << " " << p.error << " at " << p.errorAt;
}

/// Parses and says where the statements lie, origin being where the parsed text begins in the
/// script.
inline Places placesOf(exec::TScriptPars& pars, std::size_t origin)
{
    Places places;
    try {
        pars.Parse();
    } catch (const exec::ParseError& e) {
        places.error = e.what();
        places.errorAt = e.position() == exec::ParseError::npos ? e.position() : origin + e.position();
    }
    for (std::size_t i = 0; i < pars.Count(); ++i)
        places.spans.emplace_back(origin + pars.StatementSpan(i).offset, pars.StatementSpan(i).length);
    for (const exec::TScriptPars::TerminatorChange& change : pars.TerminatorChanges())
        places.changes.emplace_back(origin + change.at, change.terminator);
    return places;
}

inline exec::TScriptPars splitterFor(
    const std::string& text, const std::string& terminator, bool spacesRequired, bool removeComments)
{
    exec::TScriptPars pars;
    pars.Terminator = terminator;
    pars.SpacesRequired = spacesRequired;
    pars.RemoveComments = removeComments;
    pars.SetScriptText(text);
    return pars;
}

/// The places of the script parsed whole.
inline Places wholePlaces(
    const std::string& script, const std::string& terminator, bool spacesRequired, bool removeComments)
{
    exec::TScriptPars pars = splitterFor(script, terminator, spacesRequired, removeComments);
    return placesOf(pars, 0);
}

/// The places of the script cut in two: its first `cut` bytes parsed as the beginning of a
/// longer text, then the rest from where that parse left off, with the terminator it left.
/// resumedPastCut is set when that parse said to go on past its own end.
inline Places partsPlaces(const std::string& script, const std::string& terminator, bool spacesRequired,
    bool removeComments, std::size_t cut, bool& resumedPastCut)
{
    exec::TScriptPars first = splitterFor(script.substr(0, cut), terminator, spacesRequired, removeComments);
    first.TextGoesOn = true;
    Places places = placesOf(first, 0);
    resumedPastCut = first.ResumeAt() > cut;
    if (!places.error.empty() || resumedPastCut)
        return places;
    const std::size_t resume = first.ResumeAt();
    exec::TScriptPars rest
        = splitterFor(script.substr(resume), first.Terminator, spacesRequired, removeComments);
    const Places more = placesOf(rest, resume);
    places.spans.insert(places.spans.end(), more.spans.begin(), more.spans.end());
    places.changes.insert(places.changes.end(), more.changes.begin(), more.changes.end());
    places.error = more.error;
    places.errorAt = more.errorAt;
    return places;
}

} // namespace reference
