#pragma once

class QSqlDatabase;
struct sqlite3;
struct pg_conn;

namespace velmora {

// The engines' own connections under the Qt drivers, for what the drivers do not offer (the pinyin
// collation, the progress of a copy, reading large results in place); nullptr on the other engine.
sqlite3 *sqliteHandle(const QSqlDatabase &db);
pg_conn *postgresHandle(const QSqlDatabase &db);

} // namespace velmora
