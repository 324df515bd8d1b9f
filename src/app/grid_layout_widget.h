#pragma once

class QTableWidget;

namespace velmora {

// Column widths of a string grid (browser list, document lines) kept in grid.ini of AppDir under the
// section number; column 0, the fixed column, is not stored. A column the window hides stays hidden.
bool LoadGridLayout(QTableWidget *grid, int section);
bool SaveGridLayout(QTableWidget *grid, int section);

} // namespace velmora
