#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

class Database;

// Every master-data name is stored once per kind of list: t_basedata has a unique key on
// (billtype, name). Account sets made before that key may hold twins (the same name twice, written by
// two clients at once); entering such a set merges them, after a verified safety copy.

// The unique key's index, as created by the schema.
QString uniqueNamesIndexStatement();
// The name of that index.
QString uniqueNamesIndexName();

// Id of the stored record of the kind with that name; a new record (numbered in the list's series)
// when there is none. Safe against another client adding the same name at the same moment: the
// caller's transaction waits for the other one and then finds its record.
QString insertOrFindName(Database &db, int billtype, const QString &numberingName, const QString &prefix, const QString &name);

// The same for several names of one kind at once (in the order the numbers are given in), in three
// round trips at most on PostgreSQL whatever their number: one query finds the stored ones, one draw
// numbers the others, one statement inserts them and reads back the records of all of them.
QStringList insertOrFindNames(Database &db, int billtype, const QString &numberingName, const QString &prefix, const QStringList &names);

// "kind name count" rows of names stored more than once, as texts for the integrity check.
QStringList twinNameFindings(Database &db);

// Result of the upgrade that adds the unique key.
struct UniqueNamesUpgrade
{
    bool added = false;    // the key was missing and has been added
    int mergedRecords = 0; // twins folded into the record they duplicated
    QString safetyCopy;    // the copy made before merging (a file, or a table on the server)
};

// Adds the unique key to an account set made before it. Twins are merged first: documents, stock and
// goods categories are re-pointed to the first record of each name and the others are deleted; on
// SQLite the file is first copied beside itself and the copy verified, on PostgreSQL the replaced
// records and their replacements are kept in t_basedata_twins. Does nothing when the key is there or
// the database holds no master data. Throws DbError or UserError (nothing changed) on failure.
UniqueNamesUpgrade ensureUniqueNames(Database &db);

} // namespace velmora
