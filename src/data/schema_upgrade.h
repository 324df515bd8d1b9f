#pragma once

#include <QStringList>

namespace velmora {

class Database;

// Brings an account set made by an earlier version up to date when it is entered: tables added since
// (the stock summary, the parameters, the remembered sale prices) and one-time corrections of stored data. Each correction runs
// once per account set, in its own transaction, and is recorded in t_param under "upgrade.<name>".
// Returns the names of the corrections applied now.
QStringList upgradeAccountSet(Database &db);

// Records every correction as applied: a new account set holds no data from earlier versions
// (inside the caller's transaction).
void recordUpgradesApplied(Database &db);

} // namespace velmora
