#include "app/grid_layout_widget.h"

#include "app/grid_layout.h"
#include "app/session.h"

#include <QTableWidget>

namespace velmora {

bool LoadGridLayout(QTableWidget *grid, int section)
{
    QList<bool> shown;
    for (int c = 1; c < grid->columnCount(); ++c)
        shown.append(!grid->isColumnHidden(c));
    const QList<int> widths = loadGridWidths(session().gridIniPath(), section, shown);
    for (int i = 0; i < widths.size(); ++i) {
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

} // namespace velmora
