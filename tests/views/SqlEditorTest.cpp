/*
 * Drives the SQL editor as a shown widget with key, mouse, drag and paint events and reads text,
 * styles and caret back through Scintilla messages. Highlighting follows the painting, so the
 * tests paint before they read styles, and most compare them with what styleSql gives for the
 * whole text. A large file loads in steps from the event loop; tests wait for that, or complete it
 * with a key or finishLoading. Undo runs on the editor's own history, with Scintilla's switched
 * off. The changes spy counts the signals and is cleared after the preparation of a test.
 */
#include "views/SqlEditor.h"

#include "EditorFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "views/SqlHighlighter.h"
#include "views/SqlScanner.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace views {
namespace {

using Sci = QsciScintillaBase;

// A style as a letter: '.' default, 'K' keyword, 's' string, 'c' comment.
char letter(long style)
{
    return style == StyleKeyword ? 'K' : style == StyleString ? 's' : style == StyleComment ? 'c' : '.';
}

// The styles styleSql gives [from, to) of text, as letters.
std::string referenceStyles(const std::string& text, long from, long to)
{
    std::vector<char> styles(text.size());
    // The whole text is styled although a part is asked for, because the state at from depends on
    // everything before it: an open comment or quote may begin far above. The empty braces give
    // the default rules.
    styleSql(text, {}, styles.data());
    std::string out;
    for (long pos = from; pos < to; ++pos)
        out += letter(styles[static_cast<std::size_t>(pos)]);
    return out;
}

// Compares long texts without printing them whole: the first difference and its surroundings.
::testing::AssertionResult sameText(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    // Shows up to 20 characters before the difference and 40 in all: a difference at 100 prints 80
    // to 119. at never goes beyond the shorter text, so substr cannot throw.
    const std::size_t from = at < 20 ? 0 : at - 20;
    return ::testing::AssertionFailure()
        << "sizes " << actual.size() << " and " << expected.size() << ", first difference at " << at << ": ["
        << actual.substr(from, 40) << "] instead of [" << expected.substr(from, 40) << "]";
}

class SqlEditorTest : public editortest::ShownEditorTest {
protected:
    // repaint() paints at once, while update() would leave it to the event loop, and the styles
    // read next could still be the old ones.
    void paint() { editor.viewport()->repaint(); }
    long caret() { return send(Sci::SCI_GETCURRENTPOS); }
    std::string selected()
    {
        const long from = send(Sci::SCI_GETSELECTIONSTART);
        const long to = send(Sci::SCI_GETSELECTIONEND);
        // The offsets count bytes of the control's own text, while wholeText writes line ends as
        // CR LF. The two fit each other as long as the line ends before the selection are CR LF
        // already.
        return editor.wholeText().substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    }
    // The styles the editor shows for [from, to), as letters.
    std::string styles(long from, long to)
    {
        std::string out;
        for (long pos = from; pos < to; ++pos)
            out += letter(send(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(pos)));
        return out;
    }
    // Where the lines shown begin and where the line after them begins (-1 past the end).
    std::pair<long, long> shownRange()
    {
        // Wrapping is off, so visible lines and document lines have the same numbers. Where the
        // view reaches past the last line, callers have to take length() as the end of the range.
        const long first = send(Sci::SCI_GETFIRSTVISIBLELINE);
        return { send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(first)),
            send(Sci::SCI_POSITIONFROMLINE,
                static_cast<unsigned long>(first + send(Sci::SCI_LINESONSCREEN))) };
    }
    void type(const char* text) { QTest::keyClicks(&editor, QString::fromUtf8(text)); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&editor, key, modifiers);
    }
    QPoint pointAt(long pos)
    {
        // The few pixels move the point from the edge of the character into its cell, so a click
        // there lands on this character and not on its neighbour.
        return { static_cast<int>(send(Sci::SCI_POINTXFROMPOSITION, 0, pos)) + 2,
            static_cast<int>(send(Sci::SCI_POINTYFROMPOSITION, 0, pos)) + 4 };
    }

    QSignalSpy changes { &editor, &SqlEditor::changed };
    testsupport::ScriptedDialogs dialogs;
    testsupport::TempDir dir;
};

// ---- configuration

TEST_F(SqlEditorTest, IsConfiguredAsThePaneNeedsIt)
{
    const QFont font = editor.editorFont();
    EXPECT_EQ(font.family(), "Courier New");
    EXPECT_EQ(font.pointSize(), 10);
    // QFont holds the name asked for, QFontInfo the font that was really found, which may be
    // another one where Courier New is not installed.
    EXPECT_TRUE(QFontInfo(font).fixedPitch()) << "the fallback for Courier New is fixed-pitch";
    EXPECT_EQ(send(Sci::SCI_GETWRAPMODE), Sci::SC_WRAP_NONE);
    EXPECT_EQ(send(Sci::SCI_GETCARETWIDTH), 2);
    EXPECT_EQ(send(Sci::SCI_GETTABWIDTH), 8);
    EXPECT_EQ(send(Sci::SCI_GETMARGINLEFT), 8);
    EXPECT_EQ(send(Sci::SCI_GETMARGINRIGHT), 8);
    for (unsigned long margin = 0; margin < 5; ++margin)
        EXPECT_EQ(send(Sci::SCI_GETMARGINWIDTHN, margin), 0) << margin;
    EXPECT_EQ(send(Sci::SCI_GETOVERTYPE), 0);
    EXPECT_EQ(send(Sci::SCI_GETUNDOCOLLECTION), 0) << "the history is ours";
    EXPECT_EQ(send(Sci::SCI_GETCODEPAGE), Sci::SC_CP_UTF8);
    QTest::mouseMove(editor.viewport(), pointAt(0));
    EXPECT_EQ(editor.viewport()->cursor().shape(), Qt::IBeamCursor) << "over the text";
    EXPECT_FALSE(editor.canUndo());
    EXPECT_FALSE(editor.canRedo());
    // Only while the text does not fit.
    EXPECT_FALSE(editor.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(editor.verticalScrollBar()->isVisible());
    // 300 columns and 100 line ends go beyond the 640 by 400 pixels in both directions.
    editor.replaceWholeText(std::string(300, 'x') + std::string(100, '\n'));
    paint();
    QApplication::processEvents();
    EXPECT_TRUE(editor.horizontalScrollBar()->isVisible());
    EXPECT_TRUE(editor.verticalScrollBar()->isVisible());
}

TEST_F(SqlEditorTest, StylesLookAsSpecified)
{
    struct Look {
        int style;
        bool bold;
        bool italic;
        QColor colour;
    };
    // The full look: the editor has painted, and the event loop has run after it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return editor.highlighter()->hasFullFaces(); }));
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    for (const Look& look :
        { Look { StyleDefault, false, false, text }, Look { StyleKeyword, true, false, text },
            Look { StyleString, false, false, QColor(0x80, 0x40, 0x00) },
            Look { StyleComment, false, true, QColor(0x00, 0x00, 0xFF) } }) {
        const auto style = static_cast<unsigned long>(look.style);
        // The Qt port keeps the Qt weight, negated.
        EXPECT_EQ(std::abs(send(Sci::SCI_STYLEGETWEIGHT, style)) >= QFont::Bold, look.bold) << look.style;
        EXPECT_EQ(send(Sci::SCI_STYLEGETITALIC, style) != 0, look.italic) << look.style;
        const long fore = send(Sci::SCI_STYLEGETFORE, style);
        // Scintilla keeps a colour with red in the low byte. 16512 is 0x4080, so red is 0x80,
        // green 0x40 and blue 0; 16711680 is 0xFF0000, which is pure blue here.
        EXPECT_EQ(QColor(fore & 0xFF, (fore >> 8) & 0xFF, (fore >> 16) & 0xFF), look.colour) << look.style;
        EXPECT_EQ(send(Sci::SCI_STYLEGETBACK, style), send(Sci::SCI_STYLEGETBACK, Sci::STYLE_DEFAULT))
            << "the background is never changed";
    }
    // The stored colour words of the form: 16512 brown, 16711680 blue.
    EXPECT_EQ(send(Sci::SCI_STYLEGETFORE, StyleString), 16512);
    EXPECT_EQ(send(Sci::SCI_STYLEGETFORE, StyleComment), 16711680);
}

// The faces of the keyword and comment styles as the control holds them.
struct Faces {
    bool keywordBold;
    bool commentItalic;
    bool operator==(const Faces&) const = default;
};

void PrintTo(const Faces& f, std::ostream* os)
{
    *os << "keyword " << (f.keywordBold ? "bold" : "plain") << ", comment "
        << (f.commentItalic ? "italic" : "plain");
}

Faces facesOf(SqlEditor& editor)
{
    return { std::abs(editor.SendScintilla(Sci::SCI_STYLEGETWEIGHT, StyleKeyword)) >= QFont::Bold,
        editor.SendScintilla(Sci::SCI_STYLEGETITALIC, StyleComment) != 0 };
}

constexpr Faces kPlain { false, false };
constexpr Faces kFull { true, true };

// The editors here are never shown, so no paint can have brought the bold and italic faces: the
// text alone has to. The control and the highlighter's own fonts are both checked, as they could
// differ.
TEST_F(SqlEditorTest, TheBoldAndItalicFacesComeWithTheFirstText)
{
    const std::string path = dir.file("faces.sql");
    testsupport::writeFile(path, "select 1 -- one\n");
    struct Way {
        const char* name;
        std::function<void(SqlEditor&)> putText;
    };
    // The casts call through the base class, so text that does not come by the editor's own
    // functions is covered too; a key and a paste come in by yet other ways.
    const Way ways[] = {
        { "replaceWholeText", [](SqlEditor& e) { e.replaceWholeText("select 1 -- one"); } },
        { "loadFile", [&](SqlEditor& e) { e.loadFile(QString::fromStdString(path)); } },
        { "QsciScintilla::setText", [](SqlEditor& e) { static_cast<QsciScintilla&>(e).setText("select"); } },
        { "QsciScintilla::insert", [](SqlEditor& e) { static_cast<QsciScintilla&>(e).insert("select"); } },
        { "a typed key", [](SqlEditor& e) { QTest::keyClick(&e, Qt::Key_S); } },
        { "paste",
            [](SqlEditor& e) {
                QApplication::clipboard()->setText("-- pasted");
                e.paste();
            } },
    };
    for (const Way& way : ways) {
        SqlEditor fresh;
        EXPECT_EQ(facesOf(fresh), kPlain) << way.name << ": nothing can show them yet";
        way.putText(fresh);
        EXPECT_GT(fresh.SendScintilla(Sci::SCI_GETLENGTH), 0) << way.name;
        EXPECT_EQ(facesOf(fresh), kFull) << way.name;
        EXPECT_TRUE(fresh.highlighter()->defaultFont(StyleKeyword).bold()) << way.name;
        EXPECT_TRUE(fresh.highlighter()->defaultFont(StyleComment).italic()) << way.name;
    }
}

// Notes the faces the control holds as each paint of the editor begins.
class FacesAtPaint : public QObject {
public:
    explicit FacesAtPaint(SqlEditor& editor)
        : editor_(editor)
    {
        // The paint events of a scroll area go to its viewport, so the filter has to sit there. It
        // runs before the viewport handles the event and so sees the faces that paint starts with.
        // Returning false lets the painting go on.
        editor.viewport()->installEventFilter(this);
    }
    std::vector<Faces> seen;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            seen.push_back(facesOf(editor_));
        return false;
    }

private:
    SqlEditor& editor_;
};

TEST_F(SqlEditorTest, TheBoldAndItalicFacesFollowTheFirstPaintOfAnEmptyEditor)
{
    SqlEditor fresh;
    FacesAtPaint paints(fresh);
    fresh.resize(300, 200);
    fresh.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !paints.seen.empty(); }));
    // The wait collected at least one paint. The first must have begun with plain faces; the full
    // ones come later from the event loop, while the text is still empty.
    EXPECT_EQ(paints.seen.front(), kPlain) << "the first frame shows no keyword or comment";
    EXPECT_TRUE(QTest::qWaitFor([&] { return facesOf(fresh) == kFull; }));
    EXPECT_EQ(fresh.SendScintilla(Sci::SCI_GETLENGTH), 0);
}

// ---- highlighting through the control

TEST_F(SqlEditorTest, HighlightsWhatIsShown)
{
    // One comment runs over three lines, a doubled quote stays inside its string, and a quote is
    // left open at a line end. The expected styles come from styleSql; two ranges are also written
    // out as letters, so an error common to both sides would still show there.
    const std::string text = "SELECT a, 'from' FROM t -- where\r\n"
                             "/* one\r\n"
                             "two select\r\n"
                             "three */ where x = 'it''s'\r\n"
                             "order by \"by\" 'open\r\n"
                             "select*";
    editor.replaceWholeText(text);
    paint();
    EXPECT_EQ(styles(0, length()), referenceStyles(text, 0, length()));
    EXPECT_EQ(styles(0, 6), "KKKKKK");
    EXPECT_EQ(styles(10, 16), "ssssss");
}

TEST_F(SqlEditorTest, TypingRestylesTheFollowingLines)
{
    editor.replaceWholeText("x\r\nselect 1\r\nfrom t\r\n");
    paint();
    // x and its line end take three bytes, so select begins at 3. The two typed characters move it
    // to 5; Backspace takes away the star alone, which ends the comment and leaves select at 4.
    EXPECT_EQ(styles(3, 9), "KKKKKK");
    send(Sci::SCI_GOTOPOS, 0);
    type("/*");
    paint();
    EXPECT_EQ(styles(5, 11), "cccccc") << "an open comment runs on over the next lines";
    EXPECT_EQ(styles(14, 18), "cccc");
    key(Qt::Key_Backspace);
    paint();
    EXPECT_EQ(styles(4, 10), "KKKKKK");
}

// A large text is styled only where it is shown; a jump far into it finds the state there by a
// fast scan, and what is shown matches styling the whole text.
TEST_F(SqlEditorTest, StylesALargeTextOnlyWhereItIsShown)
{
    std::string text;
    for (int block = 0; block < 450; ++block) {
        text += "/* comment\r\n  select in a comment\r\n*/\r\n";
        for (int line = 0; line < 100; ++line)
            text += "insert into t values (1, 'it''s', \"x\") -- note\r\n";
    }
    text += "/* open to the end\r\nselect\r\nfrom\r\n";
    ASSERT_GT(text.size(), 2'000'000u);
    auto shown = [&] { return shownRange(); };

    editor.replaceWholeText(text);
    paint();
    key(Qt::Key_End, Qt::ControlModifier);
    paint();
    auto [top, bottom] = shown();
    EXPECT_EQ(styles(top, length()), referenceStyles(text, top, length()));
    EXPECT_EQ(styles(length() - 4, length()), "cccc") << "the open comment reaches the end";
    EXPECT_GT(editor.highlighter()->styledWindow().first, 1'000'000)
        << "the text before the view was not styled";

    // Back into the middle, then scrolling up by pages: each view is styled as the whole text would be.
    send(Sci::SCI_GOTOPOS, static_cast<unsigned long>(text.size() / 2));
    paint();
    for (int page = 0; page < 5; ++page) {
        std::tie(top, bottom) = shown();
        EXPECT_EQ(styles(top, bottom), referenceStyles(text, top, bottom)) << "page " << page;
        key(Qt::Key_PageUp);
        paint();
    }

    // An edit at the top moves everything after it; one before the last comment ends it.
    send(Sci::SCI_GOTOPOS, 0);
    type("x ");
    key(Qt::Key_End, Qt::ControlModifier);
    paint();
    std::tie(top, bottom) = shown();
    EXPECT_EQ(styles(top, length()), referenceStyles(editor.wholeText(), top, length()));
    send(Sci::SCI_GOTOPOS, static_cast<unsigned long>(length() - 34));
    type("-- ");
    paint();
    std::tie(top, bottom) = shown();
    EXPECT_EQ(styles(top, length()), referenceStyles(editor.wholeText(), top, length()));
    EXPECT_EQ(styles(length() - 14, length() - 8), "KKKKKK") << "select is a keyword again";
}

// Dollar-quoted bodies run over many lines: wherever the view lands (a far jump, pages down and
// up, an edit inside a body or above it), what is shown is what styling the whole text gives.
TEST_F(SqlEditorTest, ShowsDollarQuotedBodiesAsStringsWhereverTheViewIs)
{
    std::string text;
    // The opening delimiter is $body$, so the "$$" and the quotes inside a body are plain string
    // content and must not change the state.
    for (int block = 0; block < 700; ++block) {
        text += "CREATE FUNCTION f() RETURNS void AS $body$\r\nBEGIN\r\n";
        for (int line = 0; line < 60; ++line)
            text += "  INSERT INTO t VALUES (1, 'it''s'); -- $$ is no closer here\r\n";
        text += "END $body$ LANGUAGE plpgsql;\r\n";
    }
    text += "DO $$ open to the end\r\nselect\r\n";
    ASSERT_GT(text.size(), 2'500'000u);
    // Styles the edited text as a whole on each call, so the expectation follows the edits made so
    // far. A bottom of -1 means that the view reaches the end.
    auto expectViewAsWhole = [&](const char* where) {
        const auto [top, bottom] = shownRange();
        const long end = bottom < 0 ? length() : bottom;
        EXPECT_EQ(styles(top, end), referenceStyles(editor.wholeText(), top, end)) << where;
    };

    editor.replaceWholeText(text);
    paint();
    key(Qt::Key_End, Qt::ControlModifier);
    paint();
    expectViewAsWhole("at the end");
    EXPECT_EQ(styles(length() - 8, length()), "ssssssss") << "the open dollar quote reaches the end";

    send(Sci::SCI_GOTOPOS, static_cast<unsigned long>(text.size() / 2));
    paint();
    for (int page = 0; page < 4; ++page) {
        key(Qt::Key_PageDown);
        paint();
        expectViewAsWhole("paging down");
    }
    for (int page = 0; page < 8; ++page) {
        key(Qt::Key_PageUp);
        paint();
        expectViewAsWhole("paging up");
    }

    // Inside a body: "$body" does not close it, "$body$" does.
    const long line = send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret()));
    send(Sci::SCI_GOTOPOS, static_cast<unsigned long>(send(Sci::SCI_POSITIONFROMLINE, line) + 2));
    type(" $body");
    paint();
    expectViewAsWhole("an unfinished delimiter inside a body");
    // Together with the characters typed before, this completes $body$ and ends the body here. The
    // delimiter that used to close it now opens a new quote, so the styles change far below the
    // edit.
    type("$ ");
    paint();
    expectViewAsWhole("a delimiter that closes the body early");

    // "$$" at the top opens a quote that the first "$$" of the first body closes.
    key(Qt::Key_Home, Qt::ControlModifier);
    type("$$ ");
    paint();
    expectViewAsWhole("the top");
    key(Qt::Key_End, Qt::ControlModifier);
    paint();
    expectViewAsWhole("the end after an edit at the top");
}

// A SET TERM of the text changes the terminator a run cuts with, and with it whether a "$"
// opens a dollar quote: the editor shows the text as the run cuts it.
TEST_F(SqlEditorTest, DollarQuotesFollowTheTerminatorThatSetTermSets)
{
    // As the cases below show, the first field turns cutting at a terminator on, the second is the
    // terminator and the third is the Spaces required setting.
    const ScriptRules semicolon { true, ";", false, false };
    struct Case {
        const char* name;
        ScriptRules rules;
        std::string text;
        std::string styles;
    };
    // Trace of the first case: its first three lines have 14, 5 and 14 bytes, and x with a blank
    // 2, which makes 35 places of default style. After SET TERM has brought back the semicolon,
    // "$$ a; $$" is one string of 8, and the semicolon inside does not cut it.
    const Case cases[] = {
        { "$$ is the terminator until SET TERM brings back ;", semicolon,
            "SET TERM $$ ;\nx $$\nSET TERM ; $$\nx $$ a; $$", "...................................ssssssss" },
        { "a kind that cuts at $$ gets dollar quotes after SET TERM ;", { true, "$$", false, false },
            "x $$ a $$\nSET TERM ; $$\nx $$ a; $$", "..........................ssssssss" },
        { "with Spaces required", { true, ";", true, false }, "set term $$ ;\nx $$\nset term ; $$\nx $$ a $$",
            "...................................sssssss" },
        { "SET TERM in a comment changes nothing", semicolon, "-- SET TERM $$ ;\nx $$ a $$",
            "cccccccccccccccc...sssssss" },
        { "without Use terminator nothing is cut", { false, ";", false, false }, "SET TERM $$ ;\nx $$ a $$",
            "................sssssss" },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.text.size(), c.styles.size()) << c.name;
        // The rules stay with the editor from case to case, so each case sets its own before its
        // text goes in.
        editor.setScriptRules(c.rules);
        editor.replaceWholeText(c.text);
        paint();
        EXPECT_EQ(styles(0, length()), c.styles) << c.name;
    }

    // Far into a large text, and after an edit at its top that takes the SET TERM away.
    editor.setScriptRules(semicolon);
    std::string text = "SET TERM $$ ;\r\n";
    while (text.size() < 3'000'000)
        text += "insert into t values (1, 'a; b');\r\n";
    text += "x $$ a $$\r\n";
    editor.replaceWholeText(text);
    key(Qt::Key_End, Qt::ControlModifier);
    paint();
    // The last line has 9 bytes and its line end 2, so this range is the line without its end.
    EXPECT_EQ(styles(length() - 11, length() - 2), ".........") << "$$ ends the long statement and the next";
    key(Qt::Key_Home, Qt::ControlModifier);
    // Shift+Down from the start selects the first line with its line end, so Delete takes out the
    // whole SET TERM line. The far end must then be worked out again with the semicolon, and once
    // more when the line is typed back.
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Delete);
    key(Qt::Key_End, Qt::ControlModifier);
    paint();
    EXPECT_EQ(styles(length() - 11, length() - 2), "..sssssss") << "without the SET TERM line";
    key(Qt::Key_Home, Qt::ControlModifier);
    type("set term $$ ;");
    key(Qt::Key_Return);
    key(Qt::Key_End, Qt::ControlModifier);
    paint();
    EXPECT_EQ(styles(length() - 11, length() - 2), ".........");
}

// What was worked out for a far view (its window, the checkpoints of the scan) must give way
// to an edit before it.
TEST_F(SqlEditorTest, AnEditAtTheTopReachesTheFarEnd)
{
    std::string text;
    while (text.size() < 2'500'000)
        text += "insert into t values (1, 'a -- b', \"/*\") -- no closer here\r\n";
    text += "select 1\r\n";
    editor.replaceWholeText(text);
    key(Qt::Key_End, Qt::ControlModifier);
    paint();
    const long select = length() - 10;
    EXPECT_EQ(styles(select, select + 6), "KKKKKK");
    key(Qt::Key_Home, Qt::ControlModifier);
    type("/*");
    key(Qt::Key_End, Qt::ControlModifier);
    paint();
    EXPECT_EQ(styles(select + 2, select + 8), "cccccc") << "the comment now runs to the end";
    key(Qt::Key_Home, Qt::ControlModifier);
    key(Qt::Key_Delete);
    key(Qt::Key_End, Qt::ControlModifier);
    paint();
    EXPECT_EQ(styles(select + 1, select + 7), "KKKKKK");
}

// ---- text in and out

TEST_F(SqlEditorTest, ReadsBackWhatWasTypedWithCrLfLineEnds)
{
    type("select 1");
    key(Qt::Key_Return);
    type("from dual");
    EXPECT_EQ(editor.wholeText(), "select 1\r\nfrom dual");
    // The letter has no key code of its own here, so it is sent as the text of a key event; it has
    // to arrive as its two UTF-8 bytes.
    QTest::sendKeyEvent(
        QTest::Click, &editor, Qt::Key_unknown, QString::fromUtf8("\xc4\x8d"), Qt::NoModifier);
    EXPECT_EQ(editor.wholeText(), "select 1\r\nfrom dual\xc4\x8d") << "typed text is UTF-8";
}

TEST_F(SqlEditorTest, ReplacingTheWholeTextEmptiesTheHistory)
{
    type("abc");
    ASSERT_TRUE(editor.canUndo());
    changes.clear();
    editor.replaceWholeText("select\n1");
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(editor.wholeText(), "select\r\n1");
    EXPECT_FALSE(editor.canUndo());
    EXPECT_FALSE(editor.canRedo());
    editor.undo();
    EXPECT_EQ(editor.wholeText(), "select\r\n1") << "the previous text cannot be brought back";
}

// ---- loading

struct LoadCase {
    const char* name;
    std::string file;
    std::string text;
};

void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class SqlEditorLoad : public SqlEditorTest, public ::testing::WithParamInterface<LoadCase> { };

TEST_P(SqlEditorLoad, GivesTheFileBytesWithCrLfLineEnds)
{
    const std::string path = dir.file("script.sql");
    testsupport::writeFile(path, GetParam().file);
    type("old");
    changes.clear();
    editor.loadFile(QString::fromStdString(path));
    EXPECT_EQ(editor.wholeText(), GetParam().text);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(editor.canUndo());
    EXPECT_FALSE(editor.canRedo());
}

// wholeText gives line ends as CR LF, and LF CR counts as one end: "mixed" has four ends, not
// five. The bytes of the single-byte cases are no valid UTF-8 and still have to come back
// unchanged. The explicit length of 26 keeps the NUL and what follows it inside the string.
INSTANTIATE_TEST_SUITE_P(Files, SqlEditorLoad,
    ::testing::Values(LoadCase { "crlf", "select 1\r\nfrom t\r\n", "select 1\r\nfrom t\r\n" },
        LoadCase { "lf_only", "select 1\nfrom t\nwhere x", "select 1\r\nfrom t\r\nwhere x" },
        LoadCase { "cr_only", "select 1\rfrom t", "select 1\r\nfrom t" },
        LoadCase { "lf_cr", "select 1\n\rfrom t\n\r", "select 1\r\nfrom t\r\n" },
        LoadCase { "mixed", "a\r\nb\nc\rd\n\re", "a\r\nb\r\nc\r\nd\r\ne" },
        LoadCase {
            "nul_in_the_middle", std::string("select 1\nfrom\0 hidden\nrest", 26), "select 1\r\nfrom" },
        LoadCase { "latin1_byte_for_byte", "insert into t values ('Gr\xfc\xdf', '\xe9t\xe9')\r\n",
            "insert into t values ('Gr\xfc\xdf', '\xe9t\xe9')\r\n" },
        LoadCase { "cp1250_byte_for_byte", "select '\x9a\xe8\xf8\x9e\xfd\xe1\xed\xe9'",
            "select '\x9a\xe8\xf8\x9e\xfd\xe1\xed\xe9'" },
        LoadCase { "empty", "", "" }),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(SqlEditorTest, LoadsALargeFileInStepsAndCompletesItBeforeAKey)
{
    std::string file;
    // Each line carries the offset it starts at, so a part that was lost, doubled or put in
    // another order shows up in the comparison.
    while (file.size() < 3'000'000)
        file += "insert into t values (" + std::to_string(file.size()) + ", 'x');\n";
    const std::string path = dir.file("large.sql");
    testsupport::writeFile(path, file);
    editor.loadFile(QString::fromStdString(path));
    EXPECT_TRUE(editor.isLoading()) << "the first screen comes before the whole file";
    EXPECT_LT(length(), static_cast<long>(file.size()));
    paint();
    EXPECT_EQ(styles(0, 6), "KKKKKK");

    // A key acts on the whole text: Ctrl+End goes to the true end.
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_FALSE(editor.isLoading());
    type("-- end");
    std::string expected;
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] == '\n' ? expected += "\r\n" : expected += file[i];
    EXPECT_TRUE(sameText(editor.wholeText(), expected + "-- end"));
    EXPECT_TRUE(editor.canUndo());
    // How many steps the typing made does not matter; the loop goes back as far as the history
    // reaches, which must be the loaded text and not an empty one.
    while (editor.canUndo())
        editor.undo();
    EXPECT_TRUE(sameText(editor.wholeText(), expected));
    EXPECT_FALSE(editor.canUndo()) << "the load itself cannot be undone";
}

TEST_F(SqlEditorTest, LoadInTheBackgroundEndsOnItsOwn)
{
    std::string file;
    while (file.size() < 1'500'000)
        file += "select 1 from dual;\n";
    const std::string path = dir.file("many.sql");
    testsupport::writeFile(path, file);
    editor.loadFile(QString::fromStdString(path));
    ASSERT_TRUE(editor.isLoading());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor.isLoading(); }, 5000));
    // The control keeps the file's single line feeds, so its length is that of the file. It is
    // wholeText that turns them into CR LF.
    EXPECT_EQ(length(), static_cast<long>(file.size()));
    EXPECT_EQ(send(Sci::SCI_GETREADONLY), 0);
}

// Each paint of a line lays all of it out, so a load that keeps extending a line of megabytes
// takes the rest of the file at its next step instead of a paint of the growing line at every
// step. (Hidden: the test is about the steps, and a paint of the whole line would only cost.)
TEST_F(SqlEditorTest, ALoadThatExtendsAVeryLongLineTakesTheRestAtItsNextStep)
{
    const std::string line = "select '" + std::string(10 * 1024 * 1024, 'x') + "' from dual";
    const std::string path = dir.file("line.sql");
    testsupport::writeFile(path, line);
    editor.hide();
    editor.loadFile(QString::fromStdString(path));
    ASSERT_TRUE(editor.isLoading());
    const long firstPart = length();
    // Growth of the text marks the next step of the load. For the one long line this step must
    // bring the rest; the second half of the test shows that a file of about the same size with
    // short lines is still loading after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return length() > firstPart; }, 60000));
    EXPECT_FALSE(editor.isLoading());
    EXPECT_EQ(length(), static_cast<long>(line.size()));

    // Lines of ordinary length still come in step by step.
    std::string lines;
    while (lines.size() < 10 * 1024 * 1024)
        lines += "insert into t values (1, 'x');\n";
    testsupport::writeFile(path, lines);
    editor.loadFile(QString::fromStdString(path));
    const long start = length();
    ASSERT_TRUE(QTest::qWaitFor([&] { return length() > start; }, 60000));
    EXPECT_TRUE(editor.isLoading());
    editor.finishLoading();
}

TEST_F(SqlEditorTest, OpenFileCommandAsksWithTheFiltersAndRemembersTheName)
{
    const std::string path = dir.file("first.sql");
    testsupport::writeFile(path, "select 1");
    dialogs.answerOpenFile(QString::fromStdString(path));
    editor.openFileCommand(dialogs, &editor);
    EXPECT_EQ(editor.wholeText(), "select 1");
    const platform::FileOpenRequest& request = dialogs.lastFileRequest();
    EXPECT_EQ(request.filters,
        QStringList({ "SQL (*.ddl,*.sql,*.txt) (*.ddl *.sql *.txt)", "All files (*.*) (*)" }));
    EXPECT_TRUE(request.labelsOnly);
    EXPECT_EQ(request.defaultSuffix, "sql");
    EXPECT_FALSE(request.mustExist);
    EXPECT_TRUE(request.lastFile.isEmpty());

    dialogs.answerOpenFile(std::nullopt);
    editor.openFileCommand(dialogs, &editor);
    // The request carries the name from the first command; it is recorded although this second
    // dialog is cancelled.
    EXPECT_EQ(dialogs.lastFileRequest().lastFile, QString::fromStdString(path));
}

TEST_F(SqlEditorTest, CancellingTheFileDialogChangesNothing)
{
    type("keep");
    changes.clear();
    dialogs.answerOpenFile(std::nullopt);
    editor.openFileCommand(dialogs, &editor);
    EXPECT_EQ(editor.wholeText(), "keep");
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(editor.canUndo());
}

TEST_F(SqlEditorTest, AFileThatCannotBeOpenedIsReportedAndChangesNothing)
{
    type("keep");
    changes.clear();
    const QString missing = QString::fromStdString(dir.file("missing.sql"));
    dialogs.answerOpenFile(missing);
    editor.openFileCommand(dialogs, &editor);
    EXPECT_EQ(dialogs.texts("errorReport"), QStringList({ "Cannot open file " + missing + "." }));
    EXPECT_EQ(dialogs.calls().back().caption, "Quarvel");
    EXPECT_EQ(editor.wholeText(), "keep");
    EXPECT_EQ(changes.count(), 0);
    // The failed open must leave the history too: undo still takes back the typed text.
    ASSERT_TRUE(editor.canUndo());
    editor.undo();
    EXPECT_EQ(editor.wholeText(), "");

    dialogs.answerOpenFile(QString::fromStdString(dir.path()));
    editor.openFileCommand(dialogs, &editor);
    EXPECT_EQ(dialogs.count("errorReport"), 2) << "a folder is not a file";
}

// ---- clear input

TEST_F(SqlEditorTest, ClearInputEmptiesTextAndHistory)
{
    type("select");
    changes.clear();
    editor.clearInput();
    EXPECT_EQ(editor.wholeText(), "");
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(editor.canUndo());
    EXPECT_FALSE(editor.canRedo());
    editor.clearInput();
    EXPECT_EQ(changes.count(), 1) << "clearing an empty editor changes nothing";
}

// ---- undo and redo

TEST_F(SqlEditorTest, UndoAndRedoFollowTheEdgeCasesOfTheButtons)
{
    type("ab");
    EXPECT_TRUE(editor.canUndo());
    EXPECT_FALSE(editor.canRedo());
    EXPECT_GE(changes.count(), 2) << "every key is a change";
    // The loop does not depend on how many steps two keys make, but the single redo below brings
    // back both letters, so they form one step.
    while (editor.canUndo())
        editor.undo();
    EXPECT_EQ(editor.wholeText(), "");
    EXPECT_FALSE(editor.canUndo());
    EXPECT_TRUE(editor.canRedo());
    editor.redo();
    EXPECT_EQ(editor.wholeText(), "ab");
    editor.undo();
    type("x");
    EXPECT_FALSE(editor.canRedo()) << "a new edit drops the redo steps";
    EXPECT_EQ(editor.wholeText(), "x");
}

TEST_F(SqlEditorTest, UndoKeysActOnTheSameHistory)
{
    type("select x");
    key(Qt::Key_Z, Qt::ControlModifier);
    // Typing is grouped by words: the x after the blank is one step and "select " the one before,
    // so two undos empty the text.
    EXPECT_EQ(editor.wholeText(), "select ");
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.wholeText(), "");
    key(Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(editor.wholeText(), "select ");
    EXPECT_TRUE(editor.canRedo());
}

TEST_F(SqlEditorTest, EachActionIsOneStep)
{
    editor.replaceWholeText("select a, b from t");
    // Replacing a selection deletes and inserts, and both have to be one step. The text set before
    // it is no step, so nothing is left after one undo.
    send(Sci::SCI_SETSEL, 7, 11); // "a, b"
    type("x");
    EXPECT_EQ(editor.wholeText(), "select x from t");
    editor.undo();
    EXPECT_EQ(editor.wholeText(), "select a, b from t") << "typing over a selection is undone at once";
    EXPECT_FALSE(editor.canUndo());

    QApplication::clipboard()->setText("1\n2");
    send(Sci::SCI_GOTOPOS, 0);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor.wholeText(), "1\r\n2select a, b from t");
    editor.undo();
    EXPECT_EQ(editor.wholeText(), "select a, b from t");
}

// Text dropped on the editor goes in where it is dropped, as one step of the history.
TEST_F(SqlEditorTest, ADropInsertsTheTextAsOneStep)
{
    editor.replaceWholeText("select  from t");
    paint();
    QMimeData data;
    data.setText(QStringLiteral("a, b"));
    // select and one blank have 7 bytes, so the drop goes between the two blanks.
    const QPointF at = pointAt(7);
    // The events come in the order of a real drag: enter, move, drop. The move has to be accepted,
    // since Qt delivers no drop where it was refused.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(editor.viewport(), &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(editor.viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    changes.clear();
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(editor.viewport(), &drop);
    EXPECT_EQ(editor.wholeText(), "select a, b from t");
    EXPECT_EQ(changes.count(), 1);
    editor.undo();
    EXPECT_EQ(editor.wholeText(), "select  from t");
    EXPECT_FALSE(editor.canUndo());
}

TEST_F(SqlEditorTest, UndoHistoryIsBoundedByBytes)
{
    editor.insert(QString(40000, 'a'));
    EXPECT_TRUE(editor.canUndo());
    send(Sci::SCI_DOCUMENTEND);
    // 40000 and 30000 bytes are together more than the history holds, so the older step is
    // dropped. The text itself keeps both, and undo stops at the a's.
    editor.insert(QString(30000, 'b'));
    EXPECT_TRUE(editor.canUndo());
    editor.undo();
    EXPECT_EQ(editor.wholeText(), std::string(40000, 'a'));
    EXPECT_FALSE(editor.canUndo()) << "the oldest step went to make room";

    // A step that is too large on its own is not recorded. The redo step of the b's goes as well,
    // since it was made for the text before this insertion. The text still gets its 65537
    // characters.
    editor.insert(QString(65537, 'c'));
    EXPECT_FALSE(editor.canUndo()) << "a step over the limit is not kept";
    EXPECT_FALSE(editor.canRedo());
    EXPECT_EQ(length(), 40000 + 65537);
}

TEST_F(SqlEditorTest, ContextMenuOffersTheEditCommandsOnTheSameHistory)
{
    type("select");
    send(Sci::SCI_SETSEL, 0, 3);
    std::unique_ptr<QMenu> menu(editor.createContextMenu(&editor));
    QStringList texts;
    QList<QAction*> commands;
    for (QAction* action : menu->actions()) {
        // Separators are left out, so the indexes below count commands: 0 is Undo, 1 Redo and 2
        // Cut. Redo is off because nothing was undone, Cut is on because of the selection.
        if (action->isSeparator())
            continue;
        texts << action->text();
        commands << action;
    }
    EXPECT_EQ(texts, QStringList({ "&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "&Select all" }));
    EXPECT_TRUE(commands[0]->isEnabled());
    EXPECT_FALSE(commands[1]->isEnabled());
    EXPECT_TRUE(commands[2]->isEnabled());
    changes.clear();
    commands[0]->trigger();
    EXPECT_EQ(editor.wholeText(), "");
    EXPECT_EQ(changes.count(), 1);
}

// ---- keys and mouse

// The horizontal scroll bar shows while a line of the whole text does not fit, and only then:
// also after the long line is deleted, undone, cleared, replaced or scrolled out of view.
TEST_F(SqlEditorTest, TheHorizontalScrollBarShowsOnlyWhileALineDoesNotFit)
{
    QScrollBar* bar = editor.horizontalScrollBar();
    auto shows = [&] {
        paint();
        QApplication::processEvents();
        return bar->isVisible();
    };
    const std::string longLine(200, 'x');
    editor.replaceWholeText("select 1\r\n" + longLine + "\r\nfrom t");
    EXPECT_TRUE(shows());

    // Lines count from 0 in Scintilla, so this is the long line. Shift+End selects its text
    // without the line end, which is why an empty line remains.
    send(Sci::SCI_GOTOLINE, 1);
    key(Qt::Key_End, Qt::ShiftModifier);
    key(Qt::Key_Delete);
    EXPECT_EQ(editor.wholeText(), "select 1\r\n\r\nfrom t");
    EXPECT_FALSE(shows()) << "the long line was deleted";
    editor.undo();
    EXPECT_TRUE(shows()) << "undone";
    send(Sci::SCI_GOTOLINE, 1);
    send(Sci::SCI_LINEEND);
    // 200 columns less 150 leave 50, which fit the 640 pixels; the 150 typed after that make it
    // too long again.
    for (int i = 0; i < 150; ++i)
        key(Qt::Key_Backspace);
    EXPECT_FALSE(shows()) << "typed back to a short line";
    type(std::string(150, 'y').c_str());
    EXPECT_TRUE(shows()) << "typed long again";

    // The long line far below the view still counts; a short text in its place does not.
    std::string text = longLine + "\r\n";
    for (int i = 0; i < 2000; ++i)
        text += "short line\r\n";
    editor.replaceWholeText(text);
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(shows()) << "the long line is out of view";
    editor.clearInput();
    EXPECT_FALSE(shows()) << "Clear input";
    editor.replaceWholeText(longLine);
    EXPECT_TRUE(shows());
    editor.replaceWholeText("select 1");
    EXPECT_FALSE(shows()) << "a history recall";

    // A tab counts to the next tab stop; a longer font makes the same line wider.
    editor.replaceWholeText(std::string(20, '\t'));
    EXPECT_TRUE(shows()) << "twenty tabs are 160 columns";
    // 60 columns fit at 10 points, so the bar seen below comes from the font or the zoom alone.
    editor.replaceWholeText(std::string(60, 'z'));
    EXPECT_FALSE(shows());
    QFont font = editor.editorFont();
    font.setPointSize(30);
    editor.setEditorFont(font);
    EXPECT_TRUE(shows()) << "the same line in a larger font";
    font.setPointSize(10);
    editor.setEditorFont(font);
    EXPECT_FALSE(shows());
    for (int i = 0; i < 6; ++i)
        key(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_TRUE(shows()) << "zoomed in";
}

TEST_F(SqlEditorTest, InsertSwitchesToOverwriteWithAWideCaret)
{
    editor.replaceWholeText("abcd");
    // With the caret at 1 the two typed letters take the places of b and c. The block caret needs
    // a character to stand on, so at the line end the caret is a line although overwriting is
    // still on.
    send(Sci::SCI_GOTOPOS, 1);
    key(Qt::Key_Insert);
    EXPECT_EQ(send(Sci::SCI_GETOVERTYPE), 1);
    EXPECT_EQ(send(Sci::SCI_GETCARETSTYLE), Sci::CARETSTYLE_BLOCK);
    type("XY");
    EXPECT_EQ(editor.wholeText(), "aXYd");
    key(Qt::Key_End);
    EXPECT_EQ(send(Sci::SCI_GETCARETSTYLE), Sci::CARETSTYLE_LINE) << "no character under the caret";
    key(Qt::Key_Insert);
    EXPECT_EQ(send(Sci::SCI_GETOVERTYPE), 0);
    EXPECT_EQ(send(Sci::SCI_GETCARETSTYLE), Sci::CARETSTYLE_LINE);

    // Shift+Insert and Ctrl+Insert stay paste and copy.
    send(Sci::SCI_SETSEL, 0, 2);
    key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "aX");
    send(Sci::SCI_DOCUMENTEND);
    key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(editor.wholeText(), "aXYdaX");
    EXPECT_EQ(send(Sci::SCI_GETOVERTYPE), 0);
}

TEST_F(SqlEditorTest, CaretWrapsOverLineEnds)
{
    // The control keeps the single line feed given here, so the next line starts at 3, one step
    // from 2.
    editor.replaceWholeText("ab\ncd");
    send(Sci::SCI_GOTOPOS, 2);
    key(Qt::Key_Right);
    EXPECT_EQ(caret(), 3) << "from the end of a line to the start of the next";
    key(Qt::Key_Left);
    EXPECT_EQ(caret(), 2);
}

TEST_F(SqlEditorTest, WordMovesStopAtTheEditorSeparatorsOnly)
{
    editor.replaceWholeText("select count(x), a.b;c:d\te");
    std::vector<long> stops;
    send(Sci::SCI_GOTOPOS, 0);
    for (int i = 0; i < 7; ++i) {
        key(Qt::Key_Right, Qt::ControlModifier);
        stops.push_back(caret());
    }
    // Parentheses belong to words: from 0 the stops are count(x) at 7, a at 17, b at 19, c at 21,
    // d at 23, e at 25 and the end at 26. The comma and the blank after it are passed in one move.
    // Two moves back from 26 go to 25 and 23.
    EXPECT_EQ(stops, (std::vector<long> { 7, 17, 19, 21, 23, 25, 26 }));
    key(Qt::Key_Left, Qt::ControlModifier);
    key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(caret(), 23);
}

// Control bytes are part of words: only tab, space, ",", ".", ":", ";" and line ends separate.
TEST_F(SqlEditorTest, ControlBytesAreNoWordSeparators)
{
    // The literal is in pieces because a hex escape takes in the hex digits that follow: "\x01b"
    // would be one character and not two. There are 8 bytes before e, and the end is at 11.
    editor.replaceWholeText("a\x01"
                            "b\x1f"
                            "c\x0b"
                            "d e\x02"
                            "f");
    paint();
    send(Sci::SCI_GOTOPOS, 0);
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(caret(), 8);
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(caret(), 11);
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, pointAt(2));
    QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {}, pointAt(2));
    EXPECT_EQ(selected(),
        "a\x01"
        "b\x1f"
        "c\x0b"
        "d ");
}

TEST_F(SqlEditorTest, DoubleClickSelectsTheWordWithTheSeparatorsAfterIt)
{
    editor.replaceWholeText("select name, other, count(x) from t");
    paint();
    // A real double-click: a click, then the double-click event.
    auto doubleClick = [&](long pos) {
        QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, pointAt(pos));
        QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {}, pointAt(pos));
    };
    // name starts at 7 and the comma and blank after it end at 13, so a double-click on its second
    // letter selects 7 to 13. The parentheses of count(x) stay with the word.
    doubleClick(8);
    EXPECT_EQ(selected(), "name, ");
    doubleClick(22);
    EXPECT_EQ(selected(), "count(x) ");
    doubleClick(30);
    EXPECT_EQ(selected(), "from ");
}

TEST_F(SqlEditorTest, TheSelectionShowsOnlyWithTheFocus)
{
    QWidget window;
    // The editor of the fixture has nothing to hand the focus to, so this test builds a window of
    // its own with a second widget that takes it. The window has to be active, or setFocus would
    // not give the focus.
    auto* inner = new SqlEditor(&window);
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    inner->setGeometry(0, 0, 300, 100);
    other->setGeometry(0, 100, 300, 20);
    window.resize(300, 120);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    inner->replaceWholeText("select everything here");
    inner->setFocus();
    inner->SendScintilla(Sci::SCI_SETSEL, 0UL, 6L);
    const QColor highlight = inner->palette().color(QPalette::Highlight);
    // Counts pixels of exactly the highlight colour. The limit of 50 just has to tell a painted
    // selection from none, so letters drawn over it do no harm.
    auto highlighted = [&] {
        const QImage image = inner->viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == highlight;
        return count;
    };
    EXPECT_GT(highlighted(), 50);
    other->setFocus();
    ASSERT_FALSE(inner->hasFocus());
    EXPECT_EQ(highlighted(), 0);
    inner->setFocus();
    EXPECT_GT(highlighted(), 50);
}

// Tab (and Shift+Tab) types one tab character in place of the selection; it never indents or
// unindents lines and never moves the focus.
TEST_F(SqlEditorTest, TabTypesATabInPlaceOfTheSelection)
{
    // anchor and caret are byte places. In the second case 3 to 15 covers everything from the
    // second e to the blank before t, with the line end, and leaves "sel" and "t". Overwriting
    // takes the b but not a line end. The last case gives 9 as the caret of an 8-byte text, which
    // Scintilla limits to the end.
    const struct {
        const char* name;
        std::string text;
        long anchor, caret;
        bool overwrite;
        Qt::Key key;
        std::string expected;
    } cases[] = {
        { "empty", "", 0, 0, false, Qt::Key_Tab, "\t" },
        { "a selection over two lines", "select 1\r\nfrom t", 3, 15, false, Qt::Key_Tab, "sel\tt" },
        { "after two leading blanks", "  x", 2, 2, false, Qt::Key_Tab, "  \tx" },
        { "in the leading blanks", "    x", 1, 1, false, Qt::Key_Tab, " \t   x" },
        { "overwrite takes the next character", "abc", 1, 1, true, Qt::Key_Tab, "a\tc" },
        { "overwrite at the line end", "ab\r\nc", 2, 2, true, Qt::Key_Tab, "ab\t\r\nc" },
        { "Shift+Tab", "\tx", 1, 1, false, Qt::Key_Backtab, "\t\tx" },
        { "Shift+Tab over a selection", "  a\r\n  b", 0, 9, false, Qt::Key_Backtab, "\t" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor.replaceWholeText(c.text);
        // Set for each case, since the mode would otherwise stay on after the overwrite cases.
        send(Sci::SCI_SETOVERTYPE, c.overwrite ? 1 : 0);
        send(Sci::SCI_SETSEL, static_cast<unsigned long>(c.anchor), c.caret);
        key(c.key, c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(editor.wholeText(), c.expected);
        EXPECT_TRUE(editor.hasFocus());
    }
    send(Sci::SCI_SETOVERTYPE, 0);
    // Undo reaches the last case alone, as replaceWholeText emptied the history before it.
    editor.undo();
    EXPECT_EQ(editor.wholeText(), "  a\r\n  b") << "one undo step";
}

TEST_F(SqlEditorTest, CtrlIIsLeftToTheWindowMenu)
{
    QWidget window;
    SqlEditor* inner = new SqlEditor(&window);
    QAction clear(&window);
    clear.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    window.addAction(&clear);
    QObject::connect(&clear, &QAction::triggered, inner, &SqlEditor::clearInput);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    inner->setFocus();
    QTest::keyClicks(inner, "select");
    QTest::keyClick(inner, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(inner->wholeText(), "");
}

// ---- font

TEST_F(SqlEditorTest, FontCommandGivesTheEditorTheChosenFont)
{
    QFont chosen(QStringLiteral("DejaVu Sans Mono"), 14);
    dialogs.answerFont(chosen);
    editor.fontCommand(dialogs, &editor);
    EXPECT_EQ(editor.editorFont().family(), "DejaVu Sans Mono");
    EXPECT_EQ(send(Sci::SCI_STYLEGETSIZE, StyleDefault), 14);
    EXPECT_EQ(send(Sci::SCI_STYLEGETSIZE, StyleKeyword), 14);
    // The new font is a regular one, so the bold of keywords and the italic of comments have to be
    // put on top of it again for their styles. The weight may be stored negated, hence abs.
    EXPECT_EQ(std::abs(send(Sci::SCI_STYLEGETWEIGHT, StyleKeyword)), QFont::Bold) << "keywords stay bold";
    EXPECT_NE(send(Sci::SCI_STYLEGETITALIC, StyleComment), 0) << "comments stay italic";

    // nullopt is the cancelled dialog: the font chosen before stays.
    dialogs.answerFont(std::nullopt);
    editor.fontCommand(dialogs, &editor);
    EXPECT_EQ(editor.editorFont().pointSize(), 14);
}

} // namespace
} // namespace views
