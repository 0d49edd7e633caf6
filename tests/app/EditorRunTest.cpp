// The editor and the runs together, in the main window on PostgreSQL and on SQLite through
// ODBC: the history keeps the text being typed; the statement at the caret, or the selection,
// runs as a query or as one command, marked in the editor while it goes.
#include "ConnectFixture.h"
#include "exec/RunTarget.h"
#include "exec/SqlRunner.h"
#include "exec/TSqlHistory.h"
#include "settings/TGlobal.h"
#include "views/DBGrid.h"
#include "views/EditorIndicators.h"
#include "views/SentMark.h"
#include "views/SqlEditor.h"

#include <QAction>
#include <QComboBox>
#include <QEventLoop>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <unistd.h>

namespace {

struct Server {
    const char* name;
    int kind;
    const char* prefix;
};

void PrintTo(const Server& server, std::ostream* out)
{
    *out << server.name;
}

const Server kServers[] = {
    { "PostgreSQL", 8, "QUARVEL_PG" },
    { "SqliteViaOdbc", 0, "QUARVEL_ODBC_SQLITE" },
};

class EditorRunTest : public apptest::WindowTableTest, public testing::WithParamInterface<Server> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(connectToTestServer(GetParam().kind, GetParam().prefix));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        nameTable("caret", GetParam().kind);
    }

    settings::TConfigServer& rules() const { return settings::GlobalSettings().Config.Servers[GetParam().kind]; }
    void useTerminator(bool on)
    {
        rules().UseTerminator = on;
        rules().Terminator = ";";
    }

    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const
    {
        return window->PlusMemo1->SendScintilla(message, wParam, lParam);
    }
    void setText(const std::string& text, long caret)
    {
        window->SetEditorText(text);
        window->PlusMemo1->setFocus();
        send(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(caret));
    }
    /// The first column's title in the grid: which query ran.
    QString gridTitle() const { return window->DBGrid1->model()->headerData(0, Qt::Horizontal).toString(); }
    std::string lastEntry() const { return (*window->History)[window->History->Count() - 1]; }
    /// Where the mark of the text sent lies; (-1, -1) for none.
    std::pair<long, long> marked() const
    {
        const long length = send(QsciScintillaBase::SCI_GETLENGTH);
        for (long pos = 0; pos < length; ++pos) {
            if (send(QsciScintillaBase::SCI_INDICATORVALUEAT, views::kSentIndicator, pos) != 0)
                return { pos, send(QsciScintillaBase::SCI_INDICATOREND, views::kSentIndicator, pos) };
        }
        return { -1, -1 };
    }

    /// Types into the emptied editor as the user does.
    void type(const char* text)
    {
        window->Clearinput1->trigger();
        window->PlusMemo1->setFocus();
        QTest::keyClicks(window->PlusMemo1, QString::fromUtf8(text));
    }

    /// "P" and "N" for the enabled history buttons, once the application went idle.
    std::string buttons() const
    {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        return std::string(window->a_Prev->isEnabled() ? "P" : "-") + (window->a_next->isEnabled() ? "N" : "-");
    }
};

TEST_P(EditorRunTest, SteppingBackKeepsTheTextBeingTyped)
{
    type("SELECT 1 AS ran");
    window->sb_open->click();
    ASSERT_EQ(window->ResultLines(), QStringList { "Ok" });
    type("SELECT 2 AS typed");
    EXPECT_EQ(buttons(), "P-");

    window->sb_prev->click();
    EXPECT_EQ(window->EditorText(), "SELECT 1 AS ran");
    EXPECT_EQ(buttons(), "-N") << "from the last entry on to the typed text";
    window->sb_next->click();
    EXPECT_EQ(window->EditorText(), "SELECT 2 AS typed");
    EXPECT_EQ(buttons(), "P-");
    EXPECT_EQ(window->History->Count(), 1) << "the typed text is no entry";
    EXPECT_EQ(dialogs.count("errorReport"), 0);
}

struct CaretCase {
    const char* where;
    long caret;
    const char* column; // the title of the query that runs
    std::string entry; // the text the history gets
};

TEST_P(EditorRunTest, QueryAtTheCaretRunsTheStatementAroundIt)
{
    useTerminator(true);
    //                 0             14             29 30       39
    const std::string text = "SELECT 1 AS a;\nSELECT 2 AS b;\n\n-- third\nSELECT 3 AS c;\n";
    const CaretCase cases[] = {
        { "in the first", 3, "a", "SELECT 1 AS a" },
        { "right after its terminator", 14, "a", "SELECT 1 AS a" },
        { "in the second", 20, "b", "SELECT 2 AS b" },
        { "on the blank line after it", 30, "b", "SELECT 2 AS b" },
        { "in the comment before the third", 33, "c", "SELECT 3 AS c" },
        { "at the end", static_cast<long>(text.size()), "c", "SELECT 3 AS c" },
    };
    for (const CaretCase& c : cases) {
        SCOPED_TRACE(c.where);
        setText(text, c.caret);
        window->Clearresult1->trigger();
        window->PageControl1->setCurrentIndex(1);
        QTest::keyClick(window->PlusMemo1, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(gridTitle(), c.column);
        EXPECT_EQ(window->PageControl1->currentIndex(), 0) << "a query shows the grid";
        EXPECT_EQ(window->ResultLines(), QStringList { "Ok" });
        EXPECT_EQ(lastEntry(), c.entry) << "the history gets the text that ran";
        EXPECT_EQ(window->EditorText(), text.substr(0, 14) + "\r\n" + "SELECT 2 AS b;\r\n\r\n-- third\r\nSELECT 3 AS c;\r\n")
            << "the editor keeps its text";
    }
    EXPECT_EQ(window->History->Count(), 6);
    EXPECT_EQ(dialogs.count("errorReport"), 0);
}

// The same log lines, errors and history as the query run: here with the text reported, and a
// query that fails.
TEST_P(EditorRunTest, QueryAtTheCaretLogsAndFailsAsTheQueryRun)
{
    useTerminator(true);
    settings::GlobalSettings().Config.Sql2Log = true;
    setText("SELECT 7 AS g;\nSELECT * FROM no_such_table_here;", 20);
    window->a_openstatement->trigger();
    EXPECT_EQ(window->PageControl1->currentIndex(), 1) << "a failed query shows the log";
    const QStringList log = window->ResultLines();
    ASSERT_GE(log.size(), 3) << log.join('\n').toStdString();
    EXPECT_EQ(log[0], exec::SqlRunner::kSeparator);
    EXPECT_EQ(log[1], "SELECT * FROM no_such_table_here");
    ASSERT_EQ(dialogs.count("errorReport"), 1);
    EXPECT_EQ(platform::errorReportText(log.mid(2).join('\n')), dialogs.texts("errorReport")[0])
        << "the message, in the log and reported";
    EXPECT_EQ(window->History->Count(), 0) << "a failed query adds nothing";

    send(QsciScintillaBase::SCI_GOTOPOS, 3);
    window->a_openstatement->trigger();
    EXPECT_EQ(window->ResultLines().mid(static_cast<int>(log.size())),
        QStringList({ exec::SqlRunner::kSeparator, "SELECT 7 AS g", "Ok" }));
}

// Use terminator off: the block of lines between blank lines, sent with CR LF line ends.
TEST_P(EditorRunTest, WithoutTerminatorTheBlockOfLinesRuns)
{
    useTerminator(false);
    const std::string text = "SELECT 1 AS a\n\nSELECT 2\n  AS b\n\n";
    setText(text, 19); // in "  AS b"
    window->a_openstatement->trigger();
    EXPECT_EQ(gridTitle(), "b");
    EXPECT_EQ(lastEntry(), "SELECT 2\r\n  AS b");
    setText(text, 14); // the blank line after the first block
    window->a_openstatement->trigger();
    EXPECT_EQ(gridTitle(), "a");
    EXPECT_EQ(dialogs.count("errorReport"), 0);
}

TEST_P(EditorRunTest, TheSelectionRunsAsItIsAndIsMarkedForAMoment)
{
    useTerminator(true);
    setText("SELECT 4 AS d; SELECT 5 AS e; SELECT 6 AS f;", 0);
    send(QsciScintillaBase::SCI_SETSEL, 15, 28);
    window->a_openstatement->trigger();
    EXPECT_EQ(gridTitle(), "e");
    EXPECT_EQ(lastEntry(), "SELECT 5 AS e");
    EXPECT_EQ(marked(), std::make_pair(15L, 28L)) << "what was sent stays marked a moment";
    EXPECT_TRUE(QTest::qWaitFor([this] { return marked().first < 0; }, 4 * views::SentMark::kShownMs));

    send(QsciScintillaBase::SCI_GOTOPOS, 33);
    window->a_openstatement->trigger();
    EXPECT_EQ(gridTitle(), "f");
    EXPECT_EQ(marked(), std::make_pair(30L, 43L)) << "the statement, without its terminator";
}

// The command at the caret is the single-command run: the statement goes as one command, a
// failure is logged and reported without the script's error box, and only a success goes into
// the history.
TEST_P(EditorRunTest, CommandAtTheCaretRunsTheStatementAsOneCommand)
{
    makeTable();
    useTerminator(true);
    const std::string text = sql("INSERT INTO $T VALUES (1);\nINSERT INTO $T VALUES (2);\nINSERT INTO no_such_table_here VALUES (3);");
    const long second = static_cast<long>(text.find("(2)"));
    setText(text, second);
    QTest::keyClick(window->PlusMemo1, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(rows(), std::vector<std::string>({ "2" }));
    EXPECT_EQ(window->PageControl1->currentIndex(), 1);
    EXPECT_EQ(window->ResultLines(), QStringList { "Ok" });
    EXPECT_EQ(lastEntry(), sql("INSERT INTO $T VALUES (2)"));

    send(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(text.size()));
    window->a_executestatement->trigger();
    EXPECT_EQ(dialogs.count("scriptError"), 0) << "no script error box for one command";
    ASSERT_EQ(dialogs.count("errorReport"), 1);
    EXPECT_EQ(platform::errorReportText(window->ResultLines().mid(1).join('\n')), dialogs.texts("errorReport")[0])
        << "the message, in the log and reported";
    EXPECT_EQ(window->History->Count(), 1);
    EXPECT_EQ(rows(), std::vector<std::string>({ "2" }));
}

TEST_P(EditorRunTest, NothingToSendRunsNothingAndACutFailureIsReported)
{
    useTerminator(true);
    setText("  \n\n", 1);
    window->a_openstatement->trigger();
    window->a_executestatement->trigger();
    setText("SELECT 1 AS a;;", 14); // on the empty statement
    window->a_openstatement->trigger();
    EXPECT_TRUE(window->ResultLines().isEmpty());
    EXPECT_EQ(window->History->Count(), 0);

    setText("SELECT 1 AS a;\nSELECT 'open", 20);
    window->a_openstatement->trigger();
    EXPECT_EQ(dialogs.texts("errorReport"), QStringList({ "Unclosed string." }));
    EXPECT_TRUE(window->ResultLines().isEmpty()) << "nothing ran";
    setText("SELECT 1 AS a;\nSELECT 'open", 3);
    window->a_openstatement->trigger();
    EXPECT_EQ(gridTitle(), "a") << "a statement complete before the fault still runs";
}

INSTANTIATE_TEST_SUITE_P(Servers, EditorRunTest, testing::ValuesIn(kServers),
    [](const testing::TestParamInfo<Server>& info) { return std::string(info.param.name); });

} // namespace
