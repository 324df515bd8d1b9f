#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace velmora {

class Dialect;
class LookupLists;

namespace reports {

// Everything a report's condition window (or the command line) can ask for. Which fields a report
// reads depends on its code; empty texts add no filter.
struct ReportConditions
{
    QDate from;        // 开始日期
    QDate to;          // 结束日期
    QString partner;   // 往来单位: supplier or customer box of 3010, 3011, 3019, 3020, 9310, 9311 and the ledgers
    QString goods;     // 品名: 3004, 3009, 3021; the goods of 3012
    QString warehouse; // 货位: 3005, 3009, 3021
    QString category;  // 商品类别: 3016; 3006 by 按类别
    QString kind;      // 查询种类 of 3006
    QString activity;  // 活动类型 of 3021
    QString customer;  // 客户 of 3021
    QString supplier;  // 供应商 of 3021
    // The selection a double-click hands to 3007, 3013 and 3014 (an SQL condition beginning with
    // " where ") — the session's DrillDownFilter.
    QString drillDownFilter;

    // The condition windows' defaults: the first day of the current month to today.
    static ReportConditions defaults();
};

// The query kinds of 销售排行榜 (3006), in the order the pick list offers them.
QStringList salesRankingKinds();
// A kind that is no entry of the list reads as the first, 按货品.
QString salesRankingKind(const QString &typed);

// The SQL condition text the code's condition window builds: empty, or beginning with " where 1=1 "
// or with " and ". Values are quoted; dates are literals of the dialect. The date-range window's
// codes go through the condition the document browser shares (documents/date_condition.h).
QString conditionSql(int code, const ReportConditions &c, const Dialect &dialect);

// 货品进销一览表 (3009) takes a warehouse or goods name only when it names an entry of its list
// (compared without regard to letter case): the entry's own spelling, or empty for an unknown name.
void resolveListEntries(int code, ReportConditions &c, LookupLists &lists);

// The conditions as one readable line for titles of exports: dates and the boxes that are filled.
QString describeConditions(int code, const ReportConditions &c);

} // namespace reports
} // namespace velmora
