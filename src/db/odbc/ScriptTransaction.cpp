#include "db/odbc/ScriptTransaction.h"

#include <cstddef>
#include <initializer_list>
#include <string>

namespace db::odbcbackend {

namespace {

bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

bool isWordChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The words of a statement, upper-cased, with the blanks and comments between them passed
// over; reading stops at the first byte that is neither (a terminator, a quote, a number sign).
class Words {
public:
    explicit Words(std::string_view sql)
        : sql_(sql)
    {
    }

    // The next word; empty at the end of the words.
    std::string next()
    {
        skipSpace();
        std::string word;
        while (at_ < sql_.size() && isWordChar(sql_[at_])) {
            const char c = sql_[at_++];
            word += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        return word;
    }

    // Nothing but blanks, comments and terminators is left.
    bool atEnd()
    {
        for (;;) {
            skipSpace();
            if (at_ < sql_.size() && sql_[at_] == ';')
                ++at_;
            else
                return at_ == sql_.size();
        }
    }

private:
    void skipSpace()
    {
        while (at_ < sql_.size()) {
            if (isBlank(sql_[at_])) {
                ++at_;
            } else if (sql_.substr(at_, 2) == "--") {
                const std::size_t end = sql_.find('\n', at_);
                at_ = end == std::string_view::npos ? sql_.size() : end + 1;
            } else if (sql_.substr(at_, 2) == "/*") {
                const std::size_t end = sql_.find("*/", at_ + 2);
                at_ = end == std::string_view::npos ? sql_.size() : end + 2;
            } else {
                return;
            }
        }
    }

    std::string_view sql_;
    std::size_t at_ = 0;
};

bool isOneOf(const std::string& word, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (word == w)
            return true;
    return false;
}

// The rest of a COMMIT or ROLLBACK keeps a transaction open: AND CHAIN, or TO a savepoint.
bool keepsATransaction(Words& words, bool rollback)
{
    for (std::string word = words.next(); !word.empty(); word = words.next()) {
        if (rollback && word == "TO")
            return true;
        if (word == "AND")
            return words.next() == "CHAIN";
    }
    return false;
}

} // namespace

TransactionEffect transactionEffect(std::string_view sql)
{
    Words words(sql);
    const std::string first = words.next();
    if (first == "BEGIN") {
        const std::string second = words.next();
        if (second.empty())
            return words.atEnd() ? TransactionEffect::Begins : TransactionEffect::None;
        return isOneOf(second,
                   { "TRANSACTION", "TRAN", "WORK", "DEFERRED", "IMMEDIATE", "EXCLUSIVE", "ISOLATION", "READ",
                       "NOT", "DEFERRABLE" })
            ? TransactionEffect::Begins
            : TransactionEffect::None;
    }
    if (first == "START")
        return words.next() == "TRANSACTION" ? TransactionEffect::Begins : TransactionEffect::None;
    if (first == "COMMIT" || first == "ROLLBACK")
        return keepsATransaction(words, first == "ROLLBACK") ? TransactionEffect::None
                                                             : TransactionEffect::Ends;
    if (first == "END") {
        const std::string second = words.next();
        if (second.empty())
            return words.atEnd() ? TransactionEffect::Ends : TransactionEffect::None;
        return isOneOf(second, { "WORK", "TRANSACTION" }) ? TransactionEffect::Ends : TransactionEffect::None;
    }
    if (first == "ABORT")
        return TransactionEffect::Ends;
    return TransactionEffect::None;
}

} // namespace db::odbcbackend
