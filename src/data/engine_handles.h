#pragma once

#include "data/db_error.h"

class QSqlDatabase;
struct sqlite3;
struct pg_conn;
struct pg_result;

namespace velmora {

// The engines' own connections under the Qt drivers, for what the drivers do not offer (the pinyin
// collation, the progress of a copy, reading large results in place); nullptr on the other engine.
sqlite3 *sqliteHandle(const QSqlDatabase &db);
pg_conn *postgresHandle(const QSqlDatabase &db);

// The failure a libpq result (or, without one, the connection) reports: the primary message for the
// user, the SQLSTATE, the whole text for logs.
DbError postgresError(pg_conn *connection, const pg_result *result, const QString &sql);

// Runs a text of statements without parameters on the connection in one round trip (libpq stops at
// the first failure and reports it; the driver would report only the first statement's outcome).
// What is left of a statement read row by row is dropped first, as the driver does.
void postgresExec(pg_conn *connection, const QString &sql);

} // namespace velmora
