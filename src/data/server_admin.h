#pragma once

#include "data/database.h"

namespace velmora {

// Administration of account sets on a PostgreSQL server: each account set is one database, named by
// its code, reached through the maintenance database "postgres".
bool postgresDatabaseExists(const ConnectionSettings &server, const QString &name);
void createPostgresDatabase(const ConnectionSettings &server, const QString &name);
void dropPostgresDatabase(const ConnectionSettings &server, const QString &name);

// The connections other clients hold to the database (the caller's own connections to it count too,
// except the server process exceptPid).
int postgresClientCount(const ConnectionSettings &server, const QString &name, int exceptPid = 0);
// The server process of a connection (pg_backend_pid).
int postgresBackendPid(Database &db);

// Puts the database replacement in the place of name in one transaction: name becomes retiredName,
// replacement becomes name. Fails, changing nothing, while a client is connected to either.
void swapPostgresDatabase(const ConnectionSettings &server, const QString &name, const QString &replacement, const QString &retiredName);

} // namespace velmora
