/*
 * Keeps picker grids as QTableWidgets that always hold at least one row, where an empty id in row
 * 0 means the grid has no data. appendPickerRow and moveAllRows fill that placeholder row before
 * adding rows, and moveCurrentRow uses it to tell that the source is empty.
 */
#include "documents/grid_mover_widget.h"

#include "app/string_grid_widget.h"
#include "documents/row_sink_grid_widget.h"

#include <QHeaderView>
#include <QTableWidget>

namespace velmora {

QTableWidget *newPickerGrid(QWidget *parent, const char *objectName)
{
    // Starts with one empty row, the placeholder.
    auto *grid = new QTableWidget(1, 3, parent);
    grid->setObjectName(QLatin1String(objectName));
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setColumnWidth(0, 14);
    grid->setColumnHidden(1, true);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

void appendPickerRow(QTableWidget *grid, const QString &id, const QString &name)
{
    // For example, in an empty grid the first append fills row 0 and the count stays 1; the next
    // append grows the grid to 2 rows.
    if (!cellText(grid, 0, 1).isEmpty())
        grid->setRowCount(grid->rowCount() + 1);
    const int last = grid->rowCount() - 1;
    setCellText(grid, last, 1, id);
    setCellText(grid, last, 2, name);
}

void moveAllRows(QTableWidget *from, QTableWidget *to)
{
    // Copies every column, including the narrow column 0, row by row into the end of to.
    for (int r = 0; r < from->rowCount(); ++r) {
        if (!cellText(to, 0, 1).isEmpty())
            to->setRowCount(to->rowCount() + 1);
        const int last = to->rowCount() - 1;
        for (int c = 0; c < from->columnCount(); ++c)
            setCellText(to, last, c, cellText(from, r, c));
    }
    // The source is cleared only after all rows are copied.
    ClearGrid(from);
    to->setCurrentCell(0, 2);
}

void moveCurrentRow(QTableWidget *from, QTableWidget *to)
{
    const int row = from->currentRow();
    if (cellText(from, 0, 1).isEmpty() || row < 0)
        return;
    appendPickerRow(to, cellText(from, row, 1), cellText(from, row, 2));
    DeleteGridRow(from);
}

} // namespace velmora
