#pragma once

#include <QStringList>

namespace velmora {

class Database;
class StatementBatch;

// t_stocksum holds, per goods, warehouse and unit, the sums the stock reports would otherwise read
// from every line ever written, so those reports stay fast on years of data:
//   lines, num, stockvalue, linevalue        goods-document lines (StockFlow::In, Out and Adjust, data/goods_kinds.h)
//   tlines, tnum, tstockvalue, tlinevalue    transfer lines (out where they leave, in where they enter)
// num is the signed stock effect; stockvalue values incoming lines at incomingUnitValue and outgoing ones
// and adjustments at cost (transfers at cost both ways); linevalue is the line amount with the same sign. Row triggers on
// t_inoutd and t_inout keep it (a line counts while both it and its head are stored, whichever is
// written first), so every writer of documents keeps it right without knowing of it. The one exception
// is a line's cost: only re-costing changes it, thousands of lines at a time, and it corrects the
// summary itself (correctStockValues) — an update of cost alone fires no trigger.

// Table, key and triggers; part of the account-set schema.
QStringList stockSummaryStatements(const Database &db);
// The triggers alone, replacing those there (the way an account set gets a changed rule).
QStringList stockSummaryTriggerStatements(const Database &db);

// The unit value an incoming line (StockFlow::In; `l` names its row) brings into stock: its unit
// price under 最近进价; under 移动加权平均 the cost re-costing stores on it (a purchase return leaves at
// the average, a purchase refilling a negative stock brings what makes it worth its price). The method
// is read from t_param, so the triggers and the reports follow a switch.
QString incomingUnitValue(const QString &l);

// Refills the table from the stored lines (inside the caller's transaction).
void rebuildStockSummary(Database &db);

// Sets the value sums of one goods (id) to what its stored lines give, after their costs changed.
void correctStockValues(Database &db, const QString &goods);
// The same correction as a statement of a batch.
void addStockValueCorrection(StatementBatch &batch, const Database &db, const QString &goods);

// Adds the table to an account set made before it existed, filled from the lines; does nothing when it
// is there or the database holds no documents tables. Returns true when it was added.
bool ensureStockSummary(Database &db);

// The stock value of the goods named `goodsName` (every goods when empty) over all warehouses, as
// 存货一览表 shows it: the goods-document value sums, rounded to 7 places; 0 when nothing is held.
double heldStockValue(Database &db, const QString &goodsName);

// One text per (goods, warehouse, unit) whose stored sums differ from the sums of the lines.
QStringList stockSummaryMismatches(Database &db);

} // namespace velmora
