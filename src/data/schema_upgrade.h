#pragma once

#include <QStringList>
#include <optional>

namespace velmora {

class Database;

// Brings an account set made by an earlier version up to date when it is entered: tables added since
// (the stock summary, the parameters, the remembered sale prices) and one-time corrections of stored
// data. The set's version is one row of t_param ("upgrade.version"): a set at the current version is
// entered after reading that row alone, without a write. An older one has each correction run once, in
// its own transaction, recorded in t_param under "upgrade.<name>", and then its version raised.
// Returns the names of the corrections applied now.
QStringList upgradeAccountSet(Database &db);

// The version this program writes; a change to the upgrades raises it.
int accountSetVersion();

// The version stored in the set: 0 when its parameters hold none (made before versions were kept),
// nothing when it has no parameters table at all.
std::optional<int> storedAccountSetVersion(Database &db);

// Records every correction as applied and the current version: a new account set holds no data from
// earlier versions (inside the caller's transaction).
void recordUpgradesApplied(Database &db);

} // namespace velmora
