// Which statement texts the PostgreSQL pipeline may carry: only those that its extended protocol
// runs exactly as the simple protocol runs them alone.
#include "db/postgres/PostgresAhead.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using db::AheadKind;

// One text and the kind expected for it.
struct AheadCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* sql;
    AheadKind kind;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AheadCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const AheadCase& c, std::ostream* out)
{
    *out << c.name;
}

// Empty because the kind is worked out from the text alone, with no connection.
class AheadKinds : public testing::TestWithParam<AheadCase> { };

// The first word is compared whole, so INSERTS is not INSERT, and a word outside the known ones
// gives None. A semicolon counts only outside quotes and comments and when another command
// follows: "(1); -- done\n;" is still Ordinary. "$1" alone is a parameter, while in "a$1" it
// belongs to the name. An unclosed quote or comment gives None.
TEST_P(AheadKinds, FollowTheTextsFirstWordAndItsLexicalShape)
{
    // A backslash matters only together with a semicolon: in E'\'; DROP TABLE t; --' the reading
    // of the backslash decides whether the semicolon ends a command, so the answer is None, while
    // 'C:\data' is Ordinary. COMMIT and ROLLBACK are None as texts; they go ahead as
    // AheadCall::Commit and AheadCall::Rollback.
    EXPECT_EQ(db::postgres::aheadKindOf(GetParam().sql), GetParam().kind) << GetParam().sql;
}

// clang-format off
const AheadCase kCases[] = {
    {"Insert", "INSERT INTO t VALUES (1, 'a')", AheadKind::Ordinary},
    {"LowerCaseAfterCommentsAndBlanks", "  -- load\r\n/* a /* nested */ one */\tinsert into t values (1)", AheadKind::Ordinary},
    {"CreateTable", "CREATE TABLE t (n int PRIMARY KEY)", AheadKind::Ordinary},
    {"UpdateDeleteSelectWith", "WITH d AS (DELETE FROM t RETURNING n) SELECT count(*) FROM d", AheadKind::Ordinary},
    {"Set", "SET search_path TO public", AheadKind::Ordinary},
    {"SemicolonInsideQuotesAndComments", "INSERT INTO t VALUES ('a;b', \"c;\"\"d\") -- e;\n/* f; */", AheadKind::Ordinary},
    {"TrailingTerminatorsLeftByTheUser", "INSERT INTO t VALUES (1); -- done\n;", AheadKind::Ordinary},
    {"TwoCommands", "INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)", AheadKind::None},
    {"DollarQuotedBodyWithSemicolons", "CREATE FUNCTION f() RETURNS int AS $body$ BEGIN RETURN 1; END $body$ LANGUAGE plpgsql", AheadKind::Ordinary},
    {"EmptyDollarTag", "CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql", AheadKind::Ordinary},
    {"UnclosedDollarQuote", "CREATE FUNCTION f() RETURNS int AS $$ SELECT 1", AheadKind::None},
    {"ParameterMark", "SELECT $1", AheadKind::None},
    {"DollarInsideAWord", "SELECT a$1, b$c FROM t", AheadKind::Ordinary},
    {"UnclosedString", "INSERT INTO t VALUES ('a)", AheadKind::None},
    {"UnclosedComment", "INSERT INTO t VALUES (1) /* end", AheadKind::None},
    {"BackslashBesideASemicolon", "INSERT INTO t VALUES (E'\\'; DROP TABLE t; --')", AheadKind::None},
    {"BackslashAlone", "INSERT INTO t VALUES ('C:\\data')", AheadKind::Ordinary},
    {"Begin", "begin", AheadKind::Begins},
    {"StartTransaction", "START TRANSACTION ISOLATION LEVEL SERIALIZABLE", AheadKind::Begins},
    {"CommitWork", "COMMIT WORK", AheadKind::None},
    {"End", "END", AheadKind::None},
    {"RollbackToSavepoint", "ROLLBACK TO SAVEPOINT s", AheadKind::None},
    {"Savepoint", "SAVEPOINT s", AheadKind::None},
    {"PrepareTransaction", "PREPARE TRANSACTION 'x'", AheadKind::None},
    {"CopyFromStdin", "COPY t FROM STDIN", AheadKind::None},
    {"CopyToStdout", "COPY t TO STDOUT", AheadKind::None},
    {"Call", "CALL p()", AheadKind::None},
    {"Do", "DO $$ BEGIN PERFORM 1; END $$", AheadKind::None},
    {"Empty", "", AheadKind::None},
    {"OnlyAComment", "-- nothing here", AheadKind::None},
    {"UnknownWord", "VACUUM t", AheadKind::None},
    {"Parenthesis", "(SELECT 1)", AheadKind::None},
    {"InsertLike", "INSERTS INTO t VALUES (1)", AheadKind::None},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Texts, AheadKinds, testing::ValuesIn(kCases),
    [](const testing::TestParamInfo<AheadCase>& info) { return std::string(info.param.name); });

} // namespace
