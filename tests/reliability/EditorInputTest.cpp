// Hostile files in the SQL editor: a 100 MB file that is one line, a line of a megabyte, a
// 10 MB script whose last string or first comment never closes, and bytes that are no text.
// Each loads whole and reads back as loaded; all but the 100 MB line also paint at their start
// and at their far end and take a key there.
#include "support/TempDir.h"
#include "views/EditorFixture.h"
#include "views/SqlScanner.h"

#include <QTest>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using Sci = QsciScintillaBase;

constexpr std::size_t kMegabyte = 1024 * 1024;

class EditorInput : public editortest::ShownEditorTest {
protected:
    int styleAt(long pos)
    {
        return static_cast<int>(send(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(pos)));
    }

    /// Loads the bytes as a file and waits until the whole file is in.
    void load(const std::string& bytes)
    {
        const std::string path = dir.file("input.sql");
        testsupport::writeFile(path, bytes);
        editor.loadFile(QString::fromStdString(path));
        editor.finishLoading();
        ASSERT_FALSE(editor.isLoading());
    }

    /// Paints the start, goes to the end with Ctrl+End, paints there and types a word.
    void paintBothEndsAndType(const char* word)
    {
        editor.viewport()->repaint();
        QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(send(Sci::SCI_GETCURRENTPOS), length());
        editor.viewport()->repaint();
        EXPECT_FALSE(editor.grab().isNull());
        QTest::keyClicks(&editor, QString::fromLatin1(word));
        editor.viewport()->repaint();
    }

    testsupport::TempDir dir;
};

TEST_F(EditorInput, AHundredMegabyteFileOfOneLineLoadsWhole)
{
    // Loaded and read back without a paint: the control measures a line as a whole whenever it
    // lays it out, which for a line this long takes minutes (see the megabyte line below).
    const std::string line = "select '" + std::string(100 * kMegabyte, 'x') + "' from dual";
    editor.hide();
    load(line);
    EXPECT_EQ(length(), static_cast<long>(line.size()));
    EXPECT_EQ(send(Sci::SCI_GETLINECOUNT), 1);
    const std::string text = editor.wholeText();
    EXPECT_EQ(text.size(), line.size());
    EXPECT_EQ(text.substr(text.size() - 12), "x' from dual");
}

TEST_F(EditorInput, AMegabyteLinePaintsAndTakesKeysAtBothEnds)
{
    std::string line = "insert into t values ";
    for (int i = 0; line.size() < kMegabyte; ++i)
        line += "(" + std::to_string(i) + ", 'abc', 12.5), ";
    line += "(0, '', 0)";
    load(line);
    paintBothEndsAndType(" x");
    EXPECT_EQ(editor.wholeText(), line + " x");
}

TEST_F(EditorInput, ATenMegabyteScriptWhoseLastStringNeverCloses)
{
    std::string script;
    while (script.size() < 10 * kMegabyte)
        script += "insert into t values (1, 'a;b') -- ;\r\n";
    const std::size_t quote = script.size() + 7;
    script += "select 'never closed\r\nselect 1";
    load(script);
    paintBothEndsAndType("");
    // The open string is brown to the end of its line only; the line after it is not.
    EXPECT_EQ(styleAt(static_cast<long>(quote)), views::StyleString);
    EXPECT_EQ(styleAt(length() - 8), views::StyleKeyword) << "select on the next line";
    EXPECT_EQ(editor.wholeText(), script);
}

TEST_F(EditorInput, ATenMegabyteScriptUnderAnOpenComment)
{
    std::string script = "/* never closed\r\n";
    while (script.size() < 10 * kMegabyte)
        script += "insert into t values (1, 'a;b');\r\n";
    load(script);
    paintBothEndsAndType("select");
    // Everything to the end of the text is comment, the typed word too.
    EXPECT_EQ(styleAt(0), views::StyleComment);
    EXPECT_EQ(styleAt(length() - 1), views::StyleComment);
    EXPECT_EQ(editor.wholeText(), script + "select");
}

TEST_F(EditorInput, TenMegabytesOfBytesThatAreNoText)
{
    // Every byte but NUL (the text ends at a NUL) and the line-end bytes, in lines of 200 bytes
    // ended by CR LF, so the text reads back byte for byte.
    std::mt19937 generator(3);
    std::uniform_int_distribution<int> byte(1, 255);
    std::string bytes;
    bytes.reserve(10 * kMegabyte + 256);
    while (bytes.size() < 10 * kMegabyte) {
        for (int i = 0; i < 200; ++i) {
            int b = byte(generator);
            while (b == '\r' || b == '\n')
                b = byte(generator);
            bytes += static_cast<char>(b);
        }
        bytes += "\r\n";
    }
    load(bytes);
    EXPECT_EQ(length(), static_cast<long>(bytes.size()));
    paintBothEndsAndType("x");
    EXPECT_EQ(editor.wholeText(), bytes + "x");
}

} // namespace
