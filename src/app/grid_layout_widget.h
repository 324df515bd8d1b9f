#pragma once

class QTableWidget;

namespace velmora {

// Column widths of a string grid (browser list, document lines) kept in grid.ini of AppDir under the
// section number; column 0, the fixed column, is not stored. A column the window hides stays hidden.
bool LoadGridLayout(QTableWidget *grid, int section);
bool SaveGridLayout(QTableWidget *grid, int section);
// Whether grid.ini holds widths the user kept for the section.
bool HasGridLayout(int section);
// Fits the shown columns from firstColumn on to their titles and cells (within sensible bounds), so
// numbers such as RU26121200001 are never cut.
void fitColumns(QTableWidget *grid, int firstColumn);

} // namespace velmora
