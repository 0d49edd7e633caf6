// Running SQL from the main window on the PostgreSQL test server: the tabs, the wait cursor,
// the grid with its navigator, the script error box, the history buttons, the hidden
// transaction items and the results log.
#include "MainWindowFixture.h"

#include "db/Connection.h"
#include "db/DataSource.h"
#include "db/Dataset.h"
#include "exec/TSqlHistory.h"
#include "settings/TGlobal.h"
#include "support/QtPrinters.h"
#include "support/RoutedDialogs.h"
#include "support/TempDir.h"
#include "support/TestConnection.h"
#include "views/DBGrid.h"
#include "views/RecordNavigator.h"
#include "views/SqlEditor.h"
#include "views/SqlFile.h"
#include "support/TableText.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <unistd.h>

namespace {

using settings::GlobalSettings;
using Navigator = views::RecordNavigator;

// The same number chooses the kind in the window and indexes Config.Servers, so useScripts changes
// the settings of the server that startConnected connected to.
constexpr int kPostgres = 8;

// Drives the window through its buttons and menu items and judges a run from three sides: what the
// window shows, what the scripted dialogs were asked, and what a separate connection finds in the
// test's table. A test calls startConnected first, since it creates the window, the server's login
// and the table that the other helpers use. The answer to a dialog has to be given before the
// click that opens the dialog.
class RunTest : public apptest::MainWindowTest {
protected:
    /// Starts the window and connects it to the PostgreSQL test server as a user does.
    void startConnected(platform::Dialogs* seam = nullptr)
    {
        start(seam);
        server_ = testsupport::testServer("QUARVEL_PG");
        if (!server_.missing.empty())
            GTEST_FAIL() << server_.missing;
        chooseKind(kPostgres);
        window->e_database->setText(QString::fromStdString(server_.remote));
        // The login is scripted before the click, because the connect button asks for it while the
        // click is still being handled.
        dialogs.answerLogin(platform::Login {
            QString::fromStdString(server_.user), QString::fromStdString(server_.password) });
        window->sb_connect->click();
        ASSERT_TRUE(window->IsConnected) << dialogs.texts("errorReport").join(' ').toStdString();
        // Empties the log of what connecting wrote, so that tests can compare it from its first
        // line, as in a plain "Ok".
        window->Clearresult1->trigger();
        // The process id keeps two runs on one server apart, and the hash of the test's name keeps
        // tests within one process apart. The name is set only once the window is connected, so a
        // start that failed leaves it empty and TearDown drops nothing.
        table_ = "win_" + std::to_string(::getpid()) + "_"
            + std::to_string(
                std::hash<std::string> {}(::testing::UnitTest::GetInstance()->current_test_info()->name())
                % 100000);
        // Process ids come round again, so a table left by an earlier run may have this name;
        // without the drop the CREATE would fail.
        execute("DROP TABLE IF EXISTS " + table_);
        execute("CREATE TABLE " + table_ + " (n INTEGER PRIMARY KEY)");
    }

    void TearDown() override
    {
        // The window's connection is closed before the table is dropped. A transaction still open
        // there could hold a lock on the table, and the DROP, which comes from another connection,
        // would wait for it.
        if (!table_.empty()) {
            if (window && window->SDDatabase1->isConnected())
                window->SDDatabase1->close();
            try {
                execute("DROP TABLE " + table_);
            } catch (const std::exception&) {
                // A leftover table has a name of its own.
            }
        }
        MainWindowTest::TearDown();
    }

    /// On a connection of the test's own.
    void execute(const std::string& sql) const
    {
        testsupport::executeOnTestServer(db::ServerType::PostgreSql, server_, sql);
    }

    // Reads over a connection other than the window's, so rows of a transaction the window has not
    // committed do not appear. The values come back as text in the order of n, hence the
    // comparisons with "1" and "2".
    std::vector<std::string> committedRows() const
    {
        return testsupport::firstColumnOnTestServer(
            db::ServerType::PostgreSql, server_, "SELECT n FROM " + table_ + " ORDER BY n");
    }

    /// text with every "$T" replaced by the test's table.
    std::string sql(std::string text) const
    {
        return testsupport::withTable(std::move(text), table_);
    }

    // On, the text is cut at semicolons and each statement is run and logged by itself; off, it
    // goes to the server as one command. The setting is read at run time, so a test may switch it
    // while connected.
    void useScripts(bool on)
    {
        auto& server = GlobalSettings().Config.Servers[kPostgres];
        server.Terminator = ";";
        server.UseTerminator = on;
    }

    // Replaces the whole editor text and runs it as a query whose rows go to the grid. Nothing is
    // checked here, so a test can also use it for a query that must fail.
    void query(const std::string& text)
    {
        window->SetEditorText(sql(text));
        window->sb_open->click();
    }

    // Like query, but through the execute button: the text runs as a script or a single command
    // and leaves no rows in the grid.
    void command(const std::string& text)
    {
        window->SetEditorText(sql(text));
        window->sb_execute->click();
    }

    /// Lets the application go idle once, as after every batch of events.
    static void idle()
    {
        // A nested event loop is needed because the test body itself never returns to the
        // application's loop. The 20 ms let waiting events be handled and the idle work after them
        // run.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }

    QAbstractItemModel* grid() const { return window->DBGrid1->model(); }
    int gridRow() const { return window->DBGrid1->currentIndex().row(); }
    void click(Navigator::Button button) const { window->DBNavigator1->button(button)->click(); }

    testsupport::TestServer server_;
    // Empty until startConnected has connected; TearDown takes that as the sign that there is no
    // table to drop.
    std::string table_;
};

TEST_F(RunTest, QueryShowsTheGridAndAFailureTheResultTab)
{
    startConnected();
    // The log tab is put in front first, so that finding the grid in front afterwards proves that
    // the query switched to it.
    window->PageControl1->setCurrentIndex(1);
    query("SELECT n, n * 10 AS tenfold FROM generate_series(1, 3) AS s(n)");
    EXPECT_EQ(window->PageControl1->currentIndex(), 0) << "a query shows the grid";
    EXPECT_EQ(window->DataSource1->dataset(), window->SDQuery1);
    EXPECT_EQ(grid()->rowCount(), 3);
    EXPECT_EQ(grid()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("tenfold"));
    EXPECT_EQ(window->ResultLines(), QStringList { "Ok" });
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the cursor is restored";

    query("SELECT no_such_column");
    EXPECT_EQ(window->PageControl1->currentIndex(), 1) << "a failed query shows the log";
    EXPECT_FALSE(window->SDQuery1->isActive());
    EXPECT_EQ(grid()->rowCount(), 0);
    ASSERT_EQ(dialogs.count("errorReport"), 1);
    // The server's whole message, its detail lines included, after the first run's line.
    const QString message = dialogs.texts("errorReport")[0];
    EXPECT_TRUE(message.contains(QStringLiteral("no_such_column"))) << message.toStdString();
    // The box shows the message with a full stop added and the log shows it without, so the last
    // character is cut off before the two are compared.
    EXPECT_EQ(window->ResultLines().join('\n'), QStringLiteral("Ok\n") + message.chopped(1));
    EXPECT_EQ(dialogs.calls().back().caption, QStringLiteral("Quarvel"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Back to the grid, since the failed query has already brought the log forward and the
    // command's own switch would not be seen.
    window->PageControl1->setCurrentIndex(0);
    useScripts(false);
    command("INSERT INTO $T VALUES (1)");
    EXPECT_EQ(window->PageControl1->currentIndex(), 1) << "a command shows the log";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(RunTest, NavigatorAndGridMoveTheSameRecordAndACommandEmptiesTheGrid)
{
    startConnected();
    window->m_open->trigger();
    // With 2500 rows the result is longer than the first block the dataset reads, so going to the
    // last record has to fetch the rest.
    query("SELECT n, 'row ' || n AS label FROM generate_series(1, 2500) AS s(n)");
    db::Dataset& dataset = *window->SDQuery1;
    EXPECT_EQ(gridRow(), 0);
    click(Navigator::nbNext);
    click(Navigator::nbNext);
    // Record numbers count from 0, like grid rows: two steps from record 0 give 2, and the last of
    // 2500 is 2499.
    EXPECT_EQ(dataset.recNo(), 2u);
    EXPECT_EQ(gridRow(), 2);

    // The other direction: choosing a cell in the grid moves the dataset, whichever column the
    // cell is in.
    window->DBGrid1->setCurrentIndex(grid()->index(40, 1));
    EXPECT_EQ(dataset.recNo(), 40u);
    click(Navigator::nbLast);
    EXPECT_EQ(dataset.recNo(), 2499u);
    EXPECT_EQ(gridRow(), 2499);
    EXPECT_EQ(grid()->rowCount(), 2500);
    EXPECT_FALSE(window->DBNavigator1->button(Navigator::nbNext)->isEnabled());
    click(Navigator::nbFirst);
    EXPECT_EQ(gridRow(), 0);

    useScripts(true);
    command("INSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (2)");
    EXPECT_FALSE(dataset.isActive());
    EXPECT_EQ(grid()->rowCount(), 0) << "a command runs on the grid's dataset";
    EXPECT_EQ(grid()->columnCount(), 0);
    EXPECT_FALSE(window->DBNavigator1->button(Navigator::nbRefresh)->isEnabled());
    EXPECT_EQ(committedRows(), (std::vector<std::string> { "1", "2" }));
}

TEST_F(RunTest, ScriptErrorBoxHasOneCancelButtonAndComesBeforeTheMessageInTheLog)
{
    // The real box for this one question; the rest of the program's questions stay scripted.
    testsupport::RoutedDialogs routed(dialogs, { "scriptError" });
    startConnected(&routed);
    useScripts(true);
    GlobalSettings().Config.ContAfterErr = true;
    GlobalSettings().Config.AutoCommit = true;

    struct Seen {
        QString title;
        QString text;
        QStringList buttons;
        QStringList logBefore;
        // Starts as a shape the test does not expect, so if no override cursor is set while the
        // box is up, the check for the arrow fails.
        Qt::CursorShape cursor = Qt::BlankCursor;
    } seen;
    int boxes = 0;
    // The box is modal and keeps command() from returning, so it has to be examined from a timer
    // that its own event loop serves. Until a message box is active the function sets the timer
    // again every 10 ms; once it has clicked the button it does not, so it answers one box.
    std::function<void()> inspect = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, inspect);
            return;
        }
        ++boxes;
        seen.title = box->windowTitle();
        seen.text = box->text();
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text();
        // Copied while the box is still open: after the click the script goes on and adds the
        // message and the next "Ok" to the log.
        seen.logBefore = window->ResultLines();
        if (const QCursor* c = QGuiApplication::overrideCursor())
            seen.cursor = c->shape();
        box->buttons().first()->click();
    };
    // Must be set before command(), which returns only after the box has been answered.
    QTimer::singleShot(10, inspect);
    command("INSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (2)");

    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(seen.title, QStringLiteral("Error"));
    EXPECT_EQ(seen.buttons, QStringList { "Cancel" });
    EXPECT_TRUE(seen.text.contains(QStringLiteral("duplicate key"))) << seen.text.toStdString();
    EXPECT_EQ(seen.logBefore, QStringList { "Ok" }) << "the lines before the failure are shown";
    EXPECT_EQ(seen.cursor, Qt::ArrowCursor) << "the box is not under the wait cursor";
    EXPECT_EQ(window->ResultLines(), QStringList { "Ok" } + seen.text.split('\n') + QStringList { "Ok" });
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The second INSERT repeats the key 1 and fails. Although the button says Cancel, the third
    // one still runs, because ContAfterErr is on, which leaves 1 and 2.
    EXPECT_EQ(committedRows(), (std::vector<std::string> { "1", "2" }));
}

TEST_F(RunTest, HistoryButtonsFollowTheHistoryWhenIdle)
{
    startConnected();
    useScripts(true);
    QAction* prev = window->a_Prev;
    QAction* next = window->a_next;
    // Gives the two buttons as letters, "P" for previous and "N" for next, with "-" for a disabled
    // one. It goes idle first because the buttons are brought up to date only then.
    const auto state = [&] {
        idle();
        return std::string(prev->isEnabled() ? "P" : "-") + (next->isEnabled() ? "N" : "-");
    };
    EXPECT_EQ(state(), "--");

    const std::string a = "SELECT 1 AS a", b = "SELECT 2 AS b", c = "SELECT 3 AS c;";
    query(a);
    EXPECT_EQ(state(), "P-");
    query(b);
    EXPECT_EQ(state(), "P-");
    // After a query the first step back returns the text just run, here b, and the second returns
    // a. That is why "P-" already holds after a single query.
    window->sb_prev->click();
    EXPECT_EQ(window->EditorText(), b);
    EXPECT_EQ(state(), "P-");
    window->sb_prev->click();
    EXPECT_EQ(window->EditorText(), a);
    EXPECT_EQ(state(), "-N");
    window->sb_next->click();
    EXPECT_EQ(window->EditorText(), b);
    EXPECT_EQ(state(), "P-");
    command(c);
    EXPECT_EQ(window->History->Count(), 3);
    // After a script the cursor stands on the new entry itself: a, b and c are 0, 1 and 2, and the
    // cursor is 2. One step back therefore gives b, not c, and b has a neighbour on both sides.
    EXPECT_EQ(window->History->Cursor, 2);
    EXPECT_EQ(state(), "P-");
    window->sb_prev->click();
    EXPECT_EQ(window->EditorText(), b);
    EXPECT_EQ(state(), "PN");
}

// A script leaves the cursor on its own entry, so with one entry there is nothing before or after
// it. A query in its place would have enabled the previous button.
TEST_F(RunTest, ScriptOnAFreshHistoryLeavesBothButtonsDisabled)
{
    startConnected();
    useScripts(true);
    command("SELECT 1;");
    idle();
    EXPECT_EQ(window->History->Count(), 1);
    EXPECT_FALSE(window->a_Prev->isEnabled());
    EXPECT_FALSE(window->a_next->isEnabled());
}

TEST_F(RunTest, HiddenTransactionItemsWorkOnTheNativeConnection)
{
    startConnected();
    useScripts(false);
    // Nothing has been started yet, so this commit must fail with a message and no more; the count
    // of 1 at the end shows that the later items raised no further error.
    window->m_commit->trigger();
    EXPECT_EQ(window->ResultLines(), QStringList { db::Connection::kNoTransaction });
    EXPECT_EQ(dialogs.texts("errorReport"), QStringList { QStringLiteral("No transaction is active.") });

    window->m_starttransaction->trigger();
    command("INSERT INTO $T VALUES (1)");
    window->m_rollback->trigger();
    window->m_starttransaction->trigger();
    command("INSERT INTO $T VALUES (2)");
    window->m_commit->trigger();
    // Row 1 went with the rollback and row 2 was committed. The separate connection sees the
    // difference, which the window's own session would not prove.
    EXPECT_EQ(committedRows(), std::vector<std::string> { "2" });
    EXPECT_EQ(dialogs.count("errorReport"), 1);
}

TEST_F(RunTest, ReportSqlIntoResultsKeepsEveryLineOfALongScript)
{
    startConnected();
    useScripts(true);
    GlobalSettings().Config.Sql2Log = true;
    std::string script;
    // CR LF inside the statement makes it two lines in the log. With the rule before it and the
    // "Ok" after it that is four lines a statement, 6000 in all.
    for (int i = 1; i <= 1500; ++i)
        script += "INSERT INTO $T\r\nVALUES (" + std::to_string(i) + ");\r\n";
    command(script);

    const QStringList lines = window->ResultLines();
    ASSERT_EQ(lines.size(), 1500 * 4);
    for (int i = 0; i < 1500; i += 499) {
        const QString table = QString::fromStdString(table_);
        EXPECT_EQ(lines.mid(4 * i, 4),
            (QStringList { QStringLiteral("-----------------"), QStringLiteral("INSERT INTO ") + table,
                QStringLiteral("VALUES (%1)").arg(i + 1), QStringLiteral("Ok") }));
    }
    EXPECT_EQ(committedRows().size(), 1500u);
}

// A function body between dollar quotes is one statement: the DELETE inside it is created with
// the function, not run on its own; an unclosed dollar quote runs nothing of its script.
TEST_F(RunTest, ADollarQuotedFunctionBodyIsNotCutAtItsSemicolons)
{
    startConnected();
    useScripts(true);
    GlobalSettings().Config.ContAfterErr = true;
    // These rows are there to be lost: if the body were cut at its semicolons, its DELETE would
    // run by itself and empty the table.
    execute(sql("INSERT INTO $T VALUES (1), (2)"));
    const std::string function = "f_" + table_;
    command("CREATE FUNCTION " + function
        + "() RETURNS void AS $$ BEGIN INSERT INTO $T VALUES (3); "
          "DELETE FROM $T; END $$ LANGUAGE plpgsql;\r\n"
          "SELECT $body$ a; b $body$;");
    EXPECT_EQ(dialogs.count("scriptError"), 0) << dialogs.texts("scriptError").join(' ').toStdString();
    // Two statements, two lines: the CREATE FUNCTION, and the SELECT whose quoted text has a
    // semicolon between tagged dollar quotes.
    EXPECT_EQ(window->ResultLines(), (QStringList { "Ok", "Ok" }));
    EXPECT_EQ(committedRows(), (std::vector<std::string> { "1", "2" })) << "nothing of the body ran";

    window->Clearresult1->trigger();
    // The tag $y$ does not close $x$, so the string runs to the end of the text. The script is
    // refused before its first statement, and row 5 is not inserted.
    command("INSERT INTO $T VALUES (5);\r\nDO $x$ BEGIN DELETE FROM $T; END $y$;");
    EXPECT_EQ(dialogs.texts("errorReport"), QStringList { "Unclosed string." });
    EXPECT_EQ(committedRows(), (std::vector<std::string> { "1", "2" })) << "nothing of the script ran";
    // TearDown drops only the table, so the function has to be removed here.
    execute("DROP FUNCTION " + function + "()");
}

// After a script run the editor shows where it failed: each failed statement underlined, the
// caret at the first; an unclosed string or comment gets the caret where it begins. The editor
// keeps its LF line ends while the run's text has CR LF.
TEST_F(RunTest, TheEditorShowsWhereAScriptFailed)
{
    startConnected();
    useScripts(true);
    GlobalSettings().Config.ContAfterErr = true;
    views::SqlEditor& editor = *window->PlusMemo1;
    // The caret as a byte position in the editor's text, which can be compared directly with what
    // std::string::find returns.
    const auto caret = [&] { return editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS); };
    const std::string text
        = sql("INSERT INTO $T VALUES (1);\n\n-- the next one fails\nINSERT INTO nosuch VALUES (2);\n"
              "INSERT INTO $T VALUES (3);\n  SELECT n FROM\n    nosuch_either;\n");
    // Byte range from the start of one piece of text to the end of the next occurrence of another.
    // The expected marks thus leave out the comment and blanks before a statement and the
    // semicolon after it. Three line ends come before the first failure, so positions counted in
    // the CR LF text would be three too high.
    const auto range = [&](const std::string& from, const std::string& to) {
        const auto at = static_cast<long>(text.find(from));
        return std::pair(at, static_cast<long>(text.find(to, static_cast<std::size_t>(at)) + to.size()));
    };
    window->SetEditorText(text);
    window->sb_execute->click();
    EXPECT_EQ(dialogs.count("scriptError"), 2);
    EXPECT_EQ(editor.faultMarks().ranges(),
        (std::vector<std::pair<long, long>> {
            range("INSERT INTO nosuch", "(2)"), range("SELECT n", "nosuch_either") }));
    EXPECT_EQ(caret(), range("INSERT INTO nosuch", "(2)").first);
    EXPECT_EQ(committedRows(), (std::vector<std::string> { "1", "3" }));

    // Rows 1 and 3 are in the table now, so their INSERTs break the primary key and all four
    // statements fail. The first of them begins the text, hence the caret at 0.
    window->sb_execute->click();
    EXPECT_EQ(editor.faultMarks().ranges().size(), 4u) << "run again, the rows that are there fail as well";
    EXPECT_EQ(caret(), 0);
    editor.setFocus();
    QTest::keyClicks(&editor, " ");
    EXPECT_TRUE(editor.faultMarks().ranges().empty()) << "the text changed";

    // Each case names the piece of text where the caret must end up. The second is given with CR
    // LF, and both bytes count: "SELECT 1;" is 9 bytes, so the comment opens at 11. In the first,
    // the semicolon after the open quote belongs to the string and ends nothing.
    const struct {
        std::string text;
        std::string message;
        std::string where;
    } unclosed[] = {
        { "SELECT 1;\nSELECT 'never closed\n;", "Unclosed string.", "'never" },
        { "SELECT 1;\r\n/* open\r\nSELECT 2;", "Unclosed comments.", "/* open" },
        { "SELECT 1;\nDO $body$ BEGIN NULL; END $bod$;\n", "Unclosed string.", "$body$" },
    };
    for (const auto& c : unclosed) {
        dialogs.clearCalls();
        window->SetEditorText(c.text);
        window->sb_execute->click();
        EXPECT_EQ(dialogs.texts("errorReport"), QStringList { QString::fromStdString(c.message) });
        EXPECT_EQ(caret(), static_cast<long>(c.text.find(c.where))) << c.text;
        // Nothing was run, so no statement has failed and none is underlined; only the caret shows
        // the place.
        EXPECT_TRUE(editor.faultMarks().ranges().empty());
    }
}

// Run SQL file: the file dialog of Load SQL file, then the file as a script, its failures in the
// log with their number and line; the editor keeps its text and its marks, the history stays.
TEST_F(RunTest, RunSqlFileRunsAFileWithoutTheEditor)
{
    startConnected();
    useScripts(true);
    auto& config = GlobalSettings().Config;
    config.ContAfterErr = true;
    config.AutoCommit = true;
    views::SqlEditor& editor = *window->PlusMemo1;
    // Leaves one failed statement marked and an entry in the history, so that the later
    // comparisons have something the file run could have disturbed.
    command("INSERT INTO nosuch VALUES (0);\nSELECT 1");
    const auto marks = editor.faultMarks().ranges();
    ASSERT_EQ(marks.size(), 1u);
    const std::string editorText = window->EditorText();
    const int historyCount = window->History->Count();
    window->Clearresult1->trigger();
    window->PageControl1->setCurrentIndex(0);
    dialogs.clearCalls();

    testsupport::TempDir dir;
    // The name has a letter beyond ASCII, as UTF-8 bytes. The literal is in two parts because the
    // "e" that follows is a hex digit and would be read into the escape.
    const std::string path = dir.file("donn\xc3\xa9" "es.sql");
    testsupport::writeFile(path,
        sql("INSERT INTO $T VALUES (1);\r\n\r\nINSERT INTO nosuch\r\n  VALUES (2);\r\nINSERT INTO $T VALUES "
            "(3)\r\n"));
    dialogs.answerOpenFile(QString::fromStdString(path));
    window->m_runfile->trigger();

    // The server's message may take more than one line.
    const QStringList log = window->ResultLines();
    ASSERT_GE(log.size(), 3) << log.join('\n').toStdString();
    EXPECT_EQ(log.first(), "Run file " + QString::fromStdString(path));
    // The log puts the number and line before the server's message, and the box shows the message
    // alone. Only its first line is compared here, as the rest would follow on lines of its own.
    EXPECT_EQ(log[1], "Statement 2, line 3: " + dialogs.texts("scriptError").value(0).section('\n', 0, 0));
    EXPECT_TRUE(log.last().startsWith("3 statements, 1 failed, ")) << log.last().toStdString();
    EXPECT_EQ(dialogs.count("scriptError"), 1);
    EXPECT_EQ(dialogs.count("errorReport"), 0);
    EXPECT_EQ(committedRows(), (std::vector<std::string> { "1", "3" }));
    EXPECT_EQ(window->PageControl1->currentIndex(), 1) << "the Result tab";

    const platform::FileRequest loadRequest = views::sqlFileRequest({});
    EXPECT_EQ(dialogs.lastFileRequest().filters, loadRequest.filters) << "the dialog of Load SQL file";
    EXPECT_EQ(window->EditorText(), editorText);
    EXPECT_EQ(editor.faultMarks().ranges(), marks);
    EXPECT_EQ(window->History->Count(), historyCount);

    // Cancel runs nothing; the next dialog opens on the file run last.
    dialogs.answerOpenFile(std::nullopt);
    window->m_runfile->trigger();
    EXPECT_EQ(dialogs.lastFileRequest().lastFile, QString::fromStdString(path));
    // A cancelled dialog does not even write the "Run file" line, so the log is the same as
    // before.
    EXPECT_EQ(window->ResultLines(), log);
}

TEST_F(RunTest, RunSqlFileSaysWhatItCannotRun)
{
    startConnected();
    useScripts(true);
    testsupport::TempDir dir;
    const std::string unclosed = dir.file("unclosed.sql");
    testsupport::writeFile(unclosed, sql("INSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES ('2);\n"));
    // This file is never written, so reading it fails with the system's reason.
    const std::string missing = dir.file("gone.sql");
    const struct {
        std::string path;
        QString message;
    } cases[] = {
        { unclosed, "Unclosed string at line 2" },
        { missing, QString::fromStdString("Cannot read " + missing + ": No such file or directory") },
    };
    for (const auto& c : cases) {
        // Log and calls are emptied for each case, as both would otherwise still hold those of the
        // case before.
        window->Clearresult1->trigger();
        dialogs.clearCalls();
        dialogs.answerOpenFile(QString::fromStdString(c.path));
        window->m_runfile->trigger();
        EXPECT_EQ(
            window->ResultLines(), QStringList({ "Run file " + QString::fromStdString(c.path), c.message }));
        EXPECT_EQ(dialogs.texts("errorReport"), QStringList { c.message + "." });
        // Both refusals come before any statement runs, so they use the general error box and not
        // the one for a failed statement.
        EXPECT_EQ(dialogs.count("scriptError"), 0);
    }
    EXPECT_EQ(committedRows(), std::vector<std::string> {});
}

} // namespace
