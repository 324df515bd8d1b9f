#pragma once

#include "reports/report_result.h"

#include <QList>
#include <QString>

namespace velmora::reports {

// A grid as the user sees it: its visible columns in their order and widths, its rows in their
// (possibly sorted) order, and the caption line above it.
struct ExportColumn
{
    int source = 0;          // column of the result
    int widthPixels = 80;
};

struct ExportLayout
{
    QString titleLine;
    QList<ExportColumn> columns;
    QList<int> rowOrder;     // result rows in the order shown; empty for the result's own order
};

// Every visible column in result order with a width that suits its kind.
ExportLayout defaultExportLayout(const ReportResult &result, const QString &titleLine);

// Writes the grid to an .xlsx workbook: the title line, the column titles, one row per grid row
// (figures as numbers, dates as dates, NULLs blank) and, where the report has one, the footer with
// "合计" and the sums. Throws UserError when the file cannot be written.
void writeXlsx(const QString &path, const ReportResult &result, const ExportLayout &layout);

} // namespace velmora::reports
