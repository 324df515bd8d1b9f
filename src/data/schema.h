#pragma once

#include <QStringList>

namespace velmora {

// Widths in characters of the text columns a user fills. PostgreSQL refuses longer texts and SQLite
// would store them, so documents are checked against these before a save, the same on both engines.
namespace column_width {
constexpr int Name = 100;    // master-data names (t_basedata.name)
constexpr int Voucher = 50;  // 自定义编号 (billid)
constexpr int Purpose = 100; // 用途 (usages)
constexpr int Remark = 255;  // remarks of heads and lines
} // namespace column_width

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

// References of imported documents: a file imported again skips what is already in.
QStringList importRefStatements();
// Adds the table to an account set made before it (does nothing when it is there).
void ensureImportRefs(Database &db);

// Count sheets (盘点单) and their lines; ensureCountSheets adds them to an account set made before them.
QStringList countSheetStatements(const Database &db);
void ensureCountSheets(Database &db);

// True when the database holds the account-set tables.
bool hasSchema(Database &db);

} // namespace velmora
