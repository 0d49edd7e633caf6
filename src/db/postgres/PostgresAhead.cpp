#include "db/postgres/PostgresAhead.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace db::postgres {

namespace {

// First words of the commands that run alike in both protocols and neither open nor end a
// transaction block. Everything else goes alone: transaction control (its outcome decides the
// tool's COMMIT and roll back), COPY (the client's part of it), PREPARE, CALL and DO (their
// own transaction control), and whatever this list does not name.
constexpr std::array kOrdinary = { "ALTER", "COMMENT", "CREATE", "DELETE", "DROP", "GRANT", "INSERT", "MERGE",
    "REVOKE", "SELECT", "SET", "TABLE", "TRUNCATE", "UPDATE", "VALUES", "WITH" };
constexpr std::array kBegins = { "BEGIN", "START" };

bool identStart(unsigned char c)
{
    return std::isalpha(c) || c == '_' || c >= 0x80;
}

bool identPart(unsigned char c)
{
    return identStart(c) || std::isdigit(c) || c == '$';
}

// Reads the text as the server's lexer does, as far as quotes, comments and dollar quotes go.
class Reader {
public:
    explicit Reader(std::string_view text)
        : text_(text)
    {
    }

    bool atEnd() const { return at_ >= text_.size(); }
    std::size_t position() const { return at_; }

    // Skips blanks and comments; false when a block comment does not close.
    bool skipBlanks()
    {
        while (!atEnd()) {
            const char c = text_[at_];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++at_;
            } else if (startsWith("--")) {
                const std::size_t end = text_.find('\n', at_);
                at_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (startsWith("/*")) {
                if (!skipBlockComment())
                    return false;
            } else {
                break;
            }
        }
        return true;
    }

    std::string word()
    {
        std::string w;
        while (!atEnd() && identPart(static_cast<unsigned char>(text_[at_])))
            w += static_cast<char>(std::toupper(static_cast<unsigned char>(text_[at_++])));
        return w;
    }

    // The rest of the text holds no second command and no parameter mark, and every quote,
    // comment and dollar quote closes.
    bool restIsOneCommand()
    {
        while (!atEnd()) {
            if (!skipBlanks())
                return false;
            if (atEnd())
                break;
            const unsigned char c = static_cast<unsigned char>(text_[at_]);
            if (c == ';') {
                // Only blanks, comments and further terminators may follow: the server drops
                // empty commands, so the text is still one.
                while (!atEnd() && text_[at_] == ';') {
                    ++at_;
                    if (!skipBlanks())
                        return false;
                }
                return atEnd();
            } else if (c == '\'' || c == '"') {
                if (!skipQuoted(static_cast<char>(c)))
                    return false;
            } else if (c == '$') {
                if (at_ + 1 < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_ + 1])))
                    return false;
                if (!skipDollarQuote())
                    return false;
            } else if (identStart(c)) {
                // A word, also one with dollar signs inside (a$b) or quotes right after (E'...').
                while (!atEnd() && identPart(static_cast<unsigned char>(text_[at_])))
                    ++at_;
            } else {
                ++at_;
            }
        }
        return true;
    }

private:
    bool startsWith(std::string_view s) const { return text_.substr(at_, s.size()) == s; }

    // Block comments nest.
    bool skipBlockComment()
    {
        int depth = 0;
        while (!atEnd()) {
            if (startsWith("/*")) {
                ++depth;
                at_ += 2;
            } else if (startsWith("*/")) {
                at_ += 2;
                if (--depth == 0)
                    return true;
            } else {
                ++at_;
            }
        }
        return false;
    }

    // A doubled quote stands for one inside.
    bool skipQuoted(char quote)
    {
        ++at_;
        while (!atEnd()) {
            if (text_[at_++] == quote) {
                if (atEnd() || text_[at_] != quote)
                    return true;
                ++at_;
            }
        }
        return false;
    }

    // $tag$ ... $tag$, the tag an identifier without dollar signs; a $ that opens none is read
    // as an operator character, which is how the server takes it too.
    bool skipDollarQuote()
    {
        std::size_t end = at_ + 1;
        if (end < text_.size() && identStart(static_cast<unsigned char>(text_[end]))) {
            while (end < text_.size() && identPart(static_cast<unsigned char>(text_[end])) && text_[end] != '$')
                ++end;
        }
        if (end >= text_.size() || text_[end] != '$') {
            ++at_;
            return true;
        }
        const std::string_view tag = text_.substr(at_, end - at_ + 1);
        const std::size_t close = text_.find(tag, end + 1);
        if (close == std::string_view::npos)
            return false;
        at_ = close + tag.size();
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

template <std::size_t N> bool among(const std::array<const char*, N>& words, const std::string& word)
{
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return word == w; });
}

} // namespace

AheadKind aheadKindOf(std::string_view sql)
{
    // With backslashes the extent of a string depends on the server's settings (escape strings,
    // standard_conforming_strings): a semicolon or a dollar sign could then stand inside or
    // outside one.
    if (sql.find('\\') != std::string_view::npos && sql.find_first_of(";$") != std::string_view::npos)
        return AheadKind::None;
    Reader reader(sql);
    if (!reader.skipBlanks() || reader.atEnd())
        return AheadKind::None;
    const std::string first = reader.word();
    const AheadKind kind = among(kOrdinary, first) ? AheadKind::Ordinary
        : among(kBegins, first)                     ? AheadKind::Begins
                                                    : AheadKind::None;
    if (kind == AheadKind::None || !reader.restIsOneCommand())
        return AheadKind::None;
    return kind;
}

} // namespace db::postgres
