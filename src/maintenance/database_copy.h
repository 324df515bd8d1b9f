#pragma once

#include "data/database.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace velmora {

// Consistent copies of a live account set and the checks they pass before anything relies on them.
//
// SQLite: VACUUM INTO a ".part" file of its own beside the target (a snapshot of the last committed state, also
// while another client writes), the table t_backupinfo added to the copy (which account set, when, the
// format version), PRAGMA integrity_check, the file synced to disk and renamed over the target. So a
// file under the target's name is always a whole, checked copy.
// PostgreSQL: pg_dump -Fc of the account set's database into a ".part" file, checked with
// pg_restore --list (the archive reads and holds every account-set table), then renamed.

// Percent done (0–100), or -1 while the size of the work is unknown; called often enough to keep a
// window painting.
using CopyProgress = std::function<void(int percent)>;

// The version of the copies this program makes; a copy that names a later one is refused.
constexpr int BackupFormatVersion = 1;

// What a backup file holds, found out before it is restored.
struct BackupInfo
{
    Engine engine = Engine::Sqlite;
    QString accountSet; // the code of the account set it was made from
    QDateTime made;     // when it was made
    int formatVersion = 0;
    qlonglong documents = 0; // documents (goods documents and money vouchers)
    QDate lastDocumentDate;  // the latest document date, invalid when there is none
};

// The extension of backup files: ".db" for SQLite account sets, ".dump" for PostgreSQL ones.
QString backupExtension(Engine engine);

// A consistent, checked copy of the SQLite account set open on live into target. accountSet: the code
// written into the copy's t_backupinfo; empty for a copy that is to replace the account file itself.
void copySqliteDatabase(Database &live, const QString &target, const QString &accountSet, const CopyProgress &progress = {});

// A checked pg_dump archive of the PostgreSQL account set open on live. pgBin: [DataSource] pgbin.
void dumpPostgresDatabase(Database &live, const QString &target, const QString &pgBin, const CopyProgress &progress = {});

// Throws UserError when the SQLite file is not a sound copy of an account set (it does not open, fails
// the integrity check, or lacks the account-set tables).
void verifySqliteCopy(const QString &file);

// Reads the header of a pg_dump archive (pg_restore --list) and checks that it holds every
// account-set table. Fills engine, accountSet and made; throws UserError otherwise.
BackupInfo readPostgresArchive(const QString &file, const QString &pgRestore);

// Why the database does not have the account-set tables with every column this program uses; empty
// when it has.
QString schemaMismatch(Database &db);

// Counts the documents and finds the last document date.
void readContents(Database &db, BackupInfo &info);

// The integrity check of a SQLite database: empty when sound, else the engine's findings.
QStringList sqliteIntegrityProblems(Database &db);

// Writes the file's data to the disk (and the folder's entry on systems that need it).
void syncFile(const QString &path);
// Renames from over to in one step (an existing file is replaced); both lie in one folder.
void replaceFile(const QString &from, const QString &to);
// Copies a file; a failure names its cause ("磁盘已满…" when the disk is full).
void copyFileReportingCause(const QString &from, const QString &to);
// The account-set code a SQLite backup file names (t_backupinfo), read without writing to the file;
// empty when it names none or is no backup.
QString backupAccountSetOf(const QString &file);
// A name beside target for a copy being written: unique to this process and call, so that two copies
// written at once to one target never share a file.
QString partNameFor(const QString &target);
// A SQLite file with its -wal, -shm and -journal companions.
void removeSqliteFile(const QString &path);

// What a failure said, for the user.
QString failureText(const std::exception &e);

} // namespace velmora
