#include "views/StringGrid.h"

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
            option->state |= QStyle::State_Enabled;
            option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
            option->backgroundBrush = option->palette.button();
            option->palette.setBrush(QPalette::Text, option->palette.buttonText());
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
    connect(title, &QHeaderView::sectionDoubleClicked, this, [this] { emit gridDoubleClicked(); });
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
    if (row < fixedRows_) {
        const QTableWidgetItem* title = horizontalHeaderItem(col);
        return title ? title->text() : QString();
    }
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
    // Fixed cells are not enabled, which keeps the keyboard's moves off them.
    cell->setFlags(col < fixedCols_ ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    setItem(tableRow, col, cell);
}

bool StringGrid::isFixedColumnAt(const QPoint& pos) const
{
    const int column = columnAt(pos.x());
    return column >= 0 && column < fixedCols_;
}

void StringGrid::mousePressEvent(QMouseEvent* event)
{
    if (isFixedColumnAt(event->position().toPoint())) {
        event->accept();
        return;
    }
    QTableWidget::mousePressEvent(event);
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!isFixedColumnAt(event->position().toPoint()))
        QTableWidget::mouseDoubleClickEvent(event);
    event->accept();
    emit gridDoubleClicked();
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
    QStringList lines;
    for (int r = range.topRow(); r <= range.bottomRow(); ++r) {
        QStringList cells;
        for (int c = range.leftColumn(); c <= range.rightColumn(); ++c) {
            const QTableWidgetItem* cell = item(r, c);
            cells << (cell ? cell->text() : QString());
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

} // namespace views
