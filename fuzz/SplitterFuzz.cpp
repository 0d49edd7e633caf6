// libFuzzer target for the script splitter. An input is: one byte of flags (bit 0 spaces
// required, bit 1 remove comments, the other six a place to cut the script at, in 63rds of its
// length), one byte whose value modulo 8 is the terminator's length,
// the terminator's bytes, then the script. Every input is cut by TScriptPars and by the plain
// step-by-step splitter, and these must hold whatever the bytes are:
// - no crash, no sanitizer report;
// - both splitters agree on the statements, the error and where it begins, the terminator and
//   the blanked text;
// - every statement is trimmed and a part of the (blanked) text, in order, without overlap;
// - the text changes only where RemoveComments blanks, and only into blanks;
// - an error's place is inside the text, where a quote, "$" or "/*" stands;
// - cut in two (the first part parsed as the beginning of a longer text, the rest from where
//   it left off), the statements lie where the whole text's parse has them, and the error is
//   the same;
// - with no quote, dollar quote, comment mark or terminator change in the script, the statements are the
//   pieces between terminators, trimmed, and joined by the terminator they give back the
//   trimmed script.

#include "Invariant.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ReferenceSplitter.h"

const char* const fuzzing::kTarget = "splitter";

namespace {

using fuzzing::check;

bool trimmedByte(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

std::string trim(const std::string& s)
{
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && trimmedByte(s[begin]))
        ++begin;
    while (end > begin && trimmedByte(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

bool changesTerminator(const std::string& statement)
{
    if (statement.size() <= 9)
        return false;
    std::string head = statement.substr(0, 8);
    for (char& c : head) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return head == "SET TERM";
}

// The plain cut at every terminator, for scripts without strings and comments.
void checkPlainSplit(
    const std::string& script, const std::string& terminator, const std::vector<std::string>& got)
{
    if (script.find_first_of("'\"") != std::string::npos || script.find("--") != std::string::npos
        || (terminator[0] != '$' && script.find('$') != std::string::npos)
        || script.find("//") != std::string::npos || script.find("/*") != std::string::npos
        || terminator.find('\0') != std::string::npos)
        return;
    std::vector<std::string> raw;
    std::size_t start = 0;
    for (std::size_t at; (at = script.find(terminator, start)) != std::string::npos;
         start = at + terminator.size())
        raw.push_back(script.substr(start, at - start));
    raw.push_back(script.substr(start));
    const std::size_t k = raw.size() - 1; // terminators in the script

    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < k; ++i) {
        pieces.push_back(trim(raw[i]));
        if (changesTerminator(pieces.back()))
            return;
    }
    if (!trim(raw[k]).empty())
        pieces.push_back(trim(raw[k]));
    check(got == pieces, "plain script: statements are not the trimmed pieces between terminators");

    // Joined again they are the trimmed script, where no blank stands beside a terminator.
    for (char c : terminator) {
        if (trimmedByte(c))
            return;
    }
    for (std::size_t i = 0; i <= k; ++i) {
        if (raw[i].empty())
            continue;
        if ((i < k && trimmedByte(raw[i].back())) || (i > 0 && trimmedByte(raw[i].front())))
            return;
    }
    std::string joined;
    for (std::size_t i = 0; i < got.size(); ++i)
        joined += (i ? terminator : std::string()) + got[i];
    if (k >= 1 && raw[k].empty())
        joined += terminator;
    check(joined == trim(script),
        "plain script: statements joined by the terminator are not the trimmed script");
}

void checkCutInTwo(
    const std::string& script, const std::string& terminator, bool spaces, bool remove, std::size_t cut)
{
    bool pastCut = false;
    const reference::Places parts = reference::partsPlaces(script, terminator, spaces, remove, cut, pastCut);
    check(!pastCut, "a part's parse resumes past its end");
    check(parts == reference::wholePlaces(script, terminator, spaces, remove),
        "cut in two parts, the statements, the terminator changes or the error differ from the whole text's");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const bool spaces = data[0] & 1;
    const bool remove = data[0] & 2;
    const std::size_t terminatorLength = std::min<std::size_t>(data[1] % 8, size - 2);
    const std::string terminator(reinterpret_cast<const char*>(data + 2), terminatorLength);
    const std::string script(
        reinterpret_cast<const char*>(data + 2 + terminatorLength), size - 2 - terminatorLength);

    const reference::Outcome outcome = reference::outcomeOfTScriptPars(script, terminator, spaces, remove);
    const reference::Outcome expected = reference::Splitter(script, terminator, spaces, remove).run();
    check(outcome.error == expected.error, "error differs from the step-by-step splitter");
    check(outcome.errorAt == expected.errorAt, "error place differs from the step-by-step splitter");
    if (outcome.errorAt != exec::ParseError::npos) {
        check(outcome.errorAt < script.size(), "error place outside the text");
        const char c = script[outcome.errorAt];
        check(outcome.error == "Unclosed comments" ? script.compare(outcome.errorAt, 2, "/*") == 0
                                                   : c == '\'' || c == '"' || c == '$',
            "error place is not where a string or comment begins");
    }
    check(outcome.statements == expected.statements, "statements differ from the step-by-step splitter");
    check(outcome.terminator == expected.terminator, "terminator differs from the step-by-step splitter");
    check(outcome.scriptText == expected.scriptText, "blanked text differs from the step-by-step splitter");

    const std::vector<std::string>& got = outcome.statements;
    const std::string& text = outcome.scriptText;
    check(text.size() == script.size(), "text changed its length");
    for (std::size_t i = 0; i < text.size(); ++i)
        check(text[i] == script[i] || (remove && text[i] == ' '), "text changed other than by blanking");

    std::size_t from = 0;
    for (const std::string& statement : got) {
        check(statement == trim(statement), "statement not trimmed");
        const std::size_t at = text.find(statement, from);
        check(at != std::string::npos, "statement is not a part of the text, in order");
        from = at + statement.size();
    }

    if (outcome.error.empty() && !spaces && !terminator.empty())
        checkPlainSplit(script, terminator, got);
    checkCutInTwo(script, terminator, spaces, remove, script.size() * (data[0] >> 2) / 63);
    return 0;
}
