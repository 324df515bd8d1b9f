#pragma once

#include "data/costing.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace velmora {

class Database;

// Re-costing: makes the stored costs of goods lines, and the goods' unit values in t_stock, what the
// costing method gives for all their lines in trade-date order (then the order of saving), so the books
// read as if everything had been entered in date order. Runs inside the caller's transaction.

// The goods of the stored lines of one document.
QSet<QString> goodsOfDocument(Database &db, const QString &id);

// Re-costs the lines of the goods (ids) and corrects their stock summary rows. Returns the number of
// lines whose cost changed.
int recostGoods(Database &db, CostingMethod method, const QSet<QString> &goodsIds);

// Re-costs every goods of the account set and refills the stock summary; progress(done, total) after
// each goods.
int recostAllGoods(Database &db, CostingMethod method, const std::function<void(int, int)> &progress = {});

// Under 移动加权平均: every line whose stored cost is not the re-computed one, and every goods whose stock
// value is not 0 at quantity 0 (one text each). Under 最近进价 costs are the clerk's to type: nothing.
QStringList costingMismatches(Database &db);

} // namespace velmora
