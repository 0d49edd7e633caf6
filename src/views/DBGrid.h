#pragma once

#include "db/DataSource.h"

#include <QPointer>
#include <QTableView>
#include <string>
#include <vector>

class QAction;

namespace platform {
class Dialogs;
}

namespace views {

class ResultModel;

/// The result grid: a table view over a ResultModel of the data source, whose current row is
/// the dataset's current record both ways: moving in the grid moves the record, and moving the
/// record (the navigator, the detail window) moves the grid's current row into view. A failed
/// fetch is the dataset's owner's to report (Dataset::fetchFailed); the grid shows the result
/// cut off. The column titles are in the designed face.
///
/// The grid selects one range of cells: dragged or extended with Shift, whole rows by their
/// titles, whole columns by theirs (the current record stays), all by the corner button or
/// Ctrl+A. Ctrl+C copies one cell's whole value as it is, and a range as tab-separated lines
/// led by a line of the column titles, each value whole and quoted where a spreadsheet needs it
/// (NULL as an empty field).
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(platform::Dialogs& dialogs, QWidget* parent = nullptr);

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return source_; }
    ResultModel* resultModel() const { return model_; }

    /// Rows measured when a new result sizes its columns, and the widest a column is made then.
    /// Rows fetched later widen a column that needs more room, within the same width, and never
    /// narrow it; a column the user sized is left as the user made it. A refresh keeps the
    /// widths.
    static constexpr int kFitRows = 100;
    static constexpr int kMaxFitWidth = 320;

    /// What Ctrl+C copies.
    QString selectionText() const;

    /// "Save result as CSV..." of the grid's context menu (a_saveresultcsv), enabled while the
    /// data source's dataset is open; the window carries it out.
    QAction* saveCsvAction() const { return saveCsv_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void selectColumns(int from, int to);
    void fitColumns();
    /// Widens the columns that rows [first, last] need more room for.
    void widenColumns(int first, int last);
    /// Sets a column's width as the grid's own sizing, not the user's.
    void sizeColumn(int column, int width);
    void spanCutOffRow();
    void updateSaveCsv();
    /// Makes the dataset's current record the grid's current row.
    void showCurrentRecord();
    void currentRowMoved(const QModelIndex& current);
    void report(const std::string& message);

    platform::Dialogs& dialogs_;
    ResultModel* model_;
    QAction* saveCsv_;
    QPointer<db::DataSource> source_;
    bool following_ = false;
    bool sizing_ = false;
    int anchorColumn_ = -1; // where a Shift+click on a column title extends from
    // Per column: sized by the user, and the longest value in bytes already measured.
    std::vector<bool> userSized_;
    std::vector<std::size_t> measuredBytes_;
};

} // namespace views
