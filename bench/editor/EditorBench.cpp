// The SQL editor with a large file, offscreen: the time to the first painted screen beside a
// plain read of the same bytes, a keystroke at the end of the text, and peak memory, for a
// 10 MB and a 100 MB file of INSERT statements (with the margin's statement marks on: Use
// terminator with ";"; how long the marks take to follow a jump and typing, the wait after the
// last key included), and a search of the find bar through all of
// it (exactly, in any case, with a letter beyond ASCII in any case) and a Replace all. The same figures for
// the control as it comes (a plain QsciScintilla, the text set with SCI_SETTEXT, a custom lexer that styles
// what the control asks for) show what the editor's own handling changes. Last, without a goal, a file that
// is one line of 8 MB.
//
//   bench_editor [MEGABYTES...]    default: 10 100
#include "BenchReport.h"
#include "FirstPaint.h"
#include "views/FindBar.h"
#include "views/SqlEditor.h"
#include "views/SqlScanner.h"
#include "views/StatementMarks.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <Qsci/qscilexercustom.h>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

std::string makeFile(const std::filesystem::path& dir, int megabytes)
{
    const std::string path = (dir / ("script" + std::to_string(megabytes) + ".sql")).string();
    const std::size_t size = static_cast<std::size_t>(megabytes) * 1024 * 1024;
    std::string text;
    text.reserve(size + 256);
    char line[256];
    for (long i = 0; text.size() < size; ++i) {
        if (i % 1000 == 0) {
            std::snprintf(line, sizeof line, "/* batch %ld\n   of the customers */\n", i / 1000);
            text += line;
        }
        std::snprintf(line, sizeof line,
            "INSERT INTO customers (id, name, city, note) VALUES (%ld, 'Name %ld', 'City %ld', "
            "'note -- not a comment'); -- row %ld\n",
            i, i, i % 97, i);
        text += line;
    }
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    return path;
}

double plainReadMs(const std::string& path)
{
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        bench::Stopwatch watch;
        std::ifstream in(path, std::ios::binary);
        std::string bytes(std::filesystem::file_size(path), '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        best = std::min(best, watch.seconds() * 1000);
    }
    return best;
}

void showAndSettle(QWidget& widget)
{
    widget.resize(800, 600);
    bench::showUntilPainted(widget);
}

void sendKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&widget, &release);
}

// A keystroke at the end of the text until the view is painted again; the median of rounds.
double keystrokeMs(QsciScintilla& editor, int rounds)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        bench::Stopwatch watch;
        sendKey(editor, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        editor.viewport()->repaint();
        times.push_back(watch.seconds() * 1000);
        QApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double goToEndMs(QsciScintilla& editor)
{
    bench::Stopwatch watch;
    sendKey(editor, Qt::Key_End, Qt::ControlModifier, {});
    editor.viewport()->repaint();
    return watch.seconds() * 1000;
}

struct Figures {
    double firstScreenMs = 0;
    double loadedMs = 0;
    double goToEndMs = 0;
    double keystrokeMs = 0;
    double wholeTextMs = 0;
    double peakBytes = 0;
    double findExactMs = 0;
    double findFoldedMs = 0;
    double findUnicodeMs = 0;
    double replaceAllMs = 0;
    double marksAfterJumpMs = 0;
    double marksAfterTypingMs = 0;
};

// Until the statement marks are those of the text and the view.
double marksReadyMs(const views::SqlEditor& editor)
{
    bench::Stopwatch watch;
    while (!editor.statementMarks().upToDate())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return watch.seconds() * 1000;
}

// Find next for a text that is nowhere: one pass over all of the text.
double findMs(views::FindBar& bar, const QString& needle, bool matchCase)
{
    bar.e_find->clear();
    bar.ch_matchcase->setChecked(matchCase);
    bar.e_find->setText(needle);
    bench::Stopwatch watch;
    bar.findNext();
    return watch.seconds() * 1000;
}

void startMeasuring()
{
    malloc_trim(0);
    bench::resetPeakMemory();
}

Figures measureEditor(const std::string& path, int keystrokes = 25)
{
    startMeasuring();
    Figures figures;
    auto editor = std::make_unique<views::SqlEditor>();
    editor->setScriptRules({ true, ";", false, false });
    showAndSettle(*editor);
    bench::Stopwatch watch;
    editor->loadFile(QString::fromStdString(path));
    editor->viewport()->repaint();
    figures.firstScreenMs = watch.seconds() * 1000;
    while (editor->isLoading())
        QApplication::processEvents();
    figures.loadedMs = watch.seconds() * 1000;
    marksReadyMs(*editor);
    figures.goToEndMs = goToEndMs(*editor);
    figures.marksAfterJumpMs = marksReadyMs(*editor);
    figures.keystrokeMs = keystrokeMs(*editor, keystrokes);
    figures.marksAfterTypingMs = marksReadyMs(*editor);
    figures.peakBytes = static_cast<double>(bench::peakMemoryBytes());
    // Reading the whole text (what every run does) holds a copy of it for the run.
    watch.restart();
    const std::string text = editor->wholeText();
    figures.wholeTextMs = watch.seconds() * 1000;

    views::FindBar bar(*editor);
    figures.findExactMs = findMs(bar, QStringLiteral("no such text"), true);
    figures.findFoldedMs = findMs(bar, QStringLiteral("NO SUCH TEXT"), false);
    figures.findUnicodeMs = findMs(bar,
        QString::fromUtf8("\xc5\xbd"
                          "\xc3\xa1"
                          "dn"
                          "\xc3\xbd"),
        false);
    // One match on each line but the comments'.
    bar.e_find->setText(QStringLiteral("customers"));
    bar.e_replace->setText(QStringLiteral("clients"));
    watch.restart();
    bar.replaceAll();
    figures.replaceAllMs = watch.seconds() * 1000;
    return figures;
}

// One line of the given size: the control lays a line out as a whole at each paint and after
// each edit of it, so its cost grows with the line, not with the file.
std::string makeOneLineFile(const std::filesystem::path& dir, int megabytes)
{
    const std::string path = (dir / ("line" + std::to_string(megabytes) + ".sql")).string();
    std::string text = "INSERT INTO blobs VALUES ('";
    while (text.size() < static_cast<std::size_t>(megabytes) * 1024 * 1024)
        text += "0123456789abcdef";
    text += "')";
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    return path;
}

// The straightforward way: the whole file in memory, SCI_SETTEXT, a lexer that styles from
// where the control asks it to begin up to where it needs styles.
class PlainLexer final : public QsciLexerCustom {
public:
    using QsciLexerCustom::QsciLexerCustom;
    const char* language() const override { return "SQL"; }
    QString description(int style) const override { return style <= 3 ? QStringLiteral("style") : QString(); }
    void styleText(int start, int end) override
    {
        QsciScintilla* editor = this->editor();
        const auto* text = reinterpret_cast<const char*>(editor->SendScintilla(
            Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), static_cast<long>(end - start)));
        const bool inComment = start > 0
            && editor->SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(start - 1))
                == views::StyleComment;
        styles_.resize(static_cast<std::size_t>(end - start));
        views::styleSql({ text, styles_.size() },
            { inComment ? views::ScanMode::Block : views::ScanMode::Normal }, styles_.data());
        startStyling(start);
        editor->SendScintilla(
            Sci::SCI_SETSTYLINGEX, static_cast<unsigned long>(styles_.size()), styles_.data());
    }

private:
    std::vector<char> styles_;
};

// The control with a plain accessible object of its own, as the editor has it.
class QuietControl final : public QsciScintilla {
    Q_OBJECT
};

QAccessibleInterface* quietAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(QuietControl::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
    return nullptr;
}

struct Remedies {
    bool beforeEventsOnly = false; // no notifications after inserts and deletes
    bool plainAccessible = false; // not the control's own accessible object
};

Figures measurePlainControl(const std::string& path, int keystrokes, Remedies remedies = {})
{
    startMeasuring();
    Figures figures;
    std::unique_ptr<QsciScintilla> editor;
    if (remedies.plainAccessible)
        editor = std::make_unique<QuietControl>();
    else
        editor = std::make_unique<QsciScintilla>();
    if (remedies.beforeEventsOnly)
        editor->SendScintilla(Sci::SCI_SETMODEVENTMASK,
            static_cast<unsigned long>(Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE));
    editor->setUtf8(true);
    editor->setLexer(new PlainLexer(editor.get()));
    showAndSettle(*editor);
    bench::Stopwatch watch;
    {
        QFile file(QString::fromStdString(path));
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        editor->SendScintilla(Sci::SCI_SETTEXT, bytes.constData());
        editor->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    }
    editor->viewport()->repaint();
    figures.firstScreenMs = watch.seconds() * 1000;
    figures.loadedMs = figures.firstScreenMs;
    figures.goToEndMs = goToEndMs(*editor);
    figures.keystrokeMs = keystrokeMs(*editor, keystrokes);
    figures.peakBytes = static_cast<double>(bench::peakMemoryBytes());
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QAccessible::installFactory(quietAccessible);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = { 10, 100 };
    std::sort(sizes.begin(), sizes.end());

    std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    const std::filesystem::path dir = pattern;

    bench::Report report;
    std::vector<Figures> ours;
    std::vector<double> reads;
    std::vector<double> fileBytes;
    for (int megabytes : sizes) {
        const std::string path = makeFile(dir, megabytes);
        const std::string name = std::to_string(megabytes) + "mb";
        fileBytes.push_back(static_cast<double>(std::filesystem::file_size(path)));
        reads.push_back(plainReadMs(path));
        report.figure("plain-read-" + name, reads.back(), "ms");
        ours.push_back(measureEditor(path));
        const Figures& f = ours.back();
        report.figure("editor-" + name + "-first-screen", f.firstScreenMs, "ms");
        report.figure("editor-" + name + "-loaded", f.loadedMs, "ms");
        report.figure("editor-" + name + "-go-to-end", f.goToEndMs, "ms");
        report.figure("editor-" + name + "-keystroke-at-end", f.keystrokeMs, "ms");
        report.figure("editor-" + name + "-statement-marks-after-go-to-end", f.marksAfterJumpMs, "ms");
        report.figure("editor-" + name + "-statement-marks-after-typing", f.marksAfterTypingMs, "ms");
        report.figure("editor-" + name + "-whole-text-read", f.wholeTextMs, "ms");
        report.figure("editor-" + name + "-peak-memory", f.peakBytes / (1024 * 1024), "MB");
        report.figure("editor-" + name + "-find-exact", f.findExactMs, "ms");
        report.figure("editor-" + name + "-find-any-case", f.findFoldedMs, "ms");
        report.figure("editor-" + name + "-find-any-case-beyond-ascii", f.findUnicodeMs, "ms");
        report.figure("editor-" + name + "-replace-all-lines", f.replaceAllMs, "ms");

        const Figures plain = measurePlainControl(path, megabytes >= 50 ? 3 : 10);
        report.figure("plain-control-" + name + "-first-screen", plain.firstScreenMs, "ms");
        report.figure("plain-control-" + name + "-go-to-end", plain.goToEndMs, "ms");
        report.figure("plain-control-" + name + "-keystroke-at-end", plain.keystrokeMs, "ms");
        report.figure("plain-control-" + name + "-peak-memory", plain.peakBytes / (1024 * 1024), "MB");
        if (megabytes == sizes.back()) {
            const int rounds = megabytes >= 50 ? 3 : 10;
            report.figure("plain-control-before-events-only-" + name + "-keystroke-at-end",
                measurePlainControl(path, rounds, { true, false }).keystrokeMs, "ms");
            report.figure("plain-control-plain-accessible-" + name + "-keystroke-at-end",
                measurePlainControl(path, rounds, { false, true }).keystrokeMs, "ms");
            report.figure("plain-control-both-remedies-" + name + "-keystroke-at-end",
                measurePlainControl(path, rounds, { true, true }).keystrokeMs, "ms");
        }
        std::filesystem::remove(path);
    }
    {
        // Beside the goals: what a file of one long line costs.
        constexpr int megabytes = 8;
        const std::string path = makeOneLineFile(dir, megabytes);
        const std::string name = "one-line-" + std::to_string(megabytes) + "mb";
        const Figures f = measureEditor(path, 3);
        report.figure("editor-" + name + "-first-screen", f.firstScreenMs, "ms");
        report.figure("editor-" + name + "-loaded", f.loadedMs, "ms");
        report.figure("editor-" + name + "-go-to-end", f.goToEndMs, "ms");
        report.figure("editor-" + name + "-keystroke-at-end", f.keystrokeMs, "ms");
        std::filesystem::remove(path);
    }
    std::filesystem::remove_all(dir);

    const std::size_t large = sizes.size() - 1;
    const std::string name = std::to_string(sizes[large]) + "mb";
    report.atMost(
        "editor-" + name + "-first-screen-vs-plain-read", ours[large].firstScreenMs / reads[large], "x", 3.0);
    if (sizes.size() > 1)
        report.atMost("editor-keystroke-" + name + "-vs-" + std::to_string(sizes[0]) + "mb",
            ours[large].keystrokeMs / ours[0].keystrokeMs, "x", 1.5);
    report.atMost(
        "editor-" + name + "-peak-memory-vs-file-size", ours[large].peakBytes / fileBytes[large], "x", 3.0);
    // A search through the whole text costs no more than reading it from the disk cache.
    report.atMost(
        "editor-" + name + "-find-any-case-vs-plain-read", ours[large].findFoldedMs / reads[large], "x", 1.0);
    return report.finish();
}

#include "EditorBench.moc"
