#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

class Database;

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

// The remembered price, if there is one.
std::optional<double> storedSalePrice(Database &db, const QString &customerId, const QString &goodsId);

} // namespace velmora
