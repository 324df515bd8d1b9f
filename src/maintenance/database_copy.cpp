/*
 * Makes the copies that the maintenance commands rely on, and provides the file helpers they
 * share. A SQLite copy is written by VACUUM INTO to a ".part" name, and VacuumProgress reports its
 * size as it grows. The copy is then stamped with t_backupinfo, switched to a single-file journal,
 * checked for integrity and against the columns that createSchema makes, synced, and renamed onto
 * the target. A PostgreSQL copy takes the same path, with pg_dump doing the writing and pg_restore
 * --list doing the check. A failure at any step removes the part file, so the target keeps
 * whatever it held before.
 */
#include "maintenance/database_copy.h"

#include "data/engine_handles.h"
#include "data/schema.h"
#include "maintenance/crash_point.h"
#include "maintenance/pg_tools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QUrl>
#include <sqlite3.h>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora {

namespace {

// Every table that both checks require. The SQLite schema check and the pg_restore listing each
// fail on the first of these that is missing.
const char *const AccountTables[] = {"t_basedata", "t_inout", "t_inoutd", "t_balance", "t_stock", "t_seqn", "t_pwd", "t_right", "t_rebate"};

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Reports how far VACUUM INTO has written, from the size of the file it writes against the size of
// the live database's used pages. SQLite calls back every thousand steps; the file is looked at at
// most ten times a second.
class VacuumProgress
{
public:
    // The handler is installed only when there is both a SQLite handle and a callback. The
    // destructor removes it under the same condition, so the connection is never left calling into
    // a destroyed object.
    VacuumProgress(Database &db, const QString &file, qint64 expected, const CopyProgress &progress)
        : m_handle(sqliteHandle(db.handle())), m_file(file), m_expected(expected), m_progress(progress)
    {
        if (m_handle && m_progress) {
            m_timer.start();
            sqlite3_progress_handler(m_handle, 1000, &VacuumProgress::step, this);
        }
    }
    ~VacuumProgress()
    {
        if (m_handle && m_progress)
            sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
    }

private:
    // Always returns 0, because a non-zero return would make SQLite interrupt the VACUUM. The
    // percent is capped at 99, so that 100 is sent only after the copy has been checked and
    // published. Example: 30 MB written of 50 MB expected gives 60. If the expected size is 0, -1
    // is sent instead.
    static int step(void *self)
    {
        auto *p = static_cast<VacuumProgress *>(self);
        if (p->m_timer.elapsed() < 100)
            return 0;
        p->m_timer.restart();
        const qint64 written = QFileInfo(p->m_file).size();
        p->m_progress(p->m_expected > 0 ? int(qMin<qint64>(99, written * 100 / p->m_expected)) : -1);
        return 0;
    }

    sqlite3 *m_handle;
    QString m_file;
    qint64 m_expected;
    CopyProgress m_progress;
    QElapsedTimer m_timer;
};

qint64 usedBytes(Database &db)
{
    auto pragma = [&](const char *name) {
        Query q(db, QStringLiteral("pragma %1").arg(QLatin1String(name)));
        q.exec();
        return q.next() ? q.value(0).toLongLong() : 0;
    };
    return (pragma("page_count") - pragma("freelist_count")) * pragma("page_size");
}

// The account-set tables and their columns as this program creates them.
const QHash<QString, QStringList> &referenceColumns()
{
    // Built once per process from a fresh in-memory database, so the reference always matches this
    // program's createSchema. Names are lowercased so that the comparison ignores case.
    static const QHash<QString, QStringList> columns = [] {
        QHash<QString, QStringList> c;
        Database db;
        db.open(ConnectionSettings::sqlite(QStringLiteral(":memory:")));
        createSchema(db);
        for (const char *t : AccountTables) {
            const QSqlRecord rec = db.handle().record(QLatin1String(t));
            QStringList names;
            for (int i = 0; i < rec.count(); ++i)
                names << rec.fieldName(i).toLower();
            c.insert(QLatin1String(t), names);
        }
        return c;
    }();
    return columns;
}

// Reads errno or GetLastError at the moment it is called, so the failing call must be the last one
// before it.
void throwSystemError(const QString &what)
{
#ifdef Q_OS_WIN
    throw UserError(QStringLiteral("%1（系统错误 %2）").arg(what).arg(GetLastError()));
#else
    throw UserError(QStringLiteral("%1：%2").arg(what, QString::fromLocal8Bit(std::strerror(errno))));
#endif
}

// Takes an errno value the caller saved beforehand, because close and remove may change errno. A
// full disk and an I/O error get advice on what to do; anything else gets the system's own text.
QString systemErrorText(int error)
{
#ifdef Q_OS_WIN
    return QStringLiteral("系统错误 %1").arg(error);
#else
    if (error == ENOSPC)
        return QStringLiteral("磁盘已满，请腾出磁盘空间后重试（%1）").arg(QString::fromLocal8Bit(std::strerror(error)));
    if (error == EIO)
        return QStringLiteral("读写磁盘出错，请检查磁盘后重试（%1）").arg(QString::fromLocal8Bit(std::strerror(error)));
    return QString::fromLocal8Bit(std::strerror(error));
#endif
}

// Which file a name leads to (device and inode): after a rename, the name holds our copy only when
// it leads to the file we wrote. Empty where the system does not say.
QByteArray fileIdentity(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return QByteArray();
#else
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QByteArray();
    return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino));
#endif
}

// Renames the checked copy part onto target; fails when, right after, the name leads to another file:
// a second copy written to the same target at the same moment was renamed over ours.
void publishCopy(const QString &part, const QString &target)
{
    const QByteArray ours = fileIdentity(part);
    replaceFile(part, target);
    // An empty identity, as on Windows or when stat fails, skips the check, and the rename alone
    // decides.
    if (!ours.isEmpty() && fileIdentity(target) != ours)
        throw UserError(QStringLiteral("另一个备份同时写入了同一个文件 %1，现在它是那一个备份（已检查）；这一次的备份没有保存下来").arg(native(target)));
}

} // namespace

// Example: target "a.db", pid 4321 and a random value gives "a.db.4321-0000beef.part". The 32-bit
// random value is zero-padded to 8 hex digits, so two calls in one process still differ.
QString partNameFor(const QString &target)
{
    return QStringLiteral("%1.%2-%3.part")
        .arg(target)
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

void copyFileReportingCause(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("无法读取 %1：%2").arg(native(from), in.errorString()));
    // Removing the target's -wal, -shm and -journal first keeps a stale companion from being
    // paired with the new file.
    removeSqliteFile(to);
#ifdef Q_OS_WIN
    if (!QFile::copy(from, to))
        throw UserError(QStringLiteral("无法把 %1 复制到 %2").arg(native(from), native(to)));
#else
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
        throw UserError(QStringLiteral("无法写入 %1：%2").arg(native(to), systemErrorText(errno)));
    // Copies in 1 MiB blocks. Every failure closes the descriptor and removes the partial target
    // before throwing, so no half-written file is left under that name.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(buffer.data(), buffer.size());
        if (got < 0) {
            ::close(out);
            QFile::remove(to);
            throw UserError(QStringLiteral("无法读取 %1：%2").arg(native(from), in.errorString()));
        }
        if (got == 0)
            break;
        // write may accept fewer bytes than asked, so the loop resends the rest of the block until
        // all of it is written.
        for (qint64 done = 0; done < got;) {
            const ssize_t n = ::write(out, buffer.constData() + done, size_t(got - done));
            if (n < 0) {
                const int error = errno;
                ::close(out);
                QFile::remove(to);
                throw UserError(QStringLiteral("无法写入 %1：%2").arg(native(to), systemErrorText(error)));
            }
            done += n;
        }
    }
    // The data is forced to disk before the copy counts as done. The error reported is that of
    // whichever of fsync or close failed.
    if (::fsync(out) != 0 || ::close(out) != 0) {
        const int error = errno;
        QFile::remove(to);
        throw UserError(QStringLiteral("无法写入 %1：%2").arg(native(to), systemErrorText(error)));
    }
#endif
}

// Each failure (the file does not open, there is no t_backupinfo, or there is no accountset row)
// leaves code empty. sqlite3_finalize and sqlite3_close accept a null pointer, so they run on
// every path.
QString backupAccountSetOf(const QString &file)
{
    // Immutable: no lock, no log replayed, nothing written to a file that may be anyone's.
    const QByteArray uri = "file:" + QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toEncoded(QUrl::RemoveScheme) + "?immutable=1";
    sqlite3 *db = nullptr;
    QString code;
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "select value from t_backupinfo where name='accountset'", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            code = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return code;
}

QString backupExtension(Engine engine)
{
    return engine == Engine::Postgres ? QStringLiteral(".dump") : QStringLiteral(".db");
}

// DbError and UserError carry text meant for the user. Any other exception falls back to what(),
// decoded as local 8-bit text.
QString failureText(const std::exception &e)
{
    if (auto *db = dynamic_cast<const DbError *>(&e))
        return db->message();
    if (auto *user = dynamic_cast<const UserError *>(&e))
        return user->message();
    return QString::fromLocal8Bit(e.what());
}

// Names that do not exist are ignored, so this also serves to clear the way before a write.
void removeSqliteFile(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(path + suffix);
}

// On POSIX a read-only descriptor is enough for fsync. Windows needs a writable handle for
// _commit.
void syncFile(const QString &path)
{
#ifdef Q_OS_WIN
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || _commit(f.handle()) != 0)
        throwSystemError(QStringLiteral("无法把 %1 写入磁盘").arg(native(path)));
#else
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (fd >= 0)
            ::close(fd);
        throwSystemError(QStringLiteral("无法把 %1 写入磁盘").arg(native(path)));
    }
    ::close(fd);
#endif
}

void replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    // MOVEFILE_WRITE_THROUGH returns only once the move is on disk, which is why the POSIX branch
    // syncs the folder separately.
    if (!MoveFileExW(reinterpret_cast<const wchar_t *>(native(from).utf16()), reinterpret_cast<const wchar_t *>(native(to).utf16()),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throwSystemError(QStringLiteral("无法把 %1 改名为 %2").arg(native(from), native(to)));
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throwSystemError(QStringLiteral("无法把 %1 改名为 %2").arg(native(from), native(to)));
    // The new name is on the disk only once the folder is.
    const int dir = ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(), O_RDONLY);
    // A folder that cannot be opened or synced does not fail the rename, because the new name is
    // already in place.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#endif
}

// A sound database yields the single row "ok". Each other row is one finding.
QStringList sqliteIntegrityProblems(Database &db)
{
    QStringList problems;
    Query q(db, QStringLiteral("pragma integrity_check"));
    q.exec();
    while (q.next()) {
        const QString line = q.value(0).toString();
        if (line != QLatin1String("ok"))
            problems << line;
    }
    return problems;
}

// Returns only the first problem, in AccountTables order. Extra tables or columns beyond the
// reference are accepted.
QString schemaMismatch(Database &db)
{
    const auto &reference = referenceColumns();
    for (const char *t : AccountTables) {
        const QString table = QLatin1String(t);
        if (!hasTable(db, table))
            return QStringLiteral("缺少数据表 %1").arg(table);
        const QSqlRecord rec = db.handle().record(table);
        QStringList present;
        for (int i = 0; i < rec.count(); ++i)
            present << rec.fieldName(i).toLower();
        for (const QString &column : reference.value(table)) {
            if (!present.contains(column))
                return QStringLiteral("数据表 %1 缺少字段 %2").arg(table, column);
        }
    }
    return QString();
}

void readContents(Database &db, BackupInfo &info)
{
    // UNION rather than UNION ALL, so an id present in both tables is counted once.
    Query n(db, QStringLiteral("select count(*) from (select id from t_inout union select id from t_balance) x"));
    n.exec();
    info.documents = n.next() ? n.value(0).toLongLong() : 0;
    // When both tables are empty, max yields NULL.
    Query last(db, QStringLiteral("select max(d) from (select max(makedate) as d from t_inout "
                                  "union all select max(makedate) from t_balance) x"));
    last.exec();
    info.lastDocumentDate = last.next() ? toDate(last.value(0)) : QDate();
}

// A DbError from opening or checking is turned into a UserError naming the file. Only the first
// three integrity findings are shown.
void verifySqliteCopy(const QString &file)
{
    try {
        Database copy;
        copy.open(ConnectionSettings::sqlite(file));
        const QStringList problems = sqliteIntegrityProblems(copy);
        if (!problems.isEmpty())
            throw UserError(QStringLiteral("%1 未通过完整性检查：%2").arg(native(file), problems.mid(0, 3).join(QStringLiteral("；"))));
        if (const QString why = schemaMismatch(copy); !why.isEmpty())
            throw UserError(QStringLiteral("%1 不是完整的账套数据库：%2").arg(native(file), why));
    } catch (const DbError &e) {
        throw UserError(QStringLiteral("%1 无法打开：%2").arg(native(file), e.message()));
    }
}

// Steps in order: write the part file, stamp it, close it, verify it, sync it, publish it. The
// target is touched only at the last step. Progress 100 is reported only after publishing.
void copySqliteDatabase(Database &live, const QString &target, const QString &accountSet, const CopyProgress &progress)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        throw UserError(QStringLiteral("无法建立文件夹 %1").arg(native(folder)));
    const QString part = partNameFor(target);
    // VACUUM INTO refuses a file that already exists with content, so any leftover under this name
    // is cleared first.
    removeSqliteFile(part);
    if (progress)
        progress(0);
    try {
        {
            // The enclosing block ends the watch, which removes the progress handler before the
            // live connection does anything else.
            VacuumProgress watch(live, part, usedBytes(live), progress);
            Query(live, QStringLiteral("vacuum into :file")).bind(QStringLiteral("file"), part).exec();
        }
        crashPoint("copy-written");
        {
            // The block closes the copy before it is verified and renamed, so no connection of
            // this program still holds the file.
            Database copy;
            copy.open(ConnectionSettings::sqlite(part));
            // With an empty code the copy gets no t_backupinfo, so the file has the same tables as
            // the account file it replaces.
            if (!accountSet.isEmpty()) {
                Transaction t(copy);
                copy.exec(QStringLiteral("create table t_backupinfo (name varchar(50), value varchar(255))"));
                const QList<QPair<QString, QString>> rows{
                    {QStringLiteral("accountset"), accountSet},
                    {QStringLiteral("made"), QDateTime::currentDateTime().toString(Qt::ISODate)},
                    {QStringLiteral("format"), QString::number(BackupFormatVersion)},
                };
                for (const auto &row : rows)
                    appendRow(copy, QStringLiteral("t_backupinfo"),
                              {{QStringLiteral("name"), row.first}, {QStringLiteral("value"), row.second}});
                t.commit();
            }
            // A copy is one plain file: no write-ahead log may hold part of it.
            copy.exec(QStringLiteral("pragma journal_mode=delete"));
        }
        verifySqliteCopy(part);
        syncFile(part);
        publishCopy(part, target);
    } catch (const DbError &e) {
        removeSqliteFile(part);
        throw UserError(QStringLiteral("无法写入 %1：%2").arg(native(target), e.message()));
    } catch (...) {
        removeSqliteFile(part);
        throw;
    }
    if (progress)
        progress(100);
}

// Parses the text that pg_restore --list prints. A missing creation line leaves made invalid, but
// a missing dbname line is refused, because a restore needs the account-set code.
BackupInfo readPostgresArchive(const QString &file, const QString &pgRestore)
{
    const QString list = QString::fromUtf8(runTool(pgRestore, {QStringLiteral("--list"), file}));
    BackupInfo info;
    info.engine = Engine::Postgres;
    info.formatVersion = BackupFormatVersion;
    const QRegularExpressionMatch made =
        QRegularExpression(QStringLiteral("^; Archive created at (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)"),
                           QRegularExpression::MultilineOption)
            .match(list);
    if (made.hasMatch())
        info.made = QDateTime::fromString(made.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QRegularExpressionMatch db =
        QRegularExpression(QStringLiteral("^;\\s+dbname: (.*)$"), QRegularExpression::MultilineOption).match(list);
    if (db.hasMatch())
        info.accountSet = db.captured(1).trimmed();
    for (const char *t : AccountTables) {
        // The surrounding spaces keep one table's name from matching inside a longer name.
        if (!list.contains(QStringLiteral(" TABLE DATA public %1 ").arg(QLatin1String(t))))
            throw UserError(QStringLiteral("%1 不是本系统账套的备份（缺少数据表 %2）").arg(native(file), QLatin1String(t)));
    }
    if (info.accountSet.isEmpty())
        throw UserError(QStringLiteral("%1 没有注明它来自哪个账套").arg(native(file)));
    return info;
}

void dumpPostgresDatabase(Database &live, const QString &target, const QString &pgBin, const CopyProgress &progress)
{
    // Both tools are picked for the server's major version, so the dump and its check are done by
    // matching tools.
    const int major = postgresMajorVersion(live);
    const QString pgDump = findPgTool(QStringLiteral("pg_dump"), major, pgBin);
    const QString pgRestore = findPgTool(QStringLiteral("pg_restore"), major, pgBin);
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        throw UserError(QStringLiteral("无法建立文件夹 %1").arg(native(folder)));
    const QString part = partNameFor(target);
    QFile::remove(part);
    // A dump's final size is unknown, so only -1 is reported until it is finished.
    if (progress)
        progress(-1);
    try {
        runPgTool(pgDump, live.settings(), {QStringLiteral("--format=custom"), QStringLiteral("--file"), part, live.settings().database},
                  [&] {
                      if (progress)
                          progress(-1);
                  });
        crashPoint("copy-written");
        // The returned BackupInfo is not needed here; only the exception matters, since it stops
        // the publish.
        readPostgresArchive(part, pgRestore);
        syncFile(part);
        publishCopy(part, target);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    if (progress)
        progress(100);
}

} // namespace velmora
