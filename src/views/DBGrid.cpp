#include "views/DBGrid.h"

#include "db/DataSource.h"
#include "db/Dataset.h"
#include "platform/DesignedFont.h"
#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "views/ResultModel.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <algorithm>

namespace views {

DBGrid::DBGrid(platform::Dialogs& dialogs, QWidget* parent)
    : QTableView(parent)
    , dialogs_(dialogs)
    , model_(new ResultModel(this))
{
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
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
        fitColumns();
        spanCutOffRow();
        showCurrentRecord();
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this, &DBGrid::spanCutOffRow);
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
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    // The view's own copy would take the cell's shown text: cut, on one line, NULL as "NULL".
    if (event == QKeySequence::Copy) {
        if (currentIndex().isValid())
            QApplication::clipboard()->setText(currentIndex().data(ResultModel::ValueRole).toString());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::fitColumns()
{
    resizeColumnsToContents();
    for (int column = 0; column < model_->columnCount(); ++column)
        if (columnWidth(column) > kMaxFitWidth)
            setColumnWidth(column, kMaxFitWidth);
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
