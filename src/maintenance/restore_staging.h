#pragma once

#include "maintenance/database_copy.h"

#include <QString>
#include <QStringList>

namespace velmora {

// A restore brings back the data of a backup, never its schema: the staged account set is made by this
// program (its own tables, views, indexes and triggers) and filled with the rows of the backup's
// account-set tables, the columns both know. Whatever else the backup holds — a trigger, a changed view,
// a function someone added to the file — is left behind; the stock summary is computed again from the
// lines. Rows that break a unique key of the program (twin names of a set from before those keys) are
// kept, without the key, for the upgrade on opening to merge.

// SQLite: source is an open, checked copy of the backup; the staged file is made anew.
void stageSqliteData(Database &source, const QString &staged, const CopyProgress &progress = {});

// PostgreSQL: the archive's data is read by pg_restore into a script file (no server involved) and
// only its COPY rows of the program's tables are sent, under statements made here, to staging, a new
// empty database.
void stagePostgresData(const QString &archive, const QString &pgRestore, Database &staging, const QString &scriptFile,
                       const CopyProgress &progress = {});

// The objects of a pg_dump archive (pg_restore --list) that the staged database, made by this program,
// does not have: what the restore leaves behind.
QStringList foreignArchiveObjects(const QString &archiveList, Database &staging);

} // namespace velmora
