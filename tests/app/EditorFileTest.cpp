// Saving the editor's text from the main window: the bytes written, the file dialog and the
// question before another file is replaced, a save that fails, and the question about
// unsaved changes when the window closes.
#include "MainWindowFixture.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "views/SqlEditor.h"
#include "views/SqlFile.h"

#include <QAction>
#include <QDir>
#include <QToolButton>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>

namespace {

using platform::Answer;

class EditorFileTest : public apptest::MainWindowTest {
protected:
    void SetUp() override
    {
        start();
        window->SetConnectedState(true); // Load SQL file is there only while connected
        window->AddResultLine(QStringLiteral("Connect"));
    }

    QString path(const std::string& name) const { return QString::fromStdString(dir.file(name)); }
    std::string bytesOf(const std::string& name) const { return testsupport::readFile(dir.file(name)); }

    void load(const std::string& name)
    {
        dialogs.answerOpenFile(path(name));
        window->sb_openddl->click();
    }

    /// Types at the end of the text, Enter typing the text's line end.
    void typeAtEnd(const QString& keys)
    {
        window->PlusMemo1->setFocus();
        QTest::keyClick(window->PlusMemo1, Qt::Key_End, Qt::ControlModifier);
        for (const QChar c : keys) {
            if (c == QLatin1Char('\n'))
                QTest::keyClick(window->PlusMemo1, Qt::Key_Return);
            else
                QTest::keyClicks(window->PlusMemo1, QString(c));
        }
    }

    testsupport::TempDir dir;
};

struct LineEndCase {
    const char* name;
    std::string file;
    std::string saved; // after "\nx" was typed at the end
};

void PrintTo(const LineEndCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavedLineEnds : public EditorFileTest, public testing::WithParamInterface<LineEndCase> { };

// The bytes written are the editor's own: the line ends the file had, also on the lines typed
// after loading; bytes that are not UTF-8 pass unchanged.
TEST_P(SavedLineEnds, KeepTheLoadedFilesLineEnds)
{
    const LineEndCase& c = GetParam();
    testsupport::writeFile(dir.file("script.sql"), c.file);
    load("script.sql");
    typeAtEnd(QStringLiteral("\nx"));
    window->m_save->trigger();
    EXPECT_EQ(bytesOf("script.sql"), c.saved);
    EXPECT_EQ(dialogs.count("saveFile"), 0) << "the loaded text knows its file";
    EXPECT_EQ(dialogs.count("errorReport"), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, SavedLineEnds,
    testing::Values(LineEndCase { "Lf", "select 1\nfrom t", "select 1\nfrom t\nx" },
        LineEndCase { "CrLf", "select 1\r\nfrom t", "select 1\r\nfrom t\r\nx" },
        LineEndCase { "Cr", "select 1\rfrom t", "select 1\rfrom t\rx" },
        LineEndCase { "NoLineEndYet", "select 1", "select 1\nx" },
        LineEndCase { "Latin1Bytes", "select '\xe8\xe1p'\r\n", "select '\xe8\xe1p'\r\n\r\nx" }),
    [](const testing::TestParamInfo<LineEndCase>& info) { return std::string(info.param.name); });

TEST_F(EditorFileTest, ANewTextIsSavedWithLfAndThenRemembersItsFile)
{
    typeAtEnd(QStringLiteral("select 1\nfrom t"));
    dialogs.answerSaveFile(path("new.sql"));
    QTest::keyClick(window->PlusMemo1, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(bytesOf("new.sql"), "select 1\nfrom t");
    const platform::FileRequest& request = dialogs.lastFileRequest();
    EXPECT_EQ(request.filters,
        QStringList({ "SQL (*.ddl,*.sql,*.txt) (*.ddl *.sql *.txt)", "All files (*.*) (*)" }));
    EXPECT_TRUE(request.labelsOnly);
    EXPECT_EQ(request.defaultSuffix, "sql");
    EXPECT_EQ(request.lastFile, "") << "a new text has no file yet";
    EXPECT_EQ(window->SqlFile1->path(), path("new.sql"));
    EXPECT_FALSE(window->SqlFile1->isModified());

    typeAtEnd(QStringLiteral(";"));
    EXPECT_TRUE(window->SqlFile1->isModified());
    QTest::keyClick(window->PlusMemo1, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(bytesOf("new.sql"), "select 1\nfrom t;");
    EXPECT_EQ(dialogs.count("saveFile"), 1) << "Ctrl+S writes to the remembered file";

    // Save as opens on the text's file, and its own file is replaced without a question.
    dialogs.answerSaveFile(path("new.sql"));
    QTest::keyClick(window->PlusMemo1, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dialogs.lastFileRequest().lastFile, path("new.sql"));
    EXPECT_EQ(dialogs.count("confirm"), 0);
    EXPECT_EQ(dialogs.count("errorReport"), 0);
}

struct ReplaceCase {
    const char* name;
    std::vector<Answer> answers; // to "other.sql already exists..."
    bool secondName; // No asked for another name, answered with "third.sql"
    std::string other; // other.sql afterwards
    QString remembered;
};

void PrintTo(const ReplaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReplacingAnotherFile : public EditorFileTest, public testing::WithParamInterface<ReplaceCase> { };

TEST_P(ReplacingAnotherFile, AsksFirst)
{
    const ReplaceCase& c = GetParam();
    testsupport::writeFile(dir.file("other.sql"), "keep me");
    typeAtEnd(QStringLiteral("new text"));
    dialogs.answerSaveFile(path("other.sql"));
    for (const Answer answer : c.answers)
        dialogs.answerConfirm(answer);
    if (c.secondName)
        dialogs.answerSaveFile(path("third.sql"));
    window->m_saveas->trigger();
    EXPECT_EQ(bytesOf("other.sql"), c.other);
    EXPECT_EQ(dialogs.texts("confirm"),
        QStringList(static_cast<qsizetype>(c.answers.size()),
            "other.sql already exists.\nDo you want to replace it?"));
    EXPECT_EQ(bytesOf("third.sql"), c.secondName ? "new text" : "");
    EXPECT_EQ(
        window->SqlFile1->path(), c.remembered.isEmpty() ? QString() : path(c.remembered.toStdString()));
}

INSTANTIATE_TEST_SUITE_P(Answers, ReplacingAnotherFile,
    testing::Values(ReplaceCase { "Yes", { Answer::Yes }, false, "new text", "other.sql" },
        ReplaceCase { "NoThenAnotherName", { Answer::No }, true, "keep me", "third.sql" },
        ReplaceCase { "Cancel", { Answer::Cancel }, false, "keep me", "" }),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

// The bytes go to a temporary file that replaces the target only once it is complete: a write
// that fails half way (here: past the largest file the process may write) leaves the old file
// whole, and nothing else behind.
TEST_F(EditorFileTest, ASaveThatFailsLeavesTheFileAsItWas)
{
    testsupport::writeFile(dir.file("big.sql"), "select 1\n");
    load("big.sql");
    window->SetEditorText(std::string(256 * 1024, 'x'));
    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    window->m_save->trigger();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(bytesOf("big.sql"), "select 1\n");
    ASSERT_EQ(dialogs.count("errorReport"), 1);
    EXPECT_TRUE(dialogs.texts("errorReport")[0].startsWith("Cannot save file " + path("big.sql") + ": "))
        << dialogs.texts("errorReport")[0].toStdString();
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files), QStringList({ "big.sql" }));
    EXPECT_TRUE(window->SqlFile1->isModified()) << "the text still waits to be saved";

    const QString missing = path("gone/x.sql");
    dialogs.answerSaveFile(missing);
    window->m_saveas->trigger();
    ASSERT_EQ(dialogs.count("errorReport"), 2);
    EXPECT_TRUE(dialogs.texts("errorReport")[1].startsWith("Cannot save file " + missing + ": "));
    EXPECT_EQ(window->SqlFile1->path(), path("big.sql")) << "a failed save does not move the text";
}

struct CloseCase {
    const char* name;
    bool connected;
    bool fromFile; // the text was loaded from "script.sql" (else typed, with no file)
    bool changed;
    std::vector<Answer> answers;
    QStringList questions;
    bool closes;
    std::string saved; // script.sql afterwards
};

void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClosingWithChanges : public EditorFileTest, public testing::WithParamInterface<CloseCase> { };

const QString kDisconnect = QStringLiteral("Disconnect ?");
const QString kSaveChanges = QStringLiteral("Save changes to script.sql?");

TEST_P(ClosingWithChanges, AsksAfterTheDisconnectQuestion)
{
    const CloseCase& c = GetParam();
    testsupport::writeFile(dir.file("script.sql"), "select 1");
    if (c.fromFile)
        load("script.sql");
    window->SetConnectedState(c.connected);
    if (c.changed)
        typeAtEnd(QStringLiteral(" + 1"));
    for (const Answer answer : c.answers)
        dialogs.answerConfirm(answer);
    EXPECT_EQ(window->close(), c.closes);
    EXPECT_EQ(dialogs.texts("confirm"), c.questions);
    for (const auto& call : dialogs.calls())
        EXPECT_EQ(call.caption, call.kind == "confirm" ? "Confirm" : "");
    EXPECT_EQ(bytesOf("script.sql"), c.saved);
    if (!c.closes) {
        EXPECT_EQ(window->IsConnected, c.connected) << "a refused close changes nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ClosingWithChanges,
    testing::Values(
        CloseCase { "YesSaves", false, true, true, { Answer::Yes }, { kSaveChanges }, true, "select 1 + 1" },
        CloseCase { "NoDrops", false, true, true, { Answer::No }, { kSaveChanges }, true, "select 1" },
        CloseCase {
            "CancelStays", false, true, true, { Answer::Cancel }, { kSaveChanges }, false, "select 1" },
        CloseCase { "ConnectedBothQuestions", true, true, true, { Answer::Yes, Answer::Yes },
            { kDisconnect, kSaveChanges }, true, "select 1 + 1" },
        CloseCase { "ConnectedCancelAtTheSecond", true, true, true, { Answer::Yes, Answer::Cancel },
            { kDisconnect, kSaveChanges }, false, "select 1" },
        CloseCase { "StayingConnectedAsksNoMore", true, true, true, { Answer::No }, { kDisconnect }, false,
            "select 1" },
        CloseCase { "UnchangedAsksNothing", false, true, false, {}, {}, true, "select 1" },
        CloseCase { "TextWithoutFileAsksNothing", false, false, true, {}, {}, true, "select 1" }),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(EditorFileTest, ClosingStaysOpenWhenTheSaveFails)
{
    testsupport::TempDir gone;
    const std::string file = gone.file("script.sql");
    testsupport::writeFile(file, "select 1");
    dialogs.answerOpenFile(QString::fromStdString(file));
    window->sb_openddl->click();
    typeAtEnd(QStringLiteral(" + 1"));
    window->SetConnectedState(false);
    std::filesystem::remove_all(gone.path());

    dialogs.answerConfirm(Answer::Yes);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(dialogs.count("errorReport"), 1);
    EXPECT_EQ(window->PlusMemo1->wholeText(), "select 1 + 1") << "nothing of the text is lost";
}

} // namespace

namespace {

struct CutLoadCase {
    const char* name;
    std::string file; // holds a NUL byte; the text stops before it
};

void PrintTo(const CutLoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class CutLoad : public EditorFileTest, public testing::WithParamInterface<CutLoadCase> {
protected:
    /// The file, the editor's text reaching as far as the NUL byte.
    void loadCutFile()
    {
        testsupport::writeFile(dir.file("cut.sql"), GetParam().file);
        load("cut.sql");
        window->PlusMemo1->finishLoading();
        ASSERT_EQ(dialogs.count("errorReport"), 1) << "the load says it was cut";
        ASSERT_EQ(
            static_cast<std::size_t>(window->PlusMemo1->SendScintilla(QsciScintillaBase::SCI_GETLENGTH)),
            GetParam().file.find('\0'));
        dialogs.clearCalls();
    }
};

// A text that holds only the start of its file is not written over that file without a word:
// Save asks for a file, and the loaded one is replaced only after a Yes.
TEST_P(CutLoad, SaveDoesNotWriteOverTheFileWithoutAsking)
{
    loadCutFile();
    typeAtEnd(QStringLiteral("x"));
    dialogs.answerSaveFile(std::nullopt);
    window->m_save->trigger();
    EXPECT_EQ(dialogs.count("saveFile"), 1) << "Save asks where";
    EXPECT_EQ(bytesOf("cut.sql"), GetParam().file);

    dialogs.answerSaveFile(path("cut.sql"));
    dialogs.answerConfirm(Answer::No);
    dialogs.answerSaveFile(std::nullopt);
    window->m_save->trigger();
    EXPECT_EQ(dialogs.texts("confirm").value(0),
        QStringLiteral("cut.sql already exists.\nDo you want to replace it?"));
    EXPECT_EQ(bytesOf("cut.sql"), GetParam().file);

    // Closing asks about the changes; Yes still asks where, and Cancel there keeps the window.
    dialogs.clearCalls();
    window->SetConnectedState(false);
    dialogs.answerConfirm(Answer::Yes);
    dialogs.answerSaveFile(std::nullopt);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(dialogs.texts("confirm"), QStringList({ QStringLiteral("Save changes to cut.sql?") }));
    EXPECT_EQ(bytesOf("cut.sql"), GetParam().file);

    // A Yes to the replace question writes the text, which from then on owns the file.
    dialogs.answerSaveFile(path("cut.sql"));
    dialogs.answerConfirm(Answer::Yes);
    window->m_save->trigger();
    const std::string saved = GetParam().file.substr(0, GetParam().file.find('\0')) + "x";
    EXPECT_EQ(bytesOf("cut.sql"), saved);
    typeAtEnd(QStringLiteral("y"));
    dialogs.clearCalls();
    window->m_save->trigger();
    EXPECT_EQ(dialogs.count("saveFile"), 0);
    EXPECT_EQ(bytesOf("cut.sql"), saved + "y");
}

// In the first part the load shows at once, or further on, where the rest comes in later.
INSTANTIATE_TEST_SUITE_P(Files, CutLoad,
    testing::Values(CutLoadCase { "NulAtOnce", std::string("select 1;\n\0rest of the file\n", 28) },
        CutLoadCase { "NulLater", std::string(300 * 1024, 'a') + std::string("\0rest of the file\n", 18) }),
    [](const testing::TestParamInfo<CutLoadCase>& info) { return std::string(info.param.name); });

} // namespace
