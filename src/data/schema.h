#pragma once

#include <QStringList>

namespace velmora {

class Database;

// The account-set schema: tables, the three views, indexes and unique keys. Written once; the dialect
// supplies the column types that differ.
QStringList schemaStatements(const Database &db);

// The index that finds a line by its sequence (Dialect::lineSequence; re-costing writes costs by it),
// or an empty text where the sequence is the row id.
QString lineSequenceIndexStatement(const Database &db);

// Creates every table, view and index on an empty database (inside one transaction).
void createSchema(Database &db);

// True when the database holds a table of that name (any letter case).
bool hasTable(const Database &db, const QString &table);

// True when the database holds the account-set tables.
bool hasSchema(Database &db);

} // namespace velmora
