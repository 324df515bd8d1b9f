#pragma once

#include <QStringList>

namespace velmora {

class Database;

// Verifies an account set and returns one text per finding (none when it is sound):
// the engine's own integrity check (SQLite) or a read of every table (PostgreSQL); exactly one T_Balance
// row for every goods document whose kind posts one (and none without its document);
// T_Stock.num equal to the summed stock effects of the stored lines for every warehouse and goods; the
// stock summary equal to the sums of the lines; no
// document number used twice; no line without its document; no document, line, balance or stock row
// pointing to a missing master-data record; no table, view, index or trigger the program did not make
// (data/schema_audit.h).
QStringList checkAccountSet(Database &db);

} // namespace velmora
