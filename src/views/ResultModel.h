#pragma once

#include "db/DataSource.h"
#include "db/Types.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QPointer>
#include <string>
#include <vector>

namespace views {

/// The rows of the data source's dataset as a table for the result grid: the rows fetched so
/// far, more on demand as the view scrolls to the end (canFetchMore/fetchMore), the field names
/// as column titles. A cell shows one line of the value's text (UTF-8 where it is valid, else a
/// character per byte, as the other result views read it): NULL as "NULL" in grey italics (so it differs from
/// an empty text), numbers right-aligned, line breaks as "↵", control bytes as their pictures,
/// binary values as hex, and a long value cut after kCellBytes bytes with "…" (its longer
/// text is the tool tip). The row titles carry the row indicator: a marker on the dataset's
/// current record. A result cut off before its end (Dataset::isIncomplete) gets one more row
/// after its records, which says so in its first cell and is neither selectable nor a record;
/// the column titles say it in their tool tip. Read-only.
class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    /// True for a NULL cell (Qt::UserRole).
    static constexpr int NullRole = Qt::UserRole;
    /// The whole value, as a copy takes it: the text uncut, binary values in hex, NULL empty.
    static constexpr int ValueRole = Qt::UserRole + 1;
    /// Bytes of a value a cell shows at most; binary values show half as many bytes in hex.
    static constexpr std::size_t kCellBytes = 256;
    /// Bytes of a cut value its tool tip shows at most.
    static constexpr std::size_t kToolTipBytes = 4096;
    /// Rows fetched each time the view asks for more.
    static constexpr std::size_t kFetchBlock = 1000;
    /// The text of a NULL cell.
    static const QString kNullText;
    /// What the row after the records of a cut-off result says: a fetch failed, was stopped,
    /// or the rest was written to a file without being kept, or read for a file that was then
    /// not saved.
    static const QString kIncompleteText;
    static const QString kStoppedText;
    static const QString kReadOutText;
    static const QString kReadOutLostText;

    explicit ResultModel(QObject* parent = nullptr);

    /// Follows the data source's dataset (none: an empty table).
    void setDataSource(db::DataSource* source);
    db::Dataset* dataset() const { return dataset_; }
    /// Rows of the dataset's records shown (rowCount() less the cut-off row, if any).
    int recordRows() const { return rows_; }
    /// The row that says the result is cut off, or -1 when there is none.
    int cutOffRow() const { return cutRow_ ? rows_ : -1; }
    /// True while the model resets for rows run afresh with the same columns (a refresh), so
    /// the views keep what they made of the columns.
    bool resetKeepsColumns() const { return keepsColumns_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    /// The one-line text a cell shows for a value of the class, cut after `limit` bytes.
    static QString cellText(
        std::string_view value, db::FieldClass type, std::size_t limit, bool* cut = nullptr);

    /// The row of the dataset's current record, or -1 when there is none or its row is not
    /// announced yet.
    int currentRecordRow() const;

private:
    QString cutOffText() const;
    QVariant cutOffData(int column, int role) const;
    void bindDataset(db::Dataset* dataset);
    void reset();
    void refreshed();
    /// Announces the rows the dataset has fetched beyond those announced.
    void catchUp();
    /// Moves the row indicator to the dataset's current record.
    void markCurrent();

    QPointer<db::DataSource> source_;
    QPointer<db::Dataset> dataset_;
    std::vector<db::Field> fields_;
    int rows_ = 0;
    int marked_ = -1; // the row whose title shows the indicator
    mutable QIcon indicator_;
    mutable QIcon blank_;
    bool notifying_ = false;
    bool cutRow_ = false; // the cut-off row is announced
    bool keepsColumns_ = false;
};

} // namespace views
