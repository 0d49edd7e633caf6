#include "exec/ScriptFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "MemoryBytes.h"
#include "ReferenceSplitter.h"
#include "SplitCase.h"

namespace {

using splitcases::Split;
using splitcases::SplitCase;
using testbytes::memoryFile;

// Piece sizes from a byte at a time to larger than any script of the table.
const std::size_t kPieceSizes[] = { 1, 2, 3, 4, 5, 7, 8, 13, 16, 31, 64, 1000 };

std::size_t lineOf(const std::string& text, std::size_t offset)
{
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset; ++i)
        line += text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'));
    return line;
}

exec::ScriptFile fileOf(const std::string& script, const std::string& terminator, bool spacesRequired,
    bool removeComments, std::size_t pieceSize)
{
    return exec::ScriptFile(
        "script.sql", memoryFile(script), terminator, spacesRequired, removeComments, pieceSize);
}

std::vector<std::string> statementsOf(exec::ScriptFile& file)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < file.count(); ++i)
        out.push_back(file.statement(i));
    return out;
}

// The file gives what the splitter gives for the whole text; a script the splitter cannot cut
// fails before any statement, with the line where the string or comment begins.
TEST_P(Split, AFileGivesTheSameAtEveryPieceSize)
{
    const SplitCase& c = GetParam();
    const reference::Outcome whole
        = reference::outcomeOfTScriptPars(c.script, c.terminator, c.spacesRequired, c.removeComments);
    for (const std::size_t pieceSize : kPieceSizes) {
        SCOPED_TRACE(testing::Message() << "piece size " << pieceSize);
        exec::ScriptFile file = fileOf(c.script, c.terminator, c.spacesRequired, c.removeComments, pieceSize);
        if (c.error.empty()) {
            ASSERT_NO_THROW(file.check());
            EXPECT_EQ(statementsOf(file), c.statements);
            continue;
        }
        try {
            file.check();
            ADD_FAILURE() << "no error";
        } catch (const exec::ParseError& e) {
            const std::string where = whole.errorAt == exec::ParseError::npos
                ? std::string()
                : " at line " + std::to_string(lineOf(c.script, whole.errorAt));
            EXPECT_EQ(e.what(), c.error + where);
        }
    }
}

// Scripts built from the pieces that matter to the rules, read at random piece sizes: 4000 in
// all, in slices of their own seed, since each file's count starts its own reader threads.
class RandomScripts : public testing::TestWithParam<int> { };

TEST_P(RandomScripts, TheFileAgreesWithTheSplitter)
{
    static const std::vector<std::string> pieces
        = { ";", ";", "^", "GO", "/", "-", "*", "'", "\"", "--", "//", "/*", "*/", " ", "\r\n", "\n", "\r",
              "a", "select 1", "SET TERM ", "x", std::string(1, '\0'), "\xe9", "$", "$$", "$a$", "$1", "7" };
    static const std::vector<std::string> terminators = { ";", "^", "GO", "/", " ^", "*/", ";;", "$$" };
    std::mt19937 random(20240612 + GetParam());
    for (int round = 0; round < 500; ++round) {
        std::string script;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i)
            script += pieces[random() % pieces.size()];
        const std::string terminator = terminators[random() % terminators.size()];
        const bool spaces = random() % 2;
        const bool remove = random() % 2;
        const std::size_t pieceSize = 1 + random() % 12;
        SCOPED_TRACE(testing::Message()
            << "script \"" << script << "\" terminator \"" << terminator << "\"" << (spaces ? " spaces" : "")
            << (remove ? " remove" : "") << " piece " << pieceSize);
        const reference::Outcome whole = reference::outcomeOfTScriptPars(script, terminator, spaces, remove);
        exec::ScriptFile file = fileOf(script, terminator, spaces, remove, pieceSize);
        if (!whole.error.empty()) {
            ASSERT_THROW(file.check(), exec::ParseError);
            continue;
        }
        ASSERT_NO_THROW(file.check());
        ASSERT_EQ(statementsOf(file), whole.statements);
    }
}

INSTANTIATE_TEST_SUITE_P(Slices, RandomScripts, testing::Range(0, 8));

// With Spaces required a terminator that ends in a line end may end right where a chunk of the
// count ends, the blank after it in the next chunk.
TEST(ScriptFile, ATerminatorMayEndWhereAChunkEnds)
{
    const std::string script = "\n\n\n\n\n\n\n a\n\n  SET TERM \n\nxa x\n\n\n\n";
    const reference::Outcome whole = reference::outcomeOfTScriptPars(script, "\n\n", true, false);
    ASSERT_EQ(whole.error, "");
    for (const std::size_t pieceSize : kPieceSizes) {
        exec::ScriptFile file = fileOf(script, "\n\n", true, false, pieceSize);
        file.check();
        EXPECT_EQ(statementsOf(file), whole.statements) << "piece size " << pieceSize;
    }
}

TEST(ScriptFile, TellsTheLineEachStatementBeginsIn)
{
    // Leading comments and blank lines are not the statement's; CR LF, LF and CR each end a
    // line, also where a part ends between the CR and the LF.
    const std::string script
        = "select 1;\r\n\r\n-- note\r\n  select 2; select 3\n;\r/* a\r\nb */ select 4;\n\n\nx";
    const std::vector<std::size_t> lines = { 1, 4, 4, 7, 10 };
    for (const std::size_t pieceSize : kPieceSizes) {
        SCOPED_TRACE(testing::Message() << "piece size " << pieceSize);
        for (const bool remove : { false, true }) {
            exec::ScriptFile file = fileOf(script, ";", false, remove, pieceSize);
            file.check();
            ASSERT_EQ(file.count(), lines.size());
            for (std::size_t i = 0; i < lines.size(); ++i)
                EXPECT_EQ(file.line(i), lines[i]) << "statement " << i + 1;
        }
    }
}

TEST(ScriptFile, ASetTermCarriesIntoTheNextParts)
{
    std::string script = "select 0;\nSET TERM ^ ;\n";
    for (int i = 1; i <= 50; ++i)
        script += "CREATE PROCEDURE p" + std::to_string(i) + " AS BEGIN x = 1; y = 2; END^\n";
    script += "SET TERM ; ^\nselect 51;\n";
    exec::ScriptFile file = fileOf(script, ";", false, false, 16);
    file.check();
    ASSERT_EQ(file.count(), 52u);
    EXPECT_EQ(file.statement(0), "select 0");
    EXPECT_EQ(file.statement(50), "CREATE PROCEDURE p50 AS BEGIN x = 1; y = 2; END");
    EXPECT_EQ(file.line(50), 52u);
    EXPECT_EQ(file.statement(51), "select 51");
}

// A statement much larger than a piece, among short ones: read whole, the parts behind the run
// let go as it moves on.
TEST(ScriptFile, AStatementLargerThanAPieceComesWhole)
{
    const std::string large = "insert into t values ('" + std::string(100000, 'x') + "')";
    const std::string script = "a;\n" + large + ";\nb;\n";
    exec::ScriptFile file = fileOf(script, ";", false, false, 64);
    file.check();
    ASSERT_EQ(file.count(), 3u);
    EXPECT_EQ(file.statement(0), "a");
    file.release(1);
    EXPECT_EQ(file.statement(1), large);
    EXPECT_EQ(file.line(1), 2u);
    file.release(2);
    EXPECT_EQ(file.statement(2), "b");
    EXPECT_EQ(file.line(2), 3u);
}

// Terminators that end lines inside a long comment or a dollar-quoted body: the count's
// guesses that begin inside them are wrong, and the text is cut in order until they hold again.
TEST(ScriptFile, TerminatorsInsideLongCommentsAndBodies)
{
    std::string script = "select 0;\n/* a comment over many lines;\n";
    for (int i = 0; i < 200; ++i)
        script += "  line " + std::to_string(i) + ";\n";
    script += "*/ select 1;\nCREATE FUNCTION f() RETURNS void AS $body$\nBEGIN\n";
    for (int i = 0; i < 200; ++i)
        script += "  INSERT INTO t VALUES (" + std::to_string(i) + ", 'a; b');\n";
    script += "END\n$body$ LANGUAGE plpgsql;\nselect 2;\n";
    const reference::Outcome whole = reference::outcomeOfTScriptPars(script, ";", false, false);
    ASSERT_EQ(whole.statements.size(), 4u);
    for (const std::size_t pieceSize : { 16, 64, 100, 1000 }) {
        for (const bool remove : { false, true }) {
            exec::ScriptFile file = fileOf(script, ";", false, remove, pieceSize);
            file.check();
            EXPECT_EQ(
                statementsOf(file), reference::outcomeOfTScriptPars(script, ";", false, remove).statements)
                << "piece size " << pieceSize << (remove ? ", comments removed" : "");
        }
        // The place of an error after them.
        const std::string broken = script + "select\n\n\n'never closed\n;";
        exec::ScriptFile file = fileOf(broken, ";", false, false, pieceSize);
        try {
            file.check();
            ADD_FAILURE() << "no error";
        } catch (const exec::ParseError& e) {
            EXPECT_EQ(
                e.what(), "Unclosed string at line " + std::to_string(lineOf(broken, broken.find("'never"))));
        }
    }
}

// The count of a large file calls back now and then, and what the call throws ends it.
TEST(ScriptFile, TheCountCallsBackOnTheWay)
{
    std::string script;
    for (int i = 0; i < 2000; ++i)
        script += "insert into t values (" + std::to_string(i) + ");\n";
    int polls = 0;
    exec::ScriptFile file = fileOf(script, ";", false, false, 64);
    file.check([&] { ++polls; });
    EXPECT_EQ(file.count(), 2000u);
    EXPECT_GT(polls, 10);

    struct Stopped { };
    exec::ScriptFile stopped = fileOf(script, ";", false, false, 64);
    EXPECT_THROW(stopped.check([] { throw Stopped {}; }), Stopped);
}

TEST(ScriptFile, ABadFileSaysSoAndWhere)
{
    const std::string script = "select 1;\nselect 2;\nselect 3;\nselect 4;\nselect 5;\n";
    struct Case {
        const char* name;
        exec::OpenScriptBytes open;
        std::size_t pieceSize;
        std::string message;
    };
    const Case cases[] = {
        { "unreadable from the start", memoryFile(script, 0), 8, "Cannot read f.sql: Input/output error" },
        { "unreadable half way", memoryFile(script, 25), 8,
            "Cannot read f.sql after line 3: Input/output error" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec::ScriptFile file("f.sql", c.open, ";", false, false, c.pieceSize);
        try {
            file.check();
            ADD_FAILURE() << "no error";
        } catch (const exec::FileError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }

    const std::string unclosed = "select 1;\r\nselect 2;\r\n\r\n/* never closed;\r\nselect 3;";
    exec::ScriptFile comment("f.sql", memoryFile(unclosed), ";", false, false, 8);
    try {
        comment.check();
        ADD_FAILURE() << "no error";
    } catch (const exec::ParseError& e) {
        EXPECT_STREQ(e.what(), "Unclosed comments at line 4");
    }
}

// The file stops being readable after the reading before the run: the statements read before
// still come, the one that cannot be read says where, the look ahead gives nothing instead of
// failing.
TEST(ScriptFile, AFileThatStopsBeingReadableWhileItRuns)
{
    auto memory = std::make_shared<testbytes::MemoryFile>();
    memory->bytes = "select 1;\nselect 2;\nselect 3;\nselect 4;\nselect 5;\n";
    exec::ScriptFile file("f.sql", testbytes::opener(memory), ";", false, false, 8);
    ASSERT_NO_THROW(file.check());
    ASSERT_EQ(file.count(), 5u);
    memory->failAt = 25;
    EXPECT_EQ(file.statement(0), "select 1");
    EXPECT_EQ(file.statement(1), "select 2");
    EXPECT_EQ(file.ahead(2), std::nullopt);
    try {
        file.statement(2);
        ADD_FAILURE() << "no error";
    } catch (const exec::FileError& e) {
        EXPECT_STREQ(e.what(), "Cannot read f.sql after line 3, before statement 3 of 5: Input/output error");
    }
    EXPECT_EQ(file.statement(1), "select 2");
}

TEST(ScriptFile, AFileThatChangesWhileItRuns)
{
    auto memory = std::make_shared<testbytes::MemoryFile>();
    memory->bytes = "a;\nb;\nc;\nd;\n";
    exec::ScriptFile file("f.sql", testbytes::opener(memory), ";", false, false, 4);
    file.check();
    ASSERT_EQ(file.count(), 4u);
    memory->bytes = "a;\nb;\n";
    EXPECT_EQ(file.statement(0), "a");
    try {
        file.statement(1);
        ADD_FAILURE() << "no error";
    } catch (const exec::FileError& e) {
        EXPECT_STREQ(e.what(),
            "Cannot read f.sql after line 2, before statement 2 of 4: the file ended early; it changed while "
            "it ran");
    }
}

TEST(ScriptFile, ReadsARealFile)
{
    const std::filesystem::path dir = testing::TempDir();
    const std::filesystem::path path = dir / "script-file-test.sql";
    // Bytes as they are: CR LF kept inside a statement, a byte that is no UTF-8.
    std::ofstream(path, std::ios::binary) << "insert into t values ('caf\xe9');\r\nselect 1\r\nfrom t;\r\n";
    exec::ScriptFile file(path.string(), exec::openScriptFile(path.string()), ";", false, false);
    file.check();
    ASSERT_EQ(file.count(), 2u);
    EXPECT_EQ(file.statement(0), "insert into t values ('caf\xe9')");
    EXPECT_EQ(file.statement(1), "select 1\r\nfrom t");
    std::filesystem::remove(path);

    const struct {
        std::filesystem::path path;
        std::string reason;
    } bad[] = { { dir / "no-such-script.sql", "No such file or directory" }, { dir, "Is a directory" } };
    for (const auto& b : bad) {
        exec::ScriptFile missing("x.sql", exec::openScriptFile(b.path.string()), ";", false, false);
        try {
            missing.check();
            ADD_FAILURE() << "no error";
        } catch (const exec::FileError& e) {
            EXPECT_EQ(e.what(), "Cannot read x.sql: " + b.reason);
        }
    }
}

} // namespace
