#pragma once

#include "db/DataSource.h"

#include <QPointer>
#include <QTableView>
#include <string>

namespace platform {
class Dialogs;
}

namespace views {

class ResultModel;

/// The result grid: a table view over a ResultModel of the data source, whose current row is
/// the dataset's current record both ways: moving in the grid moves the record, and moving the
/// record (the navigator, the detail window) moves the grid's current row into view. A failed
/// fetch is the dataset's owner's to report (Dataset::fetchFailed); the grid shows the result
/// cut off. The column titles are in the designed face; Ctrl+C copies the current cell's whole
/// value.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(platform::Dialogs& dialogs, QWidget* parent = nullptr);

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return source_; }
    ResultModel* resultModel() const { return model_; }

    /// Rows measured when a new result sizes its columns, and the widest a column is made then.
    static constexpr int kFitRows = 100;
    static constexpr int kMaxFitWidth = 320;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fitColumns();
    void spanCutOffRow();
    /// Makes the dataset's current record the grid's current row.
    void showCurrentRecord();
    void currentRowMoved(const QModelIndex& current);
    void report(const std::string& message);

    platform::Dialogs& dialogs_;
    ResultModel* model_;
    QPointer<db::DataSource> source_;
    bool following_ = false;
};

} // namespace views
