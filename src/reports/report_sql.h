#pragma once

#include <QStringList>

namespace velmora {

class Dialect;

namespace reports {

struct ReportConditions;

// The query text of a report of the report window, built from its conditions; one text for both
// engines (the dialect supplies year, month and rounding). Every value typed by a user is quoted.
QString reportSql(int code, const ReportConditions &conditions, const Dialect &dialect);

// What the program does with a report's rows after reading them. `order`: the columns (titles) whose
// names put the rows in order, first column first, in pinyin order with an empty or missing name first
// (the query then sorts nothing); empty for a report whose query orders its rows itself. `grouped`:
// the query gives figures per key, ungrouped, and the program adds up the rows of equal names (the
// engine would sort every row by its names to group them). `counted`: the query gives one more column,
// not shown, and a group is listed only when it adds up above 0. `ids`: the name columns give the ids
// of master-data records, whose names the program looks up once per distinct id.
struct ReportNames
{
    QStringList order;
    bool grouped = false;
    bool counted = false;
    bool ids = false;
};
ReportNames reportNames(int code);

// Goods and stock reports: 3003–3006, 3009–3012, 3016, 3017, 3021, 3027, 9310, 9311.
QString goodsReportSql(int code, const ReportConditions &conditions, const Dialect &dialect);
ReportNames goodsReportNames(int code);
// Money and partner reports: 3001, 3002, 3007, 3008, 3013, 3014, 3018, 3019, 3020.
QString moneyReportSql(int code, const ReportConditions &conditions, const Dialect &dialect);

// The rows of the receivable (3019) or payable (3020) statement: one per goods line, per bill with
// money settled at once, per receipt or payment for goods and per opening claim or debt. Columns
// 交易日期, 类型, 品名, 数量, 售价 / 进价, 应收款 / 应付款, 收款金额 / 支付金额, 往来单位, 凭证号.
QString statementRowsSql(bool receivable);
// The statement with a condition on those columns, in date order, then 类型 descending.
QString statementSql(bool receivable, const QString &condition);

// The T_Balance rows that make up what a partner owes or is owed: the rows the summaries 3001 and
// 3002 count and the statements list (bills, returns, payments or receipts for goods, opening
// debts or claims). Written over the alias a.
QString balanceRowsOfSide(bool receivable);
// The money rows that are the business's expenses: the payment vouchers' rows not for goods (no alias).
QString expenseRowsSql();

} // namespace reports
} // namespace velmora
