#pragma once

#include <string_view>

namespace db::odbcbackend {

/// What a statement that ran without failure did to the transaction of its session.
enum class TransactionEffect { None, Begins, Ends };

/// Recognises the statements that open or end a transaction, for the drivers that cannot say
/// whether the server holds one open: BEGIN (alone, or with TRANSACTION, TRAN, WORK or a
/// transaction mode: DEFERRED, IMMEDIATE, EXCLUSIVE, ISOLATION, READ, NOT, DEFERRABLE) and
/// START TRANSACTION open one; COMMIT, ROLLBACK, END (alone, or with WORK or TRANSACTION) and
/// ABORT end it, but not ROLLBACK ... TO a savepoint, nor COMMIT or ROLLBACK AND CHAIN. Blanks
/// and comments before the first word and a terminator after the last are passed over; the
/// letter case does not matter. A block that starts with BEGIN (BEGIN NULL; END;, BEGIN TRY) is
/// none of them.
TransactionEffect transactionEffect(std::string_view sql);

} // namespace db::odbcbackend
