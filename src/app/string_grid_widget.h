#pragma once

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

} // namespace velmora
