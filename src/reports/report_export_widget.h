#pragma once

#include "reports/grid_export.h"

class QTableWidget;
class QWidget;

namespace velmora {

// 导出 of the report windows: asks for an .xlsx file and writes the grid as shown. Without data it
// says "没有数据，不能导出！"; a failure is shown with its reason. True when a file was written.
// The file dialog opens in the folder of the last export (the user's documents folder at first) with
// the report's title and today's date as the file name.
bool runExportCommand(QWidget *parent, bool hasData, const reports::GridExport &grid);
// Where the file dialog starts: last folder (or documents) + "<title>_<yyyy-MM-dd>.xlsx".
QString suggestedExportPath(const QString &title);
// Writes the chosen file, remembers its folder for the next export and says where the file went, with
// a button that opens the folder. False (the reason shown) when writing failed.
bool finishExport(const QString &path, const reports::GridExport &grid);
// The same without asking for the file.
bool exportGridTo(const QString &path, const reports::GridExport &grid);

// A string grid as shown (column 0, the narrow fixed column, left out): its shown columns in their
// order and widths and its rows. Figures are written as numbers and yyyy-MM-dd texts as dates.
reports::GridExport stringGridExport(const QTableWidget *grid, const QString &title, const QString &conditions);

} // namespace velmora
