#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

namespace velmora::reports {

// A grid as its window shows it, ready to be written to a spreadsheet: only the shown columns, in
// their shown order and widths, the rows in their shown order, and the footer.
struct GridExportColumn
{
    QString title;
    int widthPixels = 64;
};

struct GridExport
{
    QString title;      // the window's caption
    QString conditions; // the conditions of the shown result, empty when none
    QList<GridExportColumn> columns;
    int rowCount = 0;
    // The cell at a shown row and column: a double, a QDate, a QString, or invalid for an empty cell.
    std::function<QVariant(int row, int column)> cell;
    // One entry per column ("合计", a sum or invalid); empty when the grid has no footer.
    QList<QVariant> footer;
    // String grids hold figures as text: text that reads wholly as a number is written as a number.
    bool textFiguresAsNumbers = false;
};

// The first line of the sheet: the caption, then the conditions.
QString exportTitleLine(const GridExport &grid);

// Writes the grid to an .xlsx file: the title line, the column titles, the rows (numbers as
// numbers, dates as dates) and the footer. False with a message on failure; nothing is left behind
// then but what the file system kept of a partial write.
bool writeGridXlsx(const QString &path, const GridExport &grid, QString *error = nullptr);

} // namespace velmora::reports
