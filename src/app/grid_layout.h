#pragma once

#include <QList>
#include <QString>

namespace velmora {

// Column widths kept in grid.ini. A section is named by a number: the function code for the list grid
// of a document browser and the line grid of the document form of that code (they share it), and
// code × 10 + 8 for the grid of a report window. Keys are column numbers, values widths in pixels;
// -1 marks a column that was hidden when it was saved.
inline constexpr int DefaultColumnWidth = 64;

inline int reportLayoutSection(int functionCode)
{
    return functionCode * 10 + 8;
}

// String grids (browser lists, document lines). Column 0 is the fixed column and is not stored, so
// index i of the lists below is column i + 1, keys "1" … "n-1".
// Loading: a hidden column stays hidden (-1) whatever the file says; a shown column gets the stored
// width, or 64 when the key is missing, not a number, or not a positive width (a column saved while
// it was hidden, e.g. the cost column of an operator without that right, is shown at 64 for one who
// has it). A missing or unreadable grid.ini gives 64 for every shown column.
QList<int> loadGridWidths(const QString &gridIniPath, int section, const QList<bool> &columnShown);
// Writes every width (-1 for hidden columns) into the section; false when grid.ini cannot be written.
bool saveGridWidths(const QString &gridIniPath, int section, const QList<int> &widths);

// Report grids have no fixed column: index i is column i, key "i". Only widths come back; anything
// missing or unusable reads as 64. Saving adds to the section without clearing it first.
QList<int> loadReportGridWidths(const QString &gridIniPath, int functionCode, int columnCount);
bool saveReportGridWidths(const QString &gridIniPath, int functionCode, const QList<int> &widths);

} // namespace velmora
