#pragma once

#include "reports/report_conditions.h"
#include "reports/report_result.h"

namespace velmora {

class Database;

namespace reports {

// The receivable and payable ledgers: 应付账款明细帐 (3022), 应收账款明细帐 (3023) with an opening
// balance and a running balance after every movement of one partner, and 应付账款总帐 (3024),
// 应收账款总帐 (3025) with one line per partner and a 合计 line. Opening balances and period
// movements count the same money rows, so one period's closing balance is the next one's opening.
bool isLedger(int code);
bool isReceivableLedger(int code);

// Reads from, to and partner; the detail ledgers refuse an empty partner with "请选择供应商！" /
// "请选择客户！" (UserError).
ReportResult runLedger(Database &db, int code, const ReportConditions &conditions);

// The columns of a ledger's rows.
QList<ReportColumn> ledgerColumns(int code);

// The head line the ledger prints: "开始日期：" … " 结束日期：" … " 供应商：" / " 客户：" + partner.
QString ledgerHead(int code, const ReportConditions &conditions);

} // namespace reports
} // namespace velmora
