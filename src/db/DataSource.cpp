/*
 * Passes one dataset's signals on as a single dataChange, so views need not connect to the dataset
 * themselves.
 */
#include "db/DataSource.h"

#include "db/Dataset.h"

namespace db {

DataSource::DataSource(QObject* parent)
    : QObject(parent)
{
}

void DataSource::setDataset(Dataset* dataset)
{
    if (dataset_ == dataset)
        return;
    // Without this, changes in the previous dataset would still reach the views.
    if (dataset_)
        disconnect(dataset_, nullptr, this, nullptr);
    dataset_ = dataset;
    if (dataset) {
        connect(dataset, &Dataset::activeChanged, this, &DataSource::dataChange);
        connect(dataset, &Dataset::currentChanged, this, &DataSource::dataChange);
        connect(dataset, &Dataset::dataReset, this, &DataSource::dataChange);
        // Views are told to let go of a dataset destroyed while still set.
        connect(dataset, &QObject::destroyed, this, [this] {
            emit datasetChanged(nullptr);
            emit dataChange();
        });
    }
    emit datasetChanged(dataset);
    emit dataChange();
}

} // namespace db
