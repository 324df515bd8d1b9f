#pragma once

#include <QStringList>

namespace velmora {

class Database;

// The goods catalogue's tables. The goods name stays the key bills use (t_basedata, kind 1005); the
// catalogue adds to it, by the goods' id:
//   t_goodsinfo  one row per goods with a record (规格, default unit, prices, stock limits, 停用, 备注);
//                a goods without a row has an empty record;
//   t_barcode    every barcode, one goods each (the key makes a code unique across goods).
// Stock limits of 0 mean "no limit".

// Tables and keys; part of the account-set schema.
QStringList goodsCatalogueStatements(const Database &db);

// Adds the tables to an account set made before them; does nothing when they are there or the database
// holds no account set. Returns true when they were added.
bool ensureGoodsCatalogue(Database &db);

} // namespace velmora
