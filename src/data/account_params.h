#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

class Database;

// Settings that belong to the account set rather than to one computer: they live in the account
// set's own database (t_param, one row per name), so every client of a shared PostgreSQL account
// set reads the same value. Also the record of the one-time data upgrades already applied.

// Table and key; part of the account-set schema.
QStringList accountParamStatements(const Database &db);

// Adds the table to an account set made before it existed. Returns true when it was added.
bool ensureAccountParams(Database &db);

// The stored value of a parameter, or fallback when it was never set.
QString accountParam(Database &db, const QString &name, const QString &fallback = QString());

// Stores a parameter (inside the caller's transaction, if any).
void setAccountParam(Database &db, const QString &name, const QString &value);

// Records name once: true for the one caller that records it first, false when it was already there.
// Inside a transaction a concurrent client waits for the first one's commit and then gets false.
bool claimAccountParam(Database &db, const QString &name, const QString &value);

} // namespace velmora
