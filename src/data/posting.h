#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace velmora {

class Database;
class StatementBatch;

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
// The same statement, added to a batch.
void addBalanceRow(StatementBatch &batch, BalanceAction action, const BalanceRow &row);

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
// Its statement, with the values :unitprice and :unit1 (the same price) and :name.
QString goodsValueUpdateSql();

// Takes back the stock effect of every stored line of a goods document (before its lines are deleted
// on re-save or deletion).
void TakeBackStoredLines(Database &db, int billtype, const QString &id);

// The stock postings and unit values of a whole document, gathered line by line in the order the lines
// post them and then written by one statement each, whatever the number of lines: the quantities of
// one warehouse and goods added up, the unit price the last of their lines with a price other than 0
// posted (0 keeps the stored unit value), and each goods' unit value set to the last price its lines
// set. That is what posting the lines one by one (PostStock, UpdateGoodsValue) leaves.
class DocumentPostings
{
public:
    void post(const QString &storage, const QString &name, double quantity, double unitPrice);
    void setGoodsValue(const QString &name, double unitPrice);
    bool isEmpty() const { return m_stock.isEmpty() && m_values.isEmpty(); }
    // Adds the statements to the batch, the stock before the unit values.
    void addTo(StatementBatch &batch, const Database &db) const;

private:
    struct Posting
    {
        QString storage, name;
        double quantity = 0;
        double unitPrice = 0;
    };
    QList<Posting> m_stock;
    QHash<QPair<QString, QString>, int> m_stockIndex;
    QList<QPair<QString, double>> m_values;
    QHash<QString, int> m_valueIndex;
};

// Adds to the batch the one statement that takes back the stock effect of every stored line of the
// goods document `id` of kind `billtype` (before its lines are deleted on re-save or deletion).
void addTakeBackStoredLines(StatementBatch &batch, const Database &db, int billtype, const QString &id);

// The statement of LockStockOf for goods ids known in advance (nothing to add when there are none, or
// on SQLite).
void addStockLocks(StatementBatch &batch, const Database &db, const QStringList &goodsIds);

// What t_stock holds for warehouse and goods pairs (ids), read by one query for all of them, in the
// order of the pairs.
struct HeldStock
{
    bool found = false; // the pair has a row
    double quantity = 0;
    double unitPrice = 0;
};
QList<HeldStock> heldStockOf(Database &db, const QList<QPair<QString, QString>> &storageAndGoods);

// The stock effect of one line of a kind that moves goods in or out: +1 adds the quantity at its
// warehouse, -1 removes it; 0 for transfers, which move between two warehouses (GoodsKind::effectAt).
int StockDirection(int billtype);

// The balance row a goods document of the kind posts, from its head values (GoodsKind); false for a kind
// that posts none.
bool BalanceRowFor(int billtype, BalanceRow &row, const QString &depa, double total, double give);

} // namespace velmora
