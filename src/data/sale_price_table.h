#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

class Database;
class StatementBatch;

// t_saleprice: the last selling price per customer and goods (their T_BaseData ids). The sales bill's
// save writes it inside its own transaction and the sales bill form reads it when goods are chosen; it
// lives in the account set, so every client of a shared account set sees the same prices and two
// account sets never mix theirs.

// Table and key; part of the account-set schema.
QStringList salePriceStatements(const Database &db);

// Adds the table to an account set made before it; does nothing when it is there or the database holds
// no account set. Returns true when it was added.
bool ensureSalePriceTable(Database &db);

// Remembers the price (inside the caller's transaction); one upsert, so the last line written wins.
void storeSalePrice(Database &db, const QString &customerId, const QString &goodsId, double price);

// Remembers the prices of a whole sale by one statement in the batch: (goods id, price) in line order,
// a goods on two lines keeping the later price, as storeSalePrice line by line would.
void addSalePrices(StatementBatch &batch, const Database &db, const QString &customerId, const QList<QPair<QString, double>> &prices);

// The remembered price, if there is one.
std::optional<double> storedSalePrice(Database &db, const QString &customerId, const QString &goodsId);

} // namespace velmora
