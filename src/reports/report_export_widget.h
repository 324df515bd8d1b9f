#pragma once

#include "reports/grid_export.h"

class QTableWidget;
class QWidget;

namespace velmora {

// 导出 of the report windows: asks for an .xlsx file and writes the grid as shown. Without data it
// says "没有数据，不能导出！"; a failure is shown with its reason. True when a file was written.
bool runExportCommand(QWidget *parent, bool hasData, const reports::GridExport &grid);
// The same without asking for the file.
bool exportGridTo(const QString &path, const reports::GridExport &grid);

// A string grid as shown (column 0, the narrow fixed column, left out): its shown columns in their
// order and widths and its rows. Figures are written as numbers and yyyy-MM-dd texts as dates.
reports::GridExport stringGridExport(const QTableWidget *grid, const QString &title, const QString &conditions);

} // namespace velmora
