#pragma once

class QSqlDatabase;

namespace velmora {

// Registers the "pinyin" collation on an open SQLite connection, so that "order by name collate pinyin"
// sorts Chinese names the same way as on PostgreSQL.
void installSqliteCollations(QSqlDatabase &db);

} // namespace velmora
