#pragma once

#include <QTableWidget>

namespace views {

/// A grid of text cells with fixed cells at its top and left, as the record detail lists its
/// names and values.
///
/// Grid coordinates count the title row: with a title row, grid row 0 is the fixed title row
/// (shown as the table's column header, so its column borders size the columns) and grid row
/// r is table row r - 1; without one, grid row r is table row r. The leading fixed columns
/// look like the title row, cannot be selected or made current, and a click on them leaves
/// the current cell where it is; keyboard moves skip them.
///
/// A double-click anywhere on the grid (a cell, a fixed cell, the title row and its column
/// borders, an empty part) emits gridDoubleClicked() after the clicked value cell, if any,
/// became current; none sizes a column. Ctrl+C
/// copies the selected cell whole, or several as tab-separated lines. Cells are not editable.
class StringGrid final : public QTableWidget {
    Q_OBJECT
public:
    explicit StringGrid(QWidget* parent = nullptr);

    void setColumnCount(int count);
    /// Leading columns that are fixed.
    void setFixedCols(int count);
    int fixedCols() const { return fixedCols_; }
    /// 1 with the title row shown, 0 without.
    void setFixedRows(int count);
    int fixedRows() const { return fixedRows_; }

    /// Rows in grid coordinates, the title row included.
    int gridRowCount() const { return rowCount() + fixedRows_; }
    /// The current cell in grid coordinates; -1 when there is none.
    int col() const { return currentColumn(); }
    int row() const;
    /// The text of a cell in grid coordinates (the title row's cells are its header texts).
    QString cell(int col, int row) const;
    /// Writes a cell below the title row (grid coordinates), keeping the item when it exists.
    void setCell(int col, int row, const QString& text);

    /// Characters of a value that a cell paints; the cell itself holds the whole text.
    static constexpr int kPaintedChars = 2000;

signals:
    void gridDoubleClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void copySelection() const;

    int fixedCols_ = 0;
    int fixedRows_ = 0;
};

} // namespace views
