#pragma once

#include "odbc/ConnectionString.h"
#include "odbc/SuggestedAttributes.h"

#include <QTableWidget>

class QHBoxLayout;

namespace odbc {

/// The keyword and value pairs of a data source or connection string, with the driver's
/// usual keywords offered as rows of their own (keyword set, a hint beside, the value empty or
/// the suggested one). Rows whose value stays empty are not part of attributes().
class AttributeTable : public QTableWidget {
    Q_OBJECT
public:
    enum Column { KeyColumn = 0, ValueColumn = 1, HintColumn = 2 };

    explicit AttributeTable(QWidget* parent = nullptr);

    /// Replaces every row by the given pairs.
    void setAttributes(const Attributes& attributes);
    /// The pairs with a value, keyword and value trimmed, in row order.
    Attributes attributes() const;

    /// Offers the keywords of a driver: rows left without a value, and rows that still hold
    /// the value an earlier offer put there, are dropped; then each suggested keyword that no
    /// row has gets a row with its hint, and with its suggested value when withValues is set
    /// (a new data source or string; what the user wrote is never given values).
    void offer(const std::vector<SuggestedAttribute>& suggestions, bool withValues = false);

    /// The row of a keyword (letter case ignored), or -1.
    int rowOf(const QString& key) const;
    /// Sets the value of a keyword, adding its row when missing.
    void setValue(const QString& key, const QString& value);

    /// A row of the two buttons "Add keyword" and "Remove keyword" (b_addRow, b_removeRow),
    /// connected to this table, for the dialog's layout; stretch ends it.
    QHBoxLayout* makeRowButtons(QWidget* parent);

    /// Adds an empty row and starts editing its keyword.
    void addRow();
    void removeCurrentRow();

signals:
    void attributesChanged();

private:
    void appendRow(const QString& key, const QString& value, const QString& hint);
    /// Whether the row is empty or still holds the value an offer put there.
    bool untouched(int row) const;
};

} // namespace odbc
