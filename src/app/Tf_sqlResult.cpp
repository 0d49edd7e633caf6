// The window's part in the result views: a failure to read the shown result, whichever view
// caused the fetch, is reported in one place.
#include "app/Tf_sql.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "platform/ErrorReport.h"
#include "views/CellText.h"

void Tf_sql::buildResultViews()
{
    for (db::Dataset* dataset : { SDQuery1, ADODataSet1 })
        connect(dataset, &db::Dataset::fetchFailed, this, &Tf_sql::DatasetFetchFailed, Qt::QueuedConnection);
}

void Tf_sql::DatasetFetchFailed(const std::string& Message)
{
    AddResultLine(views::bytesText(Message));
    if (KindConnection().sessionLost())
        ConnectionLost();
    platform::reportError(dialogs_, this, Message);
}
