#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace velmora {

class Database;

// Stock and balance posting. None of these opens a transaction: document saves and deletions call them
// inside their own, so a failure leaves T_Stock and T_Balance as they were.

enum class BalanceAction { Insert = 1, Update = 2, Delete = 3 };

struct BalanceRow
{
    int billtype = 0;
    QString id;
    QString type;
    QString depa;
    QString mode;
    QString maker;
    double mustPrice = 0;
    double inPrice = 0;
    double outPrice = 0;
    QDate makedate;
    QString remark;
};

void PostBalance(Database &db, BalanceAction action, const BalanceRow &row);

// Takes the stock locks of the goods (ids) for the rest of the transaction, always in one order, before
// any stock row is touched: two clients saving documents that share goods then wait for each other
// instead of each holding a row the other needs (a deadlock). Includes the goods of the stored lines of
// documentId when it is given (a re-save or deletion gives their stock back). Nothing to do on SQLite,
// whose write transactions run one at a time.
void LockStockOf(Database &db, const QStringList &goodsIds, const QStringList &documentIds = {});

// Adds a signed quantity to (warehouse, goods); a unit price of exactly 0 keeps the stored unit value.
// One upsert statement, so concurrent clients never lose an update.
void PostStock(Database &db, const QString &storage, const QString &name, double quantity, double unitPrice);

// Sets the unit value of the goods in every warehouse and recomputes each row's stock value.
void UpdateGoodsValue(Database &db, const QString &name, double unitPrice);

// Takes back the stock effect of every stored line of a goods document (before its lines are deleted
// on re-save or deletion).
void TakeBackStoredLines(Database &db, int billtype, const QString &id);

// The stock effect of one line of a kind that moves goods in or out: +1 adds the quantity at its
// warehouse, -1 removes it; 0 for transfers, which move between two warehouses (GoodsKind::effectAt).
int StockDirection(int billtype);

// The balance row a goods document of the kind posts, from its head values (GoodsKind); false for a kind
// that posts none.
bool BalanceRowFor(int billtype, BalanceRow &row, const QString &depa, double total, double give);

} // namespace velmora
