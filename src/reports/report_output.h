#pragma once

#include "reports/grid_export.h"

#include <QByteArray>

namespace velmora::reports {

class ReportResult;
struct ChartData;

// A result as a freshly opened grid shows it, for the spreadsheet export: the visible columns in
// result order with widths that suit their kind, the rows in result order and the footer. It reads
// the result's cells, so the result must outlive it.
GridExport reportGridExport(const ReportResult &result, const QString &title, const QString &conditions);

// {"code":3001,"title":"应付账款汇总表","columns":[...],"hidden":[indexes],"rows":[[...]],
//  "footer":{"column title":sum}} — every column (hidden ones listed in "hidden"), figures as JSON
// numbers, NULL as null, dates "YYYY-MM-DD".
QByteArray reportJson(const ReportResult &result);
// {"code":4001,"title":"月份现金收支图","series":[{"title":…,"color":"#rrggbb","points":[{"label":…,"value":…}]}]}
QByteArray chartJson(const ChartData &chart);

// The grid as shown: the visible columns' titles, one line per row and, where the report has one,
// the footer line with "合计" and the sums. UTF-8, comma separated, quoted where needed.
QByteArray reportCsv(const ReportResult &result);
// One line per month: the month, then each series' value (empty where a series has none).
QByteArray chartCsv(const ChartData &chart);

} // namespace velmora::reports
