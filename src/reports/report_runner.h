#pragma once

#include "reports/report_catalogue.h"
#include "reports/report_conditions.h"
#include "reports/report_result.h"

namespace velmora {

class Database;

namespace reports {

// Builds the code's query from the conditions, runs it and keeps its rows with the report's
// columns, hidden columns and footer fields. Database errors are thrown as DbError.
ReportResult runReportQuery(Database &db, int code, const ReportConditions &conditions);
// The same without rows: the columns, hidden columns and footer fields a run of the code has.
ReportResult emptyReportResult(int code, const ReportConditions &conditions);

// What a double-click on a row of a result opens, and the DrillDownFilter it hands over.
struct DrillDown
{
    DrillKind kind = DrillKind::None;
    int code = 0;   // the report, or the document kind (billtype) to open
    QString filter; // " where ..." condition, or the bare goods name for 存货明细表
};
DrillDown drillDownFor(const ReportResult &result, int row);

// The selection a 3001 (payable) or 3002 (receivable) row hands to its detail 3013 / 3014.
QString partnerDrillDownFilter(bool receivable, const QString &partner);
// The selection that opens one document in the browser.
QString documentDrillDownFilter(const QString &id);

// The information strip of 存货明细表: the goods, quantity and value left (incoming minus outgoing; the
// value the stock summary holds when the result carries it, see ReportResult::heldStockValue).
struct StockDetailStrip
{
    QString goods;
    double quantity = 0;
    double value = 0;
};
StockDetailStrip stockDetailStrip(const ReportResult &result, const QString &goods);

} // namespace reports
} // namespace velmora
