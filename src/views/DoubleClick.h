#pragma once

#include <functional>

class QAbstractScrollArea;

namespace views {

/// Calls handler on every left-button double-click in the view's viewport, also where there is
/// no cell (an empty grid, the space below the last row), and on a table view also on its row
/// and column titles, a border between titles included. The double-click goes to the handler
/// instead of the view (the click before it has moved the current cell already), so a title
/// border does not size its column to its contents. The hook lives as long as the view.
void onDoubleClick(QAbstractScrollArea* view, std::function<void()> handler);

} // namespace views
