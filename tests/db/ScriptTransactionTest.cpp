// Which statements open or end a transaction where the driver cannot say.
#include "db/odbc/ScriptTransaction.h"

#include <gtest/gtest.h>

namespace {

using db::odbcbackend::TransactionEffect;
using db::odbcbackend::transactionEffect;

// One statement and the effect its text alone must give; no connection takes part.
struct EffectCase {
    const char* sql;
    TransactionEffect effect;
};

// The quotes make an empty statement and leading blanks visible in a failure message.
void PrintTo(const EffectCase& c, std::ostream* out)
{
    *out << '"' << c.sql << '"';
}

class ScriptTransactionEffect : public testing::TestWithParam<EffectCase> { };

TEST_P(ScriptTransactionEffect, IsRecognised)
{
    EXPECT_EQ(transactionEffect(GetParam().sql), GetParam().effect);
}

// Short names keep each case of the table below on part of a line.
constexpr auto kBegins = TransactionEffect::Begins;
constexpr auto kEnds = TransactionEffect::Ends;
constexpr auto kNone = TransactionEffect::None;

// Letter case, leading blanks and comments, and a closing semicolon make no difference. The first
// word alone does not decide: "BEGIN TRAN t1" begins a transaction, while "BEGIN TRY ..." and
// "BEGIN NULL; END;" are blocks of procedural code and give None. "COMMIT AND CHAIN" gives None
// because a new transaction opens at once, whereas "COMMIT AND NO CHAIN" ends it. A keyword inside
// a string, a comment or a longer word such as BEGINNING does not count either.
INSTANTIATE_TEST_SUITE_P(Statements, ScriptTransactionEffect,
    testing::Values(EffectCase { "BEGIN", kBegins }, EffectCase { "  begin ;", kBegins },
        EffectCase { "-- start\r\n/* the batch */ Begin Transaction", kBegins },
        EffectCase { "BEGIN WORK", kBegins }, EffectCase { "BEGIN TRAN t1", kBegins },
        EffectCase { "BEGIN IMMEDIATE TRANSACTION", kBegins },
        EffectCase { "BEGIN ISOLATION LEVEL SERIALIZABLE", kBegins },
        EffectCase { "BEGIN READ ONLY", kBegins }, EffectCase { "START TRANSACTION", kBegins },
        EffectCase { "start transaction read write", kBegins }, EffectCase { "COMMIT", kEnds },
        EffectCase { "commit work", kEnds }, EffectCase { "COMMIT TRANSACTION", kEnds },
        EffectCase { "COMMIT AND NO CHAIN", kEnds }, EffectCase { "ROLLBACK", kEnds },
        EffectCase { "ROLLBACK WORK", kEnds }, EffectCase { "END", kEnds },
        EffectCase { "end transaction;", kEnds }, EffectCase { "ABORT", kEnds },
        // Statements that keep the transaction open, or have nothing to do with one.
        EffectCase { "COMMIT AND CHAIN", kNone }, EffectCase { "ROLLBACK TO SAVEPOINT s1", kNone },
        EffectCase { "rollback work to s1", kNone }, EffectCase { "BEGIN NULL; END;", kNone },
        EffectCase { "BEGIN TRY SELECT 1 END TRY", kNone },
        EffectCase { "BEGIN; INSERT INTO t VALUES (1)", kNone }, EffectCase { "END IF", kNone },
        EffectCase { "STARTS", kNone }, EffectCase { "BEGINNING", kNone },
        EffectCase { "SELECT 'BEGIN'", kNone }, EffectCase { "INSERT INTO t VALUES (1)", kNone },
        EffectCase { "-- BEGIN", kNone }, EffectCase { "/* COMMIT */", kNone }, EffectCase { "", kNone },
        EffectCase { "/* unclosed", kNone }));

} // namespace
