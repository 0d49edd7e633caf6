/*
 * An editable table of keywords, values and meanings that stands for a list of attributes.
 * setAttributes replaces the rows, offer merges suggestions around what the user has entered, and
 * attributes() reads the result back. Cell edits reach listeners as attributesChanged through
 * itemChanged, so methods that fill many cells block the table's signals and emit once at the end.
 */
#include "odbc/AttributeTable.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>

namespace odbc {

AttributeTable::AttributeTable(QWidget* parent)
    : QTableWidget(0, 3, parent)
{
    setHorizontalHeaderLabels({ tr("Keyword"), tr("Value"), tr("Meaning") });
    horizontalHeader()->setSectionResizeMode(KeyColumn, QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(ValueColumn, QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(HintColumn, QHeaderView::Stretch);
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTableWidget::itemChanged, this, &AttributeTable::attributesChanged);
}

// Adds the row without announcing it; a caller that changes the result must emit or edit a cell
// afterwards.
void AttributeTable::appendRow(const QString& key, const QString& value, const QString& hint)
{
    const QSignalBlocker quiet(this);
    const int row = rowCount();
    insertRow(row);
    setItem(row, KeyColumn, new QTableWidgetItem(key));
    setItem(row, ValueColumn, new QTableWidgetItem(value));
    auto* hintItem = new QTableWidgetItem(hint);
    // Enabled only, so the meaning can be neither edited nor selected.
    hintItem->setFlags(Qt::ItemIsEnabled);
    hintItem->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    setItem(row, HintColumn, hintItem);
}

void AttributeTable::setAttributes(const Attributes& attributes)
{
    {
        const QSignalBlocker quiet(this);
        setRowCount(0);
        for (const Attribute& attribute : attributes)
            appendRow(QString::fromStdString(attribute.key), QString::fromStdString(attribute.value), {});
    }
    emit attributesChanged();
}

Attributes AttributeTable::attributes() const
{
    Attributes pairs;
    for (int row = 0; row < rowCount(); ++row) {
        const QString key = item(row, KeyColumn) ? item(row, KeyColumn)->text().trimmed() : QString();
        const QString value = item(row, ValueColumn) ? item(row, ValueColumn)->text().trimmed() : QString();
        // Keywords offered without a value stay visible in the table but out of the result. A
        // value without a keyword is kept, with an empty key.
        if (value.isEmpty())
            continue;
        pairs.push_back({ key.toStdString(), value.toStdString() });
    }
    return pairs;
}

int AttributeTable::rowOf(const QString& key) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (item(row, KeyColumn)
            && item(row, KeyColumn)->text().trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

namespace {

// The value an offer put into a row, kept on its keyword's cell.
constexpr int kOfferedValueRole = Qt::UserRole;

} // namespace

// Tells whether offer may discard a row: its value is empty or still equals the one offered. If
// "5432" was offered, changing it to "5433" protects the row and clearing it does not. Rows from
// setAttributes carry no offered value, so a filled one is kept.
bool AttributeTable::untouched(int row) const
{
    const QString value = item(row, ValueColumn) ? item(row, ValueColumn)->text().trimmed() : QString();
    if (value.isEmpty())
        return true;
    const QString offered
        = item(row, KeyColumn) ? item(row, KeyColumn)->data(kOfferedValueRole).toString() : QString();
    return !offered.isEmpty() && value == offered;
}

void AttributeTable::offer(const std::vector<SuggestedAttribute>& suggestions, bool withValues)
{
    {
        const QSignalBlocker quiet(this);
        // Runs from the bottom up, because removing a row shifts the ones below it.
        for (int row = rowCount() - 1; row >= 0; --row) {
            if (untouched(row))
                removeRow(row);
        }
        for (const SuggestedAttribute& suggestion : suggestions) {
            const QString key = QString::fromStdString(suggestion.key);
            const int row = rowOf(key);
            if (row >= 0) {
                // The keyword is already there with a value to keep, so only its meaning is
                // refreshed. A keyword suggested twice also ends here the second time.
                item(row, HintColumn)->setText(QString::fromStdString(suggestion.hint));
                continue;
            }
            const QString value = withValues ? QString::fromStdString(suggestion.value) : QString();
            appendRow(key, value, QString::fromStdString(suggestion.hint));
            // Remembers the offered value so that the next offer can tell it from one the user
            // typed.
            if (!value.isEmpty())
                item(rowCount() - 1, KeyColumn)->setData(kOfferedValueRole, value);
        }
    }
    emit attributesChanged();
}

void AttributeTable::setValue(const QString& key, const QString& value)
{
    int row = rowOf(key);
    if (row < 0) {
        appendRow(key, {}, {});
        row = rowCount() - 1;
    }
    // Done after appendRow has lifted its signal block, so the changed text raises itemChanged and
    // with it attributesChanged.
    item(row, ValueColumn)->setText(value);
}

QHBoxLayout* AttributeTable::makeRowButtons(QWidget* parent)
{
    auto* add = new QPushButton(tr("Add &keyword"), parent);
    add->setObjectName(QStringLiteral("b_addRow"));
    // Keeps Enter in a surrounding dialog from pressing this button.
    add->setAutoDefault(false);
    auto* remove = new QPushButton(tr("Remo&ve keyword"), parent);
    remove->setObjectName(QStringLiteral("b_removeRow"));
    remove->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &AttributeTable::addRow);
    connect(remove, &QPushButton::clicked, this, &AttributeTable::removeCurrentRow);
    // The layout has no parent yet; the caller must place it in one of its own.
    auto* row = new QHBoxLayout;
    row->addWidget(add);
    row->addWidget(remove);
    row->addStretch();
    return row;
}

void AttributeTable::addRow()
{
    // No signal is needed, as a row without a value does not alter attributes().
    appendRow({}, {}, {});
    setCurrentCell(rowCount() - 1, KeyColumn);
    editItem(item(rowCount() - 1, KeyColumn));
}

void AttributeTable::removeCurrentRow()
{
    if (currentRow() < 0)
        return;
    removeRow(currentRow());
    // Removing a row raises no itemChanged, so the change is announced here.
    emit attributesChanged();
}

} // namespace odbc
