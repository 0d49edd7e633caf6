// The window's part in the result views: a failure to read the shown result, whichever view
// caused the fetch, is reported in one place; the grid's "Save result as CSV...".
#include "app/Tf_sql.h"

#include "db/Connection.h"
#include "db/DataSource.h"
#include "db/Dataset.h"
#include "db/DatasetCsv.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/WaitCursor.h"
#include "views/CellText.h"
#include "views/DBGrid.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <exception>

// Reports failed fetches of either dataset and saves the shown result as CSV. The failure signal
// is queued, so DatasetFetchFailed() runs from the event loop and not in the middle of the fetch.
// SaveResultAsCsv() has to allow for that: when its own reading fails, it delivers the waiting
// report before adding its line about the file.
void Tf_sql::buildResultViews()
{
    for (db::Dataset* dataset : { SDQuery1, ADODataSet1 })
        connect(dataset, &db::Dataset::fetchFailed, this, &Tf_sql::DatasetFetchFailed, Qt::QueuedConnection);
    connect(DBGrid1->saveCsvAction(), &QAction::triggered, this, &Tf_sql::SaveResultAsCsv);
}

void Tf_sql::DatasetFetchFailed(const std::string& Message)
{
    AddResultLine(views::bytesText(Message));
    // A lost session is dealt with before the message is reported; the report follows in both
    // cases.
    if (KindConnection().sessionLost())
        ConnectionLost();
    platform::reportError(dialogs_, this, Message);
}

void Tf_sql::SaveResultAsCsv()
{
    db::Dataset* dataset = DataSource1->dataset();
    if (!dataset || !dataset->isActive())
        return;
    // Refused before the file dialog, so nobody picks a name in vain.
    if (dataset->isIncomplete()) {
        platform::reportError(dialogs_, this, std::string(db::kCsvNeedsWholeResult));
        return;
    }
    std::optional<QString> path;
    // Yes or a new name leaves the loop, No asks for another file, and Cancel at either box gives
    // up.
    for (;;) {
        platform::FileRequest request;
        request.filters = { QStringLiteral("CSV (*.csv)"), QStringLiteral("All files (*)") };
        request.defaultSuffix = QStringLiteral("csv");
        request.lastFile = csvFile_;
        path = dialogs_.saveFile(this, request);
        if (!path)
            return;
        const QFileInfo target(*path);
        if (!target.exists())
            break;
        const platform::Answer answer = dialogs_.confirm(this, QStringLiteral("Confirm"),
            QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(target.fileName()));
        if (answer == platform::Answer::Yes)
            break;
        if (answer == platform::Answer::Cancel)
            return;
    }
    // Remembered before writing, so the next save starts from this file even if this one fails.
    csvFile_ = *path;
    std::string failure;
    std::size_t rows = 0;
    {
        // The block ends the wait cursor before any message is shown.
        const platform::WaitCursor wait;
        try {
            rows = db::writeCsv(*dataset, path->toStdString());
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    if (failure.empty()) {
        AddResultLine(QStringLiteral("Saved %1 rows to %2").arg(rows).arg(*path));
        return;
    }
    if (dataset->cutOff() == db::Dataset::CutOff::Failed) {
        // Reported as every failed fetch is, first; then what it meant for the file.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        AddResultLine(
            QStringLiteral("%1 was not saved: the rest of the result could not be read").arg(*path));
        return;
    }
    // Other failures have had no report yet, so they are logged and shown here.
    AddResultLine(views::bytesText(failure));
    platform::reportError(dialogs_, this, failure);
}
