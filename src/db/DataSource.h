#pragma once

#include "db/Dataset.h"

#include <QObject>
#include <QPointer>

namespace db {

/// What the grid, the navigator and the detail window show: one dataset, and one
/// notification whenever its data changes (the current record moved, rows replaced, the
/// dataset opened or closed, or another dataset set).
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);

    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return dataset_; }

signals:
    void dataChange();
    /// setDataset gave another dataset (views rebind).
    void datasetChanged(db::Dataset* dataset);

private:
    QPointer<Dataset> dataset_;
};

} // namespace db
