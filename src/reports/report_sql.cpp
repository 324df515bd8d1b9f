/*
 * Routes a report code to its query builder: the nine money and partner codes go to moneyReportSql
 * and every other code goes to goodsReportSql, while reportNames always asks goodsReportNames.
 */
#include "reports/report_sql.h"

#include "reports/report_catalogue.h"

namespace velmora::reports {

QString reportSql(int code, const ReportConditions &conditions, const Dialect &dialect)
{
    switch (code) {
    case 3001:
    case 3002:
    case 3007:
    case 3008:
    case 3013:
    case 3014:
    case 3018:
    case 3019:
    case 3020: return moneyReportSql(code, conditions, dialect);
    default: return goodsReportSql(code, conditions, dialect);
    }
}

ReportNames reportNames(int code)
{
    return goodsReportNames(code);
}

} // namespace velmora::reports
