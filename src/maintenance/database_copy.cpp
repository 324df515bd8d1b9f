#include "maintenance/database_copy.h"

#include "data/engine_handles.h"
#include "data/schema.h"
#include "maintenance/crash_point.h"
#include "maintenance/pg_tools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlRecord>
#include <sqlite3.h>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmora {

namespace {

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

void throwSystemError(const QString &what)
{
#ifdef Q_OS_WIN
    throw UserError(QStringLiteral("%1（系统错误 %2）").arg(what).arg(GetLastError()));
#else
    throw UserError(QStringLiteral("%1：%2").arg(what, QString::fromLocal8Bit(std::strerror(errno))));
#endif
}

} // namespace

QString backupExtension(Engine engine)
{
    return engine == Engine::Postgres ? QStringLiteral(".dump") : QStringLiteral(".db");
}

QString failureText(const std::exception &e)
{
    if (auto *db = dynamic_cast<const DbError *>(&e))
        return db->message();
    if (auto *user = dynamic_cast<const UserError *>(&e))
        return user->message();
    return QString::fromLocal8Bit(e.what());
}

void removeSqliteFile(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(path + suffix);
}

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
    if (!MoveFileExW(reinterpret_cast<const wchar_t *>(native(from).utf16()), reinterpret_cast<const wchar_t *>(native(to).utf16()),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throwSystemError(QStringLiteral("无法把 %1 改名为 %2").arg(native(from), native(to)));
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throwSystemError(QStringLiteral("无法把 %1 改名为 %2").arg(native(from), native(to)));
    // The new name is on the disk only once the folder is.
    const int dir = ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(), O_RDONLY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#endif
}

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
    Query n(db, QStringLiteral("select count(*) from (select id from t_inout union select id from t_balance) x"));
    n.exec();
    info.documents = n.next() ? n.value(0).toLongLong() : 0;
    Query last(db, QStringLiteral("select max(d) from (select max(makedate) as d from t_inout "
                                  "union all select max(makedate) from t_balance) x"));
    last.exec();
    info.lastDocumentDate = last.next() ? toDate(last.value(0)) : QDate();
}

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

void copySqliteDatabase(Database &live, const QString &target, const QString &accountSet, const CopyProgress &progress)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        throw UserError(QStringLiteral("无法建立文件夹 %1").arg(native(folder)));
    const QString part = target + QStringLiteral(".part");
    removeSqliteFile(part);
    if (progress)
        progress(0);
    try {
        {
            VacuumProgress watch(live, part, usedBytes(live), progress);
            Query(live, QStringLiteral("vacuum into :file")).bind(QStringLiteral("file"), part).exec();
        }
        crashPoint("copy-written");
        {
            Database copy;
            copy.open(ConnectionSettings::sqlite(part));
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
        replaceFile(part, target);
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
        if (!list.contains(QStringLiteral(" TABLE DATA public %1 ").arg(QLatin1String(t))))
            throw UserError(QStringLiteral("%1 不是本系统账套的备份（缺少数据表 %2）").arg(native(file), QLatin1String(t)));
    }
    if (info.accountSet.isEmpty())
        throw UserError(QStringLiteral("%1 没有注明它来自哪个账套").arg(native(file)));
    return info;
}

void dumpPostgresDatabase(Database &live, const QString &target, const QString &pgBin, const CopyProgress &progress)
{
    const int major = postgresMajorVersion(live);
    const QString pgDump = findPgTool(QStringLiteral("pg_dump"), major, pgBin);
    const QString pgRestore = findPgTool(QStringLiteral("pg_restore"), major, pgBin);
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        throw UserError(QStringLiteral("无法建立文件夹 %1").arg(native(folder)));
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    if (progress)
        progress(-1);
    try {
        runPgTool(pgDump, live.settings(), {QStringLiteral("--format=custom"), QStringLiteral("--file"), part, live.settings().database},
                  [&] {
                      if (progress)
                          progress(-1);
                  });
        crashPoint("copy-written");
        readPostgresArchive(part, pgRestore);
        syncFile(part);
        replaceFile(part, target);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    if (progress)
        progress(100);
}

} // namespace velmora
