#pragma once

#include "data/database.h"

namespace velmora {

// Administration of account sets on a PostgreSQL server: each account set is one database, named by
// its code, reached through the maintenance database "postgres".
bool postgresDatabaseExists(const ConnectionSettings &server, const QString &name);
void createPostgresDatabase(const ConnectionSettings &server, const QString &name);
void dropPostgresDatabase(const ConnectionSettings &server, const QString &name);

} // namespace velmora
