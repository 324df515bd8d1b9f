#include "maintenance/maintenance.h"

#include "app/clock.h"
#include "app/config.h"
#include "data/account_gate.h"
#include "data/lookup_lists.h"
#include "data/schema_audit.h"
#include "data/schema.h"
#include "data/schema_upgrade.h"
#include "data/server_admin.h"
#include "maintenance/crash_point.h"
#include "maintenance/pg_tools.h"
#include "maintenance/restore_staging.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

namespace velmora {

namespace {

// The tables of documents, lines, money and stock that 清除数据 empties; everything else stays.
const char *const BusinessTables[] = {"t_inoutd", "t_inout", "t_balance", "t_stock", "t_stocksum", "t_rebate"};

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The cause of a failure without its closing mark, to be followed by more of the sentence.
QString cause(const std::exception &e)
{
    QString text = failureText(e).trimmed();
    while (text.endsWith(QChar(0xFF01)) || text.endsWith(QChar(0x3002)) || text.endsWith(QLatin1Char('!'))
           || text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

ConnectionSettings liveSettings(Session &s)
{
    if (!s.AdoConn.isOpen())
        throw UserError(QStringLiteral("没有打开的账套。"));
    return s.AdoConn.settings();
}

QString pgBin(const Session &s)
{
    try {
        return ConfigIni(s.configPath()).dataSource().pgbin;
    } catch (const ConfigError &) {
        return QString();
    }
}

// Opens the session's connection again; the lists are reloaded when asked (the data may have changed).
void reopen(Session &s, const ConnectionSettings &settings, bool reloadLists)
{
    s.AdoConn.open(settings);
    // A restored copy made by an earlier version is brought up to date here, as on entering.
    upgradeAccountSet(s.AdoConn);
    if (reloadLists)
        s.lists().LoadLookupLists(s.AdoConn, [](int) {});
}

// Reopens after a failure; a failure to reopen is added to the message rather than hiding it.
QString reopenAfterFailure(Session &s, const ConnectionSettings &settings, bool reloadLists)
{
    try {
        if (!s.AdoConn.isOpen())
            reopen(s, settings, reloadLists);
        return QString();
    } catch (const std::exception &e) {
        return QStringLiteral("；重新连接账套也失败了：%1").arg(cause(e));
    }
}

// An account set held by one maintenance operation, from its check that no other client is there to
// the end of the operation. SQLite: the account set's gate held exclusively (no client opens the file
// meanwhile: it waits at the gate and opens the new file afterwards), and a connection in exclusive
// locking mode whose exclusive transaction succeeds only when no other connection has the file open (in
// WAL mode each holds a shared lock for as long as it is open); the lock is then kept until this
// connection closes. PostgreSQL: the account set's maintenance lock held exclusively by the connection
// (every write transaction takes it shared, so saves under way end first and new ones wait), and no
// other client connected to the database (pg_stat_activity). The connection is closed before the gate
// is let go (members go in reverse order).
struct SoleAccess
{
    std::unique_ptr<AccountGate> gate;
    std::unique_ptr<Database> db;
};

SoleAccess openSole(const ConnectionSettings &settings, const QString &code)
{
    SoleAccess sole;
    if (settings.engine == Engine::Postgres) {
        sole.db = std::make_unique<Database>();
        sole.db->open(settings);
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            Query q(*sole.db, maintenanceLockStatement(true, true, true));
            q.exec();
            if (q.next() && q.value(0).toBool())
                break;
            if (waited.elapsed() >= 2000)
                throw UserError(maintenanceBusyText(code));
            QThread::msleep(100);
        }
        // As on SQLite, a moment's wait: the server ends the session of a client that has just closed
        // (the previous command, a backup's pg_dump) a little after the client is gone.
        const int own = postgresBackendPid(*sole.db);
        while (postgresClientCount(settings, settings.database, own) > 0) {
            if (waited.elapsed() >= 4000)
                throw UserError(accountSetInUseText(code));
            QThread::msleep(100);
        }
        return sole;
    }
    sole.gate = AccountGate::closeFor(settings.sqliteFile, 2000);
    if (!sole.gate)
        throw UserError(maintenanceBusyText(code));
    sole.db = std::make_unique<Database>();
    Database &db = *sole.db;
    db.open(settings);
    try {
        // A client that has the file open keeps it for long: waiting only a moment is enough.
        db.exec(QStringLiteral("pragma busy_timeout=2000"));
        db.exec(QStringLiteral("pragma locking_mode=exclusive"));
        db.exec(QStringLiteral("begin exclusive"));
        Query(db, QStringLiteral("select count(*) from sqlite_master")).exec();
        db.exec(QStringLiteral("commit"));
        db.exec(QStringLiteral("pragma busy_timeout=60000"));
    } catch (const DbError &e) {
        db.close();
        if (e.message().contains(QLatin1String("locked"), Qt::CaseInsensitive)
            || e.message().contains(QLatin1String("busy"), Qt::CaseInsensitive))
            throw UserError(accountSetInUseText(code));
        throw;
    }
    return sole;
}

// A consistent, checked copy of the account set open on db.
void copyAccountSet(Database &db, const Session &s, const QString &target, const CopyProgress &progress)
{
    if (db.engine() == Engine::Sqlite)
        copySqliteDatabase(db, target, s.CurrentAccountSet.code, progress);
    else
        dumpPostgresDatabase(db, target, pgBin(s), progress);
}

// The day of the program's clock (fixed by VELMORA_TODAY in scripts) with the time of day.
QString stamp()
{
    return today().toString(QStringLiteral("yyyyMMdd")) + QTime::currentTime().toString(QStringLiteral("HHmmss"));
}

// folder + code_label_stamp + extension; never the name of an existing file.
QString freshCopyName(const QString &folder, const QString &code, const QString &label, Engine engine)
{
    const QString base = QDir(folder).filePath(code + QLatin1Char('_') + label + QLatin1Char('_') + stamp());
    const QString ext = backupExtension(engine);
    QString name = base + ext;
    for (int i = 2; QFileInfo::exists(name); ++i)
        name = base + QStringLiteral("_%1").arg(i) + ext;
    return name;
}

QString makeCopyOn(Database &db, const Session &s, const QString &folder, const QString &label, const CopyProgress &progress)
{
    if (!QDir().mkpath(folder))
        throw UserError(QStringLiteral("不能建立文件夹 %1！").arg(native(folder)));
    const QString target = freshCopyName(folder, s.CurrentAccountSet.code, label, db.engine());
    copyAccountSet(db, s, target, progress);
    return target;
}

QString sameFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
}

QByteArray fileHead(const QString &path, int bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.read(bytes);
}

bool isPostgresArchive(const QByteArray &head)
{
    return head.startsWith("PGDMP");
}

bool isSqliteHead(const QByteArray &head)
{
    return head.startsWith(QByteArray("SQLite format 3\0", 16));
}

// True when the file is a backup this program made of the session's account set (a backup may be
// written over by the next one of the same account set).
bool isBackupOf(const Session &s, const QString &file)
{
    const QByteArray head = fileHead(file, 16);
    try {
        if (isSqliteHead(head))
            return backupAccountSetOf(file) == s.CurrentAccountSet.code;
        if (isPostgresArchive(head) && s.AdoConn.isOpen() && s.AdoConn.engine() == Engine::Postgres) {
            Database &db = const_cast<Session &>(s).AdoConn;
            const QString pgRestore = findPgTool(QStringLiteral("pg_restore"), postgresMajorVersion(db), pgBin(s));
            return readPostgresArchive(file, pgRestore).accountSet == db.settings().database;
        }
    } catch (const std::exception &) {
    }
    return false;
}

// Empties the tables on db in one transaction. PostgreSQL: the tables are locked first, so a client
// that connects meanwhile waits instead of writing into half-emptied books.
void emptyTables(Database &db, const QStringList &tables, const CopyProgress &progress)
{
    // How long the deletions take is not known in advance: a moving bar.
    if (progress)
        progress(-1);
    Transaction t(db);
    if (db.engine() == Engine::Postgres && !tables.isEmpty())
        db.exec(QStringLiteral("lock table %1 in access exclusive mode").arg(tables.join(QStringLiteral(", "))));
    for (const QString &table : tables) {
        db.exec(QStringLiteral("delete from ") + table);
        if (progress)
            progress(-1);
    }
    crashPoint("tables-emptied");
    t.commit();
}

// What the account set open in the session holds: its documents and the last document date.
QString holdingOf(Session &s)
{
    BackupInfo held;
    readContents(s.AdoConn, held);
    return QStringLiteral("单据 %1 张，最后单据日期 %2")
        .arg(held.documents)
        .arg(held.lastDocumentDate.isValid() ? held.lastDocumentDate.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("无"));
}

// "（账套现有…）" after a failed restore, when the account set could be read again.
QString holdingNote(Session &s)
{
    try {
        if (s.AdoConn.isOpen())
            return QStringLiteral("（账套现有%1）").arg(holdingOf(s));
    } catch (const std::exception &) {
    }
    return QString();
}

// A full or failing disk (SQLITE_FULL, SQLITE_IOERR): the backup file is not to blame.
bool isDiskFault(const DbError &e)
{
    bool ok = false;
    const int code = e.code().toInt(&ok);
    return ok && ((code & 0xff) == 13 || (code & 0xff) == 10);
}

// A damaged account file cannot be copied by the engine: it is kept aside as it is, with its log, in
// the backup folder, for whoever wants to rescue rows from it.
QString setDamagedFileAside(Session &s, const QString &file)
{
    const QString folder = backupFolder(s);
    if (!QDir().mkpath(folder))
        throw UserError(QStringLiteral("不能建立文件夹 %1！").arg(native(folder)));
    const QString target = freshCopyName(folder, s.CurrentAccountSet.code, QStringLiteral("恢复前_已损坏"), Engine::Sqlite);
    copyFileReportingCause(file, target);
    if (QFileInfo::exists(file + QStringLiteral("-wal")))
        copyFileReportingCause(file + QStringLiteral("-wal"), target + QStringLiteral("-wal"));
    syncFile(target);
    return target;
}

QString restoreStagingName(const QString &prefix)
{
    return QStringLiteral("%1_%2_%3").arg(prefix, stamp()).arg(QCoreApplication::applicationPid());
}

} // namespace

QString maintenanceBusyText(const QString &code)
{
    return QStringLiteral("账套【%1】正在进行另一项数据维护（压缩、恢复、清除或初始化），请等它完成后再试！").arg(code);
}

QString accountSetInUseText(const QString &code)
{
    return QStringLiteral("账套【%1】正在被其他程序或其他电脑使用，请先在那里退出本账套再执行此操作！").arg(code);
}

QString backupFolder(const Session &s)
{
    return s.dataDir() + QStringLiteral("backup/");
}

QString withBackupExtension(const QString &file, Engine engine)
{
    const QString ext = backupExtension(engine);
    return file.endsWith(ext, Qt::CaseInsensitive) ? file : file + ext;
}

QString backupFileFilter(Engine engine)
{
    return engine == Engine::Postgres ? QStringLiteral("服务器账套备份 (*.dump)") : QStringLiteral("账套备份 (*.db)");
}

QString suggestedBackupName(const Session &s, const QDateTime &now)
{
    return s.CurrentAccountSet.code + QLatin1Char('_') + now.toString(QStringLiteral("yyyyMMdd_HHmmss"))
           + backupExtension(s.AdoConn.engine());
}

QString makeSafetyCopy(Session &s, const QString &folder, const QString &label, const CopyProgress &progress)
{
    liveSettings(s);
    return makeCopyOn(s.AdoConn, s, folder, label, progress);
}

void CompactDatabase(Session &s, const CopyProgress &progress)
{
    const ConnectionSettings settings = liveSettings(s);
    if (settings.engine == Engine::Postgres) {
        try {
            s.AdoConn.exec(QStringLiteral("vacuum (analyze)"));
        } catch (const DbError &e) {
            throw UserError(QStringLiteral("数据库压缩失败：%1").arg(e.message()));
        }
        return;
    }
    const QString file = settings.sqliteFile;
    // In the account set's own folder, so the rename below never crosses file systems.
    const QString temp = file + QStringLiteral(".compact");
    s.AdoConn.close();
    // Held until the session's connection is open on the new file.
    SoleAccess sole;
    try {
        sole = openSole(settings, s.CurrentAccountSet.code);
        copySqliteDatabase(*sole.db, temp, QString(), progress);
        // Closing the last connection writes the log into the file and removes it.
        sole.db.reset();
        if (QFileInfo::exists(file + QStringLiteral("-wal")))
            throw UserError(accountSetInUseText(s.CurrentAccountSet.code));
        crashPoint("compact-copied");
        replaceFile(temp, file);
        crashPoint("compact-replaced");
        QFile::remove(file + QStringLiteral("-shm"));
    } catch (const std::exception &e) {
        sole.db.reset(); // its exclusive lock would keep the session's connection out
        removeSqliteFile(temp);
        const QString more = reopenAfterFailure(s, settings, false);
        throw UserError(QStringLiteral("数据库压缩失败：%1%2。账套文件没有改变。").arg(cause(e), more));
    }
    try {
        reopen(s, settings, false);
    } catch (const std::exception &e) {
        throw UserError(QStringLiteral("数据库已压缩，但重新连接账套失败：%1。").arg(cause(e)));
    }
}

BackupTargetCheck checkBackupTarget(const Session &s, const QString &target)
{
    BackupTargetCheck check;
    const QFileInfo info(target);
    const QString shown = native(target);
    if (info.fileName().isEmpty() || info.completeBaseName().trimmed().isEmpty()) {
        check.refusal = QStringLiteral("备份失败：请给备份文件起一个名字！");
        return check;
    }
    if (info.isDir()) {
        check.refusal = QStringLiteral("备份失败：%1 是一个文件夹，请换一个文件名！").arg(shown);
        return check;
    }
    const QString chosen = sameFile(target);
    // Every account set listed in config.ini (their files may lie outside the program folder), the
    // session's own included, with the engine's companion files.
    QStringList accountFiles;
    if (!s.CurrentAccountSet.dbFile.isEmpty())
        accountFiles << s.CurrentAccountSet.dbFile;
    if (s.AdoConn.isOpen() && s.AdoConn.engine() == Engine::Sqlite)
        accountFiles << s.AdoConn.settings().sqliteFile;
    try {
        const ConfigIni config(s.configPath());
        for (const AccountSetEntry &entry : config.accountSets()) {
            const QString dir = config.accountSetDir(entry.code);
            accountFiles << (dir.isEmpty() ? s.dataDir() : QDir(dir).absolutePath() + QLatin1Char('/')) + entry.code.trimmed()
                                + QStringLiteral(".db");
        }
    } catch (const ConfigError &) {
        // Without config.ini only the session's own file is known; the folder rule below still holds.
    }
    for (const QString &account : std::as_const(accountFiles)) {
        const QString live = sameFile(account);
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
            if (chosen == live + suffix) {
                check.refusal = QStringLiteral("备份失败：不能把备份写在账套文件 %1 上，请换一个文件名！").arg(shown);
                return check;
            }
        }
    }
    // The program's own files: the account sets and the template they are made from (data/), the print
    // templates (reports/), and the settings beside them. Backups may go into data/backup, and new files
    // into the program folder itself.
    const QString folder = QFileInfo(chosen).absolutePath();
    const QString appDir = sameFile(s.AppDir);
    const QString dataDir = sameFile(s.dataDir());
    const QString reports = sameFile(s.AppDir + QStringLiteral("reports"));
    const bool existsForeign = info.exists() && !isBackupOf(s, target);
    if (folder == dataDir || folder == reports || folder.startsWith(reports + QLatin1Char('/')) || (folder == appDir && existsForeign)) {
        check.refusal = QStringLiteral("备份失败：%1 在程序自己的文件夹中（那里是账套、账套模板、打印模板和设置文件），"
                                       "不能把备份写在那里，请另选位置（例如 %2）！")
                            .arg(shown, native(backupFolder(s)));
        return check;
    }
    if (existsForeign) {
        check.question =
            QStringLiteral("文件 %1 已经存在，它不是账套【%2】的备份。用这次的备份覆盖它，它原来的内容将丢失。真的覆盖吗？")
                .arg(shown, s.CurrentAccountSet.code);
    }
    return check;
}

QString BackupDatabase(Session &s, const QString &file, const CopyProgress &progress, bool overwrite)
{
    const ConnectionSettings settings = liveSettings(s);
    const QString target = withBackupExtension(file, settings.engine);
    const BackupTargetCheck check = checkBackupTarget(s, target);
    if (!check.refusal.isEmpty())
        throw UserError(check.refusal);
    if (!check.question.isEmpty() && !overwrite)
        throw UserError(QStringLiteral("备份失败：文件 %1 已经存在，它不是账套【%2】的备份，没有覆盖它。").arg(native(target), s.CurrentAccountSet.code));
    try {
        copyAccountSet(s.AdoConn, s, target, progress);
    } catch (const std::exception &e) {
        throw UserError(QStringLiteral("备份失败：%1。").arg(cause(e)));
    }
    return target;
}

QString ClearBusinessData(Session &s, const CopyProgress &progress)
{
    const ConnectionSettings settings = liveSettings(s);
    s.AdoConn.close();
    QString safety;
    SoleAccess sole;
    try {
        sole = openSole(settings, s.CurrentAccountSet.code);
        safety = makeCopyOn(*sole.db, s, backupFolder(s), QStringLiteral("清除前"), progress);
        QStringList tables;
        for (const char *t : BusinessTables) {
            if (hasTable(*sole.db, QLatin1String(t)))
                tables << QLatin1String(t);
        }
        emptyTables(*sole.db, tables, progress);
        sole.db.reset();
    } catch (const std::exception &e) {
        sole.db.reset(); // its exclusive lock would keep the session's connection out
        const QString more = reopenAfterFailure(s, settings, true);
        QString text = QStringLiteral("清除数据失败：%1%2。账套数据没有改变").arg(cause(e), more);
        if (!safety.isEmpty())
            text += QStringLiteral("，清除前的数据另存于 %1").arg(native(safety));
        throw UserError(text + QStringLiteral("。"));
    }
    try {
        reopen(s, settings, true);
    } catch (const std::exception &e) {
        throw UserError(QStringLiteral("数据已清除，但重新连接账套失败：%1。清除前的数据保存在 %2。").arg(cause(e), native(safety)));
    }
    return safety;
}

QString InitialiseSystem(Session &s, const CopyProgress &progress)
{
    const ConnectionSettings settings = liveSettings(s);
    s.AdoConn.close();
    s.lists().FreeLookupLists();
    QString safety;
    SoleAccess sole;
    try {
        sole = openSole(settings, s.CurrentAccountSet.code);
        safety = makeCopyOn(*sole.db, s, s.dataDir() + QStringLiteral("temp/"), QStringLiteral("初始化前"), progress);
        // Every table of the account set: documents, master data, numbering, operators and rights.
        QStringList tables;
        for (const QString &t : sole.db->userTables()) {
            if (t.left(2).toUpper() == QLatin1String("T_"))
                tables << t;
        }
        // The stock summary last: the triggers of the line tables write into it while those are emptied.
        std::stable_partition(tables.begin(), tables.end(),
                              [](const QString &t) { return t.compare(QLatin1String("t_stocksum"), Qt::CaseInsensitive) != 0; });
        emptyTables(*sole.db, tables, progress);
        sole.db.reset();
    } catch (const std::exception &e) {
        sole.db.reset(); // its exclusive lock would keep the session's connection out
        const QString more = reopenAfterFailure(s, settings, true);
        QString text = QStringLiteral("初始化系统失败：%1%2。账套数据没有改变").arg(cause(e), more);
        if (!safety.isEmpty())
            text += QStringLiteral("，初始化前的数据另存于 %1").arg(native(safety));
        throw UserError(text + QStringLiteral("。"));
    }
    try {
        reopen(s, settings, false);
    } catch (const std::exception &e) {
        throw UserError(QStringLiteral("账套已清空，但重新连接失败：%1。初始化前的数据保存在 %2。").arg(cause(e), native(safety)));
    }
    return safety;
}

RestorePlan::RestorePlan(Session &s, const QString &file) : m_session(s), m_file(file) {}

RestorePlan::~RestorePlan()
{
    if (!m_applied)
        discard();
}

void RestorePlan::discard()
{
    if (m_staged.isEmpty())
        return;
    if (m_info.engine == Engine::Sqlite) {
        removeSqliteFile(m_staged);
    } else {
        try {
            dropPostgresDatabase(m_session.AdoConn.settings(), m_staged);
        } catch (const std::exception &) {
            // Left on the server under its staging name; it holds nothing the account set needs.
        }
    }
    m_staged.clear();
}

std::unique_ptr<RestorePlan> RestorePlan::prepare(Session &s, const QString &file, const CopyProgress &progress)
{
    const ConnectionSettings settings = liveSettings(s);
    std::unique_ptr<RestorePlan> plan(new RestorePlan(s, file));
    const QString shown = native(file);
    const QFileInfo info(file);
    if (!info.isFile())
        throw UserError(QStringLiteral("找不到备份文件 %1！").arg(shown));
    if (info.size() == 0)
        throw UserError(QStringLiteral("备份文件 %1 是空的，不能恢复！").arg(shown));
    const QByteArray head = fileHead(file, 16);
    if (settings.engine == Engine::Sqlite && isPostgresArchive(head))
        throw UserError(QStringLiteral("%1 是服务器账套（PostgreSQL）的备份，不能恢复到本机账套！").arg(shown));
    if (settings.engine == Engine::Postgres && isSqliteHead(head))
        throw UserError(QStringLiteral("%1 是本机账套（SQLite）的备份，不能恢复到服务器账套！").arg(shown));
    if (!isSqliteHead(head) && !isPostgresArchive(head))
        throw UserError(QStringLiteral("%1 不是本系统的备份文件，不能恢复！").arg(shown));
    if (progress)
        progress(-1);

    if (settings.engine == Engine::Sqlite) {
        plan->m_info.engine = Engine::Sqlite;
        // Each plan stages under a name of its own beside the account file, so that putting it in place
        // is one rename and two restores prepared at once never share a file.
        const QString staged = QStringLiteral("%1.restore-%2-%3").arg(settings.sqliteFile).arg(QCoreApplication::applicationPid()).arg(quintptr(plan.get()), 0, 16);
        // The backup is read from a copy: opening a file may write to it (a log left beside it).
        const QString source = staged + QStringLiteral("-source");
        struct SourceGone
        {
            QString path;
            ~SourceGone() { removeSqliteFile(path); }
        } gone{source};
        copyFileReportingCause(file, source);
        try {
            Database db;
            db.open(ConnectionSettings::sqlite(source));
            const QStringList problems = sqliteIntegrityProblems(db);
            if (!problems.isEmpty())
                throw UserError(
                    QStringLiteral("备份文件 %1 已损坏（%2），不能恢复！").arg(shown, problems.mid(0, 3).join(QStringLiteral("；"))));
            if (const QString why = schemaMismatch(db); !why.isEmpty())
                throw UserError(QStringLiteral("%1 不是本系统账套的备份（%2），不能恢复！").arg(shown, why));
            if (!hasTable(db, QStringLiteral("t_backupinfo")))
                throw UserError(QStringLiteral("%1 没有注明它来自哪个账套，不是本系统制作的备份，不能恢复！").arg(shown));
            Query q(db, QStringLiteral("select name, value from t_backupinfo"));
            q.exec();
            while (q.next()) {
                const QString name = q.text(QStringLiteral("name"));
                const QString value = q.text(QStringLiteral("value"));
                if (name == QLatin1String("accountset"))
                    plan->m_info.accountSet = value;
                else if (name == QLatin1String("made"))
                    plan->m_info.made = QDateTime::fromString(value, Qt::ISODate).toLocalTime();
                else if (name == QLatin1String("format"))
                    plan->m_info.formatVersion = value.toInt();
            }
            if (plan->m_info.accountSet.isEmpty())
                throw UserError(QStringLiteral("%1 没有注明它来自哪个账套，不能恢复！").arg(shown));
            if (plan->m_info.formatVersion > BackupFormatVersion)
                throw UserError(QStringLiteral("%1 是较新版本的程序制作的备份，请先升级本程序！").arg(shown));
            plan->m_foreign = foreignSchemaObjects(db);
            plan->m_staged = staged;
            stageSqliteData(db, staged, progress);
            Database check;
            check.open(ConnectionSettings::sqlite(staged));
            readContents(check, plan->m_info);
        } catch (const DbError &e) {
            if (isDiskFault(e))
                throw UserError(QStringLiteral("无法准备恢复：%1").arg(e.message()));
            throw UserError(QStringLiteral("备份文件 %1 已损坏，不能恢复：%2").arg(shown, e.message()));
        }
        return plan;
    }

    const int major = postgresMajorVersion(s.AdoConn);
    const QString pgRestore = findPgTool(QStringLiteral("pg_restore"), major, pgBin(s));
    QString list;
    try {
        plan->m_info = readPostgresArchive(file, pgRestore);
        list = QString::fromUtf8(runTool(pgRestore, {QStringLiteral("--list"), file}));
    } catch (const UserError &e) {
        throw UserError(QStringLiteral("备份文件 %1 已损坏，不能恢复：%2").arg(shown, e.message()));
    }
    const QString staging = restoreStagingName(QStringLiteral("velmora_restore"));
    ConnectionSettings stagingSettings = settings;
    stagingSettings.database = staging;
    createPostgresDatabase(settings, staging);
    plan->m_staged = staging;
    const QString script = QDir(s.dataDir() + QStringLiteral("temp/")).filePath(staging + QStringLiteral(".sql"));
    QDir().mkpath(QFileInfo(script).absolutePath());
    Database db;
    db.open(stagingSettings);
    try {
        stagePostgresData(file, pgRestore, db, script, progress);
    } catch (const UserError &e) {
        throw UserError(QStringLiteral("备份文件 %1 已损坏或不完整，不能恢复：%2").arg(shown, e.message()));
    } catch (const DbError &e) {
        throw UserError(QStringLiteral("备份文件 %1 已损坏或不完整，不能恢复：%2").arg(shown, e.message()));
    }
    plan->m_foreign = foreignArchiveObjects(list, db);
    readContents(db, plan->m_info);
    return plan;
}

QString RestorePlan::describe() const
{
    const QString made = m_info.made.isValid() ? m_info.made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("不详");
    const QString last =
        m_info.lastDocumentDate.isValid() ? m_info.lastDocumentDate.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("无");
    QString text = QStringLiteral("备份文件：%1\n来自账套：%2\n备份时间：%3\n单据数：%4\n最后单据日期：%5\n\n")
                       .arg(native(m_file), m_info.accountSet, made)
                       .arg(m_info.documents)
                       .arg(last);
    if (m_info.accountSet != m_session.CurrentAccountSet.code)
        text +=
            QStringLiteral("注意：这个备份来自账套【%1】，不是当前账套【%2】。\n").arg(m_info.accountSet, m_session.CurrentAccountSet.code);
    if (!m_foreign.isEmpty()) {
        const int shownCount = 10;
        text += QStringLiteral("注意：备份文件中有不属于本系统的数据库对象，恢复时只取回数据，不带入这些对象：%1%2。\n")
                    .arg(m_foreign.mid(0, shownCount).join(QStringLiteral("；")),
                         m_foreign.size() > shownCount ? QStringLiteral(" 等 %1 个").arg(m_foreign.size()) : QString());
    }
    text += QStringLiteral("恢复后当前账套【%1】的数据将被备份中的数据取代（当前数据会先另存到 %2）。真的恢复吗？")
                .arg(m_session.CurrentAccountSet.code, native(backupFolder(m_session)));
    return text;
}

QString RestorePlan::holdingText() const
{
    return holdingOf(m_session);
}

QString RestorePlan::apply(const CopyProgress &progress)
{
    Session &s = m_session;
    const ConnectionSettings settings = liveSettings(s);
    QString safety;
    // Held until the session's connection is open on the restored data: no other restore, compaction
    // or clearing can come between.
    SoleAccess sole;
    if (settings.engine == Engine::Sqlite) {
        const QString file = settings.sqliteFile;
        const bool knownDamaged = s.AdoConn.isDamaged();
        s.AdoConn.close();
        try {
            sole = openSole(settings, s.CurrentAccountSet.code);
            bool damaged = knownDamaged || sole.db->isDamaged();
            if (!damaged) {
                try {
                    safety = makeCopyOn(*sole.db, s, backupFolder(s), QStringLiteral("恢复前"), progress);
                } catch (const std::exception &) {
                    // A damage met by the copy itself: the file is set aside as it is below.
                    if (!sole.db->isDamaged())
                        throw;
                    damaged = true;
                }
            }
            if (damaged)
                safety = setDamagedFileAside(s, file);
            sole.db.reset();
            if (damaged) {
                // The log of the damaged file went aside with it; it must not meet the new file.
                QFile::remove(file + QStringLiteral("-wal"));
                QFile::remove(file + QStringLiteral("-shm"));
            }
            if (QFileInfo::exists(file + QStringLiteral("-wal")))
                throw UserError(accountSetInUseText(s.CurrentAccountSet.code));
            crashPoint("restore-safety-copied");
            syncFile(m_staged);
            replaceFile(m_staged, file);
            crashPoint("restore-replaced");
            QFile::remove(file + QStringLiteral("-shm"));
            QFile::remove(Database::damageMarkOf(file));
            m_applied = true;
            m_staged.clear();
        } catch (const std::exception &e) {
            sole.db.reset(); // its exclusive lock would keep the session's connection out
            const QString more = reopenAfterFailure(s, settings, true);
            throw UserError(QStringLiteral("恢复失败：%1%2。本次恢复没有改变账套数据%3。").arg(cause(e), more, holdingNote(s)));
        }
    } else {
        try {
            if (postgresClientCount(settings, settings.database) > 1)
                throw UserError(accountSetInUseText(s.CurrentAccountSet.code));
            safety = makeCopyOn(s.AdoConn, s, backupFolder(s), QStringLiteral("恢复前"), progress);
            s.AdoConn.close();
            crashPoint("restore-safety-copied");
            const QString retired = restoreStagingName(QStringLiteral("velmora_replaced"));
            try {
                swapPostgresDatabase(settings, settings.database, m_staged, retired);
            } catch (const DbError &e) {
                if (postgresClientCount(settings, settings.database) > 0)
                    throw UserError(accountSetInUseText(s.CurrentAccountSet.code));
                throw;
            }
            m_applied = true;
            m_staged.clear();
            crashPoint("restore-replaced");
            try {
                dropPostgresDatabase(settings, retired);
            } catch (const std::exception &) {
                // The replaced data stays on the server under the retired name, besides the safety copy.
            }
        } catch (const std::exception &e) {
            const QString more = reopenAfterFailure(s, settings, true);
            throw UserError(QStringLiteral("恢复失败：%1%2。本次恢复没有改变账套数据%3。").arg(cause(e), more, holdingNote(s)));
        }
    }
    try {
        reopen(s, settings, true);
    } catch (const std::exception &e) {
        throw UserError(QStringLiteral("数据已恢复，但重新连接账套失败：%1。恢复前的数据保存在 %2。").arg(cause(e), native(safety)));
    }
    return safety;
}

} // namespace velmora
