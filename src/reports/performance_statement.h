#pragma once

#include "reports/report_result.h"

#include <QDate>

namespace velmora {

class Database;

namespace reports {

// 经营业绩表 (3015): this month's money flows beside last month's — cash received and paid per
// activity and per income or expense type, net cash, and new claims and debts. Columns 条目,
// 本月经营业绩, 上月经营业绩; every figure starts at 0. The month is the one of `today`; in January
// the previous month is December of the year before.
ReportResult runPerformanceStatement(Database &db, const QDate &today);
QList<ReportColumn> performanceColumns();

// The total lines drawn in bold blue: 现金收入, 现金支出, 净收入, 净债权.
bool isPerformanceTotalLine(const QString &caption);

} // namespace reports
} // namespace velmora
