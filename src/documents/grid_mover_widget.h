#pragma once

#include <QString>

class QTableWidget;
class QWidget;

namespace velmora {

// Two-grid pickers (goods categories, clearing unused master data): rows of id (column 1, hidden) and
// name (column 2) move between a source and a destination grid.

// A grid of the two pickers: narrow fixed column 0, hidden id column 1, name column 2.
QTableWidget *newPickerGrid(QWidget *parent, const char *objectName);
// Appends a row (id, name): into the first row while that is still empty.
void appendPickerRow(QTableWidget *grid, const QString &id, const QString &name);
// ">>": every row of from goes to the end of to; from is left with one empty row.
void moveAllRows(QTableWidget *from, QTableWidget *to);
// ">": the current row of from goes to the end of to (nothing when from holds no data).
void moveCurrentRow(QTableWidget *from, QTableWidget *to);

} // namespace velmora
