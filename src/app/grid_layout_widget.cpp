/*
 * Links QTableWidget grids to grid_layout: it collects which columns from 1 on are hidden, or
 * their widths, and hands them to the load and save functions with the session's grid.ini path.
 */
#include "app/grid_layout_widget.h"

#include "app/grid_layout.h"
#include "app/ini_file.h"
#include "app/session.h"

#include <QHeaderView>

#include <QTableWidget>

namespace velmora {

bool LoadGridLayout(QTableWidget *grid, int section)
{
    QList<bool> shown;
    for (int c = 1; c < grid->columnCount(); ++c)
        shown.append(!grid->isColumnHidden(c));
    const QList<int> widths = loadGridWidths(session().gridIniPath(), section, shown);
    for (int i = 0; i < widths.size(); ++i) {
        // Only positive widths are applied, so a hidden column (-1) keeps its width and stays
        // hidden.
        if (widths[i] > 0)
            grid->setColumnWidth(i + 1, widths[i]);
    }
    return true;
}

bool SaveGridLayout(QTableWidget *grid, int section)
{
    QList<int> widths;
    for (int c = 1; c < grid->columnCount(); ++c)
        widths.append(grid->isColumnHidden(c) ? -1 : grid->columnWidth(c));
    saveGridWidths(session().gridIniPath(), section, widths);
    return true;
}

bool HasGridLayout(int section)
{
    // Only the section's existence counts, even when it holds no keys.
    return IniFile(session().gridIniPath()).hasSection(QString::number(section));
}

void fitColumns(QTableWidget *grid, int firstColumn)
{
    for (int c = firstColumn; c < grid->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        grid->resizeColumnToContents(c);
        // Adds 8 pixels of margin, then keeps the result within 48 to 360: a content width of 30
        // gives 48, one of 400 gives 360.
        grid->setColumnWidth(c, qBound(48, grid->columnWidth(c) + 8, 360));
    }
}

} // namespace velmora
