#include "views/StringGrid.h"

#include "views/CellText.h"
#include "views/DoubleClick.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace views {

namespace {

// Fixed cells in the colours of the title row; value cells paint only the start of a long
// text (a cell shows a few hundred characters at most, and laying out megabytes on every
// paint would make scrolling crawl).
class StringGridDelegate final : public QStyledItemDelegate {
public:
    explicit StringGridDelegate(StringGrid* grid)
        : QStyledItemDelegate(grid)
        , grid_(grid)
    {
    }

    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        return QStyledItemDelegate::displayText(value.toString().left(StringGrid::kPaintedChars), locale);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() < grid_->fixedCols()) {
            // Not enabled only so that it cannot become current; it is drawn as enabled.
            option->state |= QStyle::State_Enabled;
            option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
            const QPalette& palette = grid_->palette();
            option->palette.setCurrentColorGroup(QPalette::Active);
            option->backgroundBrush = palette.brush(QPalette::Active, QPalette::Button);
            option->palette.setBrush(QPalette::Text, palette.brush(QPalette::Active, QPalette::ButtonText));
        }
    }

private:
    StringGrid* grid_;
};

} // namespace

StringGrid::StringGrid(QWidget* parent)
    : QTableWidget(parent)
{
    setItemDelegate(new StringGridDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setWordWrap(false);
    verticalHeader()->hide();
    QHeaderView* title = horizontalHeader();
    title->setSectionsClickable(false);
    title->setHighlightSections(false);
    title->setSectionResizeMode(QHeaderView::Interactive);
    title->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title->hide();
    onDoubleClick(this, [this] { emit gridDoubleClicked(); });
}

void StringGrid::setColumnCount(int count)
{
    QTableWidget::setColumnCount(count);
    // The title row's cells are empty until written (a table numbers its columns otherwise).
    for (int c = 0; c < count; ++c)
        if (!horizontalHeaderItem(c))
            setHorizontalHeaderItem(c, new QTableWidgetItem());
}

void StringGrid::setFixedCols(int count)
{
    fixedCols_ = std::max(0, count);
    viewport()->update();
}

void StringGrid::setFixedRows(int count)
{
    fixedRows_ = std::clamp(count, 0, 1);
    horizontalHeader()->setVisible(fixedRows_ == 1);
}

int StringGrid::row() const
{
    const int current = currentRow();
    return current < 0 ? -1 : current + fixedRows_;
}

QString StringGrid::cell(int col, int row) const
{
    if (row < fixedRows_)
        return model()->headerData(col, Qt::Horizontal).toString();
    const QTableWidgetItem* cell = item(row - fixedRows_, col);
    return cell ? cell->text() : QString();
}

void StringGrid::setCell(int col, int row, const QString& text)
{
    const int tableRow = row - fixedRows_;
    if (tableRow < 0)
        return;
    if (QTableWidgetItem* cell = item(tableRow, col)) {
        cell->setText(text);
        return;
    }
    auto* cell = new QTableWidgetItem(text);
    // Fixed cells are not enabled: neither a click nor a key makes one current.
    cell->setFlags(col < fixedCols_ ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    setItem(tableRow, col, cell);
}

void StringGrid::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        copySelection();
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void StringGrid::copySelection() const
{
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.isEmpty())
        return;
    const QTableWidgetSelectionRange& range = ranges.constFirst();
    const auto text = [this](int r, int c) {
        const QTableWidgetItem* cell = item(r, c);
        return cell ? cell->text() : QString();
    };
    // One cell goes as it is; several as a spreadsheet reads them, a cell with a tab, a line
    // break or a quote in double quotes.
    if (range.rowCount() == 1 && range.columnCount() == 1) {
        QApplication::clipboard()->setText(text(range.topRow(), range.leftColumn()));
        return;
    }
    QStringList lines;
    for (int r = range.topRow(); r <= range.bottomRow(); ++r) {
        QStringList cells;
        for (int c = range.leftColumn(); c <= range.rightColumn(); ++c)
            cells << tabSeparatedField(text(r, c));
        lines << cells.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

} // namespace views
