#pragma once

class QTableView;
class QTableWidget;
class QWidget;

namespace velmora {

// Helpers for the string grids of browsers and document forms. Column 0 is the grid's narrow fixed
// column; the title row is the header, so every row of the widget is a data row.

// Empties every cell and leaves one empty data row.
bool ClearGrid(QTableWidget *grid);
// Removes the current row; the only data row is emptied instead of removed.
void DeleteGridRow(QTableWidget *grid);
// Empties every edit and pick list of the form and unticks its check boxes.
void ClearInputs(QWidget *form);

// Column widths of string grids in grid.ini, section = the function code. A column the window hid stays
// hidden whatever the file says; missing or unusable widths give 64 pixels. Both return true.
bool LoadGridLayout(QTableWidget *grid, int section);
bool SaveGridLayout(QTableWidget *grid, int section);
// Report grids (no fixed column), section = code × 10 + 8. Only widths come back; saving adds to the
// section without clearing it.
bool LoadReportGridLayout(QTableView *grid, int functionCode);
bool SaveReportGridLayout(QTableView *grid, int functionCode);

} // namespace velmora
