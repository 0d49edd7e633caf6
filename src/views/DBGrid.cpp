#include "views/DBGrid.h"

#include "db/DataSource.h"
#include "db/Dataset.h"
#include "platform/DesignedFont.h"
#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "views/CellText.h"
#include "views/ResultModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <algorithm>
#include <functional>
#include <utility>

namespace views {

namespace {

// The bytes of a value a cell shows, for telling which values may need a wider column: a NULL
// shows as its word, a long value only its start.
std::size_t shownBytes(const db::Cell& cell)
{
    return cell.isNull ? static_cast<std::size_t>(ResultModel::kNullText.size())
                       : std::min(cell.text.size(), ResultModel::kCellBytes);
}

} // namespace

DBGrid::DBGrid(platform::Dialogs& dialogs, QWidget* parent)
    : QTableView(parent)
    , dialogs_(dialogs)
    , model_(new ResultModel(this))
    , saveCsv_(new QAction(QStringLiteral("Save result as CSV..."), this))
{
    setModel(model_);
    saveCsv_->setObjectName(QStringLiteral("a_saveresultcsv"));
    saveCsv_->setEnabled(false);
    addAction(saveCsv_);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setWordWrap(false);
    // Rows of one line each, sized once rather than measured per row.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setFont(platform::designedFont());
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current, const QModelIndex&) { currentRowMoved(current); });
    // A new result: columns as wide as their title and first rows need, within a limit.
    verticalHeader()->setResizeContentsPrecision(kFitRows);
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        if (model_->resetKeepsColumns()
            && userSized_.size() == static_cast<std::size_t>(model_->columnCount()))
            widenColumns(0, model_->recordRows() - 1);
        else
            fitColumns();
        spanCutOffRow();
        showCurrentRecord();
        updateSaveCsv();
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        widenColumns(first, std::min(last, model_->recordRows() - 1));
        spanCutOffRow();
    });
    // A column title selects its column (Shift: up to the column selected before, a drag: the
    // columns passed over) and leaves the current record where it is; the table's own way
    // would move it to the top row shown.
    disconnect(horizontalHeader(), &QHeaderView::sectionPressed, this, nullptr);
    disconnect(horizontalHeader(), &QHeaderView::sectionEntered, this, nullptr);
    connect(horizontalHeader(), &QHeaderView::sectionPressed, this, [this](int column) {
        if (!(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) || anchorColumn_ < 0)
            anchorColumn_ = column;
        selectColumns(anchorColumn_, column);
    });
    connect(horizontalHeader(), &QHeaderView::sectionEntered, this, [this](int column) {
        if (anchorColumn_ >= 0 && (QGuiApplication::mouseButtons() & Qt::LeftButton))
            selectColumns(anchorColumn_, column);
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int) {
        if (!sizing_ && column >= 0 && static_cast<std::size_t>(column) < userSized_.size())
            userSized_[static_cast<std::size_t>(column)] = true;
    });
    // Rows that arrive while the view stands at its end move the row titles' offset from the
    // last row's alignment to the top row's without the rows moving; the titles' pixels would
    // keep the old offset, a row out of step with the records beside them, until scrolled.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, verticalHeader()->viewport(),
        qOverload<>(&QWidget::update));
}

void DBGrid::spanCutOffRow()
{
    // The row that says the result is cut off reads across the whole grid.
    const int row = model_->cutOffRow();
    if (row < 0 || model_->columnCount() < 2) {
        clearSpans();
        return;
    }
    if (rowSpan(row, 0) == 1 && columnSpan(row, 0) == model_->columnCount())
        return;
    clearSpans();
    setSpan(row, 0, 1, model_->columnCount());
}

void DBGrid::report(const std::string& message)
{
    platform::reportError(dialogs_, window(), message);
}

void DBGrid::setDataSource(db::DataSource* source)
{
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    model_->setDataSource(source);
    if (source)
        connect(source, &db::DataSource::dataChange, this, &DBGrid::showCurrentRecord);
    showCurrentRecord();
    updateSaveCsv();
}

void DBGrid::selectColumns(int from, int to)
{
    const int rows = model_->recordRows();
    if (rows == 0 || from < 0 || to < 0)
        return;
    const int current = std::max(0, currentIndex().row());
    selectionModel()->select(
        QItemSelection(model_->index(0, std::min(from, to)), model_->index(rows - 1, std::max(from, to))),
        QItemSelectionModel::ClearAndSelect);
    // The same row: the record stays.
    selectionModel()->setCurrentIndex(
        model_->index(std::min(current, rows - 1), to), QItemSelectionModel::NoUpdate);
}

QString DBGrid::selectionText() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return currentIndex().isValid() ? currentIndex().data(ResultModel::ValueRole).toString() : QString();
    // The selection is one rectangle (contiguous selection); the cut-off row is never in it.
    int top = selected.front().row(), bottom = top, left = selected.front().column(), right = left;
    for (const QModelIndex& index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    bottom = std::min(bottom, model_->recordRows() - 1);
    if (top == bottom && left == right)
        return model_->index(top, left).data(ResultModel::ValueRole).toString();
    QString text;
    const auto addLine = [&](const auto& field) {
        for (int column = left; column <= right; ++column) {
            if (column > left)
                text += QLatin1Char('\t');
            text += tabSeparatedField(field(column));
        }
        text += QLatin1Char('\n');
    };
    addLine([&](int column) { return model_->headerData(column, Qt::Horizontal).toString(); });
    for (int row = top; row <= bottom; ++row)
        addLine(
            [&](int column) { return model_->index(row, column).data(ResultModel::ValueRole).toString(); });
    return text;
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    // The view's own copy would take the cells' shown text: cut, on one line, NULL as "NULL".
    if (event == QKeySequence::Copy) {
        QApplication::clipboard()->setText(selectionText());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::sizeColumn(int column, int width)
{
    QScopedValueRollback<bool> sizing(sizing_, true);
    setColumnWidth(column, width);
}

void DBGrid::fitColumns()
{
    const int columns = model_->columnCount();
    {
        QScopedValueRollback<bool> sizing(sizing_, true);
        resizeColumnsToContents();
    }
    for (int column = 0; column < columns; ++column)
        if (columnWidth(column) > kMaxFitWidth)
            sizeColumn(column, kMaxFitWidth);
    userSized_.assign(static_cast<std::size_t>(columns), false);
    measuredBytes_.assign(static_cast<std::size_t>(columns), 0);
    const db::Dataset* dataset = model_->dataset();
    const int rows = std::min(model_->recordRows(), kFitRows);
    for (std::size_t column = 0; dataset && column < measuredBytes_.size(); ++column)
        for (int row = 0; row < rows; ++row)
            measuredBytes_[column] = std::max(
                measuredBytes_[column], shownBytes(dataset->cell(static_cast<std::size_t>(row), column)));
}

void DBGrid::widenColumns(int first, int last)
{
    const db::Dataset* dataset = model_->dataset();
    if (!dataset || first > last || first < 0)
        return;
    // Only the values longer in bytes than any measured before can need more room (a digit, a
    // letter or a mark are much of a width); of those, the longest few are measured, as many
    // as a new result measures, so a block of many rows costs a scan and few measurements.
    std::vector<std::pair<std::size_t, int>> longest;
    for (std::size_t column = 0; column < measuredBytes_.size(); ++column) {
        const int c = static_cast<int>(column);
        if (userSized_[column] || columnWidth(c) >= kMaxFitWidth)
            continue;
        longest.clear();
        std::size_t widest = measuredBytes_[column];
        for (int row = first; row <= last; ++row) {
            const std::size_t bytes = shownBytes(dataset->cell(static_cast<std::size_t>(row), column));
            if (bytes > measuredBytes_[column]) {
                longest.emplace_back(bytes, row);
                widest = std::max(widest, bytes);
            }
        }
        measuredBytes_[column] = widest;
        if (longest.empty())
            continue;
        const auto measured = longest.begin() + std::min<std::ptrdiff_t>(kFitRows, std::ssize(longest));
        std::partial_sort(longest.begin(), measured, longest.end(), std::greater<>());
        int width = columnWidth(c);
        for (auto it = longest.begin(); it != measured; ++it)
            width = std::max(
                width, sizeHintForIndex(model_->index(it->second, c)).width() + (showGrid() ? 1 : 0));
        if (width > columnWidth(c))
            sizeColumn(c, std::min(width, kMaxFitWidth));
    }
}

void DBGrid::updateSaveCsv()
{
    // The model resets whenever its dataset opens, closes or goes.
    const db::Dataset* dataset = model_->dataset();
    saveCsv_->setEnabled(dataset && dataset->isActive());
}

void DBGrid::showCurrentRecord()
{
    // The data change of an opening dataset comes before the model has its rows; the model's
    // reset calls again.
    const int row = model_->currentRecordRow();
    if (row < 0 || currentIndex().row() == row)
        return;
    QScopedValueRollback<bool> following(following_, true);
    const int column = std::max(0, currentIndex().column());
    setCurrentIndex(model_->index(row, column));
    scrollTo(currentIndex());
}

void DBGrid::currentRowMoved(const QModelIndex& current)
{
    db::Dataset* dataset = model_->dataset();
    if (following_ || !current.isValid() || !dataset)
        return;
    try {
        dataset->moveTo(static_cast<std::size_t>(current.row()));
    } catch (const platform::Error& e) {
        report(e.what());
    }
}

} // namespace views
