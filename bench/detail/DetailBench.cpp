// What the user waits for in the record views: the text viewer opening on a 10 MB value (one
// line without blanks, as minified JSON or a hex dump comes; words; many short lines), each
// beside a bare text box given the same amount of text as short lines, the control's fast case;
// and one move to the next record while the detail window shows 1,000 fields (PostgreSQL test
// server), beside the same move without the window.
#include "BenchReport.h"
#include "ChildProcess.h"
#include "FirstPaint.h"
#include "db/Connection.h"
#include "db/DataSource.h"
#include "platform/QtDialogs.h"
#include "views/Tf_SqlDetail.h"
#include "views/Tf_memo.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kValueChars = 10'000'000;
constexpr int kFields = 1000;
constexpr int kRows = 300;

double viewerSeconds(const QString& text)
{
    bench::Stopwatch watch;
    views::Tf_memo memo(nullptr, text);
    bench::showUntilPainted(memo, 60000);
    return watch.seconds();
}

// The control alone, on the same amount of text as lines of 80 characters.
double bareTextBoxSeconds(int chars)
{
    const QString lines = (QString(79, QChar('x')) + QLatin1Char('\n')).repeated(chars / 80);
    bench::Stopwatch watch;
    QPlainTextEdit edit;
    edit.resize(380, 280);
    edit.setReadOnly(true);
    edit.setPlainText(lines);
    bench::showUntilPainted(edit, 60000);
    return watch.seconds();
}

// The control alone on one line without blanks: why the viewer holds long lines in pieces (its
// time grows with the square of the line's length; 1 MB takes minutes).
double bareTextBoxOneLineSeconds(int chars)
{
    bench::Stopwatch watch;
    QPlainTextEdit edit;
    edit.resize(380, 280);
    edit.setReadOnly(true);
    edit.setPlainText(QString(chars, QChar('x')));
    bench::showUntilPainted(edit, 60000);
    return watch.seconds();
}

void measureViewer(bench::Report& report)
{
    report.figure("bare-text-box-100KB-one-line", bareTextBoxOneLineSeconds(100'000), "s");
    const double bare = bareTextBoxSeconds(kValueChars);
    report.figure("bare-text-box-10MB-short-lines", bare, "s");
    struct Value {
        const char* name;
        QString text;
    };
    const Value values[] = {
        { "viewer-10MB-one-line", QString(kValueChars, QChar('x')) },
        { "viewer-10MB-words", QStringLiteral("word ").repeated(kValueChars / 5) },
        { "viewer-10MB-short-lines",
            (QString(78, QChar('x')) + QStringLiteral("\r\n")).repeated(kValueChars / 80) },
    };
    for (const Value& value : values) {
        const double seconds = viewerSeconds(value.text);
        report.figure(value.name, seconds, "s");
        report.atMost(std::string(value.name) + "-vs-bare", seconds / bare, "ratio", 1.2);
    }
}

using bench::env;

void measureMoves(bench::Report& report)
{
    if (env("QUARVEL_PG_REMOTE").empty()) {
        std::printf("detail moves: not measured (no PostgreSQL test server; run through scripts/bench)\n");
        return;
    }
    db::Connection connection;
    connection.setServerType(db::ServerType::PostgreSql);
    connection.setRemoteDatabase(env("QUARVEL_PG_REMOTE"));
    connection.setUserName(env("QUARVEL_PG_USER"));
    connection.setPassword(env("QUARVEL_PG_PASSWORD"));
    connection.open();
    std::string sql = "SELECT ";
    for (int f = 0; f < kFields; ++f)
        sql += (f ? ", " : "") + std::string("'value ' || n || ' of field ") + std::to_string(f) + "' AS f"
            + std::to_string(f);
    sql += " FROM generate_series(1, " + std::to_string(kRows) + ") AS n";
    db::Dataset dataset(connection);
    dataset.setSql(sql);
    db::DataSource source;
    source.setDataset(&dataset);

    auto secondsPerMove = [&] {
        dataset.open();
        bench::Stopwatch watch;
        for (int r = 1; r < kRows; ++r) {
            dataset.next();
            QCoreApplication::processEvents();
        }
        return watch.seconds() / (kRows - 1);
    };
    const double alone = secondsPerMove();
    platform::QtDialogs dialogs;
    views::Tf_SqlDetail detail(nullptr, &source, dialogs);
    bench::showUntilPainted(detail, 60000);
    const double shown = secondsPerMove();
    report.figure("move-without-detail-1000-fields", alone * 1000, "ms");
    report.atMost("move-with-detail-1000-fields", shown * 1000, "ms", 16.0);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    bench::Report report;
    measureViewer(report);
    measureMoves(report);
    return report.finish();
}
