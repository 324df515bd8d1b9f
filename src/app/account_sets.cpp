/*
 * Creates, lists, renames, removes and opens account sets. Each account set is a config.ini entry
 * holding a name and a folder, plus either a "<code>.db" SQLite file or, when the data source has
 * Net 1, a PostgreSQL database named by the code. Creation checks the code and name, builds the
 * database first (by copying a schema template file or creating it on the server), and only then
 * writes config.ini; the database is removed again if that write fails. enterAccountSet locates
 * the database, asks before dropping the entries of a missing one, reopens the session connection,
 * upgrades it, loads the lookup lists and records the current account set in the Session. Failures
 * come back as AccountSetResult or EnterResult values.
 */
#include "app/account_sets.h"

#include "app/file_access.h"
#include "app/sale_price_ini.h"
#include "app/text_format.h"
#include "data/database.h"
#include "data/lookup_lists.h"
#include "data/schema.h"
#include "data/schema_upgrade.h"
#include "data/server_admin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace velmora {

namespace {

const QString CreatedText = QStringLiteral("创建账套成功！");
const QString MissingText = QStringLiteral("此套帐不存在，请重新选择！");

// The folder as written in [Path], ready to have a file name appended. An empty folder stays empty:
// the file is then looked for in the current folder.
QString folderPrefix(const QString &dir)
{
    // For example, "D:\acc" becomes "D:\acc/", while "data/" and "D:\acc\" stay as they are.
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')))
        return dir;
    return dir + QLatin1Char('/');
}

QString dataDir(const QString &appDir)
{
    // appDir is joined with no separator, so it must end with one: "/opt/app/" gives
    // "/opt/app/data/".
    return appDir + QStringLiteral("data/");
}

void removeDatabaseLogs(const QString &path)
{
    // These are SQLite's side files. Deleting them with the database keeps a stale log from being
    // applied to a later file of the same name.
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(path + suffix);
}

void removeDatabaseFile(const QString &path)
{
    QFile::remove(path);
    removeDatabaseLogs(path);
}

AccountSetResult failure(const QString &message, const QString &code = QString())
{
    return AccountSetResult{false, message, code};
}

// A name goes into config.ini and onto every window's title: no character that is no text.
QString nameProblem(const QString &name)
{
    // A non-empty result from unstorableCharacter is the offending character, quoted in the
    // message.
    const QString bad = unstorableCharacter(name);
    return bad.isEmpty() ? QString() : QStringLiteral("账套名称含有不能保存的字符 %1！").arg(bad);
}

// A code names a file (and a database on a server): nothing that leaves the data folder or that a
// file name cannot hold.
QString codeProblem(const QString &code)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : code) {
        // Characters below 0x20 are refused as well as the listed ones, so "a/b" and a name
        // containing a tab both fail.
        if (forbidden.contains(c) || c.unicode() < 0x20)
            return QStringLiteral("账套名称不能含有 \\ / : * ? \" < > | 等字符！");
    }
    // The leading-dot test also covers "." and "..".
    if (code == QLatin1String(".") || code == QLatin1String("..") || code.startsWith(QLatin1Char('.')))
        return QStringLiteral("账套名称不能以“.”开头！");
    // PostgreSQL keeps 63 bytes of a database name.
    if (code.toUtf8().size() > 63)
        return QStringLiteral("账套名称太长！");
    return QString();
}

// Opens the database once to prove it is an account set; throws DbError or UserError otherwise.
void checkAccountSetFile(const QString &path)
{
    Database db;
    db.open(ConnectionSettings::sqlite(path));
    if (!hasSchema(db))
        throw UserError(QStringLiteral("%1 不是账套数据库（缺少数据表）").arg(QDir::toNativeSeparators(path)));
}

QString exceptionText(const std::exception &e)
{
    // DbError and UserError carry their own text. Any other exception falls back to what(), read
    // in the local 8-bit encoding.
    if (auto *db = dynamic_cast<const DbError *>(&e))
        return db->message();
    if (auto *user = dynamic_cast<const UserError *>(&e))
        return user->message();
    return QString::fromLocal8Bit(e.what());
}

// Writes the two entries of a new or added account set.
void listAccountSet(ConfigIni &config, const QString &code, const QString &name, const QString &dir)
{
    // Both entries are set and written by a single save. A ConfigError from save reaches the
    // caller.
    config.setAccountSetName(code, name);
    config.setAccountSetDir(code, dir);
    config.save();
}

AccountSetResult createOnServer(const QString &appDir, ConfigIni &config, const QString &code, const QString &name)
{
    const DataSourceSettings ds = config.dataSource();
    ConnectionSettings server = ConnectionSettings::postgres(ds.datasource, ds.userid, code);
    server.sslMode = ds.sslmode;
    server.sslRootCert = ds.sslrootcert;
    try {
        // Existence is checked before creating, so a database that belongs to something else is
        // never taken over. A failed connection at this point is reported as an unreachable
        // server.
        if (postgresDatabaseExists(server, code))
            return failure(QStringLiteral("数据库服务器 %1 上已有名为 %2 的数据库，不能再建立这个账套！").arg(ds.datasource, code));
    } catch (const DbError &e) {
        return failure(QStringLiteral("无法连接数据库服务器 %1：%2").arg(ds.datasource, e.message()));
    }
    try {
        createPostgresDatabase(server, code);
    } catch (const DbError &e) {
        return failure(QStringLiteral("创建账套失败：%1").arg(e.message()));
    }
    // The schema and the config entries share one try block: if either fails, the new database is
    // dropped so no unlisted database stays on the server.
    try {
        {
            Database db;
            db.open(server);
            createSchema(db);
        }
        listAccountSet(config, code, name, dataDir(appDir));
    } catch (const std::exception &e) {
        const QString why = exceptionText(e);
        try {
            dropPostgresDatabase(server, code);
        } catch (const DbError &) {
            // The database stays behind; the message below still says the account set was not made.
        }
        return failure(QStringLiteral("创建账套失败：%1").arg(why));
    }
    return AccountSetResult{true, CreatedText, code};
}

AccountSetResult createFile(const QString &appDir, ConfigIni &config, const QString &code, const QString &name)
{
    // A new file always goes into the data folder under appDir, whatever folder other account sets
    // use.
    const QString target = dataDir(appDir) + code + QStringLiteral(".db");
    // The file may belong to an account set whose entries were deleted: copying over it would destroy
    // its data.
    if (QFileInfo::exists(target))
        return failure(
            QStringLiteral("账套文件 %1 已存在，不能覆盖，请用“选择”加入它或换一个账套名称！").arg(QDir::toNativeSeparators(target)));
    try {
        // ensureTemplate and the check can throw UserError or DbError; both are caught below as
        // std::exception.
        const QString source = ensureTemplate(appDir);
        // Copy under a temporary name and rename, so that a failed copy never leaves a file under the
        // account set's name.
        const QString part = target + QStringLiteral(".part");
        // A leftover .part from an earlier failed run is removed first, because QFile::copy does
        // not overwrite an existing file.
        removeDatabaseFile(part);
        if (!QFile::copy(source, part)) {
            removeDatabaseFile(part);
            return failure(QStringLiteral("创建账套失败：无法复制模板 %1 到 %2")
                               .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target)));
        }
        try {
            // Opening the copy proves it carries the schema. A failure deletes the copy and is
            // rethrown to the outer handler.
            checkAccountSetFile(part);
        } catch (...) {
            removeDatabaseFile(part);
            throw;
        }
        // Side files created while checking are removed, so the renamed file stands alone.
        removeDatabaseLogs(part);
        // A log left behind by a deleted file of that name would be replayed into the new one.
        removeDatabaseLogs(target);
        if (!QFile::rename(part, target)) {
            removeDatabaseFile(part);
            return failure(QStringLiteral("创建账套失败：无法建立文件 %1").arg(QDir::toNativeSeparators(target)));
        }
    } catch (const std::exception &e) {
        return failure(QStringLiteral("创建账套失败：%1").arg(exceptionText(e)));
    }
    // config.ini is written only once the file is in place. If saving fails, the new file is
    // deleted so the code can be created again.
    try {
        listAccountSet(config, code, name, dataDir(appDir));
    } catch (const ConfigError &e) {
        removeDatabaseFile(target);
        return failure(QStringLiteral("创建账套失败：%1").arg(e.message()));
    }
    return AccountSetResult{true, CreatedText, code};
}

enum class CreateOn { Configured, File };

AccountSetResult create(const QString &appDir, const QString &rawCode, const QString &name, CreateOn engine)
{
    // Only the code is trimmed; the name is stored as given.
    const QString code = rawCode.trimmed();
    if (code.isEmpty())
        return failure(QStringLiteral("请输入账套名称！"));
    try {
        ConfigIni config(ConfigIni::pathIn(appDir));
        // Checks run in this order: already listed, bad code, bad name. Each failure carries the
        // trimmed code.
        if (config.hasAccountSet(code))
            return failure(QStringLiteral("已存在同名的账套！"), code);
        if (const QString problem = codeProblem(code); !problem.isEmpty())
            return failure(problem, code);
        if (const QString problem = nameProblem(name); !problem.isEmpty())
            return failure(problem, code);
        // CreateOn::File always makes a SQLite file, even when a server is configured.
        if (engine == CreateOn::Configured && config.dataSource().Net == 1)
            return createOnServer(appDir, config, code, name);
        return createFile(appDir, config, code, name);
    } catch (const ConfigError &e) {
        return failure(e.message(), code);
    }
}

EnterResult enterFailure(EnterStatus status, const QString &message, const QString &detail = QString(), bool removed = false)
{
    EnterResult r;
    r.status = status;
    r.message = message;
    r.detail = detail;
    r.entriesRemoved = removed;
    return r;
}

} // namespace

const QStringList &accountSetProgressTexts()
{
    // Entry 0 is the connection step. Step i of LoadLookupLists is shown as entry i+1, so the
    // loader may report at most ten steps, numbered 0 to 9.
    static const QStringList texts{
        QStringLiteral("正在初始化数据库连接..."),   QStringLiteral("正在初始化商品信息..."),
        QStringLiteral("正在初始化供货商信息..."),   QStringLiteral("正在初始化购货单位信息..."),
        QStringLiteral("正在初始化计量单位信息..."), QStringLiteral("正在初始化货位信息..."),
        QStringLiteral("正在初始化经手人信息..."),   QStringLiteral("正在初始化收入类型信息..."),
        QStringLiteral("正在初始化支出类型信息..."), QStringLiteral("正在初始化商品类别信息..."),
        QStringLiteral("正在初始化调整原因信息..."),
    };
    return texts;
}

QString EnterResult::fullText() const
{
    // For example, message "初始化失败！" with detail "x" gives "初始化失败！（x）".
    if (detail.isEmpty())
        return message;
    return message + QStringLiteral("（") + detail + QStringLiteral("）");
}

QString removalQuestionText(const QString &code, const QString &detail)
{
    return MissingText
           + QStringLiteral("\n（%1）\n是否从账套列表中删除账套 %2？选“否”保留它，文件找回后仍可进入。").arg(detail, code.trimmed());
}

EnterResult enterAccountSet(Session &s, const QString &code, const ProgressCallback &progress, const RemovalQuestion &askRemoval)
{
    if (code.trimmed().isEmpty())
        return enterFailure(EnterStatus::EmptyCode, QStringLiteral("不能选择空账套，请新建或选择其他非空账套！"));

    // Held in an optional because the constructor throws and the object is used later by
    // removeEntries.
    std::optional<ConfigIni> config;
    try {
        config.emplace(ConfigIni::pathIn(s.AppDir));
    } catch (const ConfigError &e) {
        return enterFailure(EnterStatus::ConfigUnreadable, e.message());
    }
    const DataSourceSettings ds = config->dataSource();
    const QString dir = config->accountSetDir(code);
    const QString trimmed = code.trimmed();

    // A code counts as listed if it has a name or a folder. With no question callback, the entries
    // are removed without asking. The result is always Missing; entriesRemoved says whether
    // config.ini was actually saved.
    auto removeEntries = [&](const QString &detail) {
        // Nothing to remove (a code not listed at all), or the user keeps the entry.
        const bool listed = config->hasAccountSet(code) || !dir.isEmpty();
        if (!listed || (askRemoval && !askRemoval(removalQuestionText(code, detail))))
            return enterFailure(EnterStatus::Missing, MissingText, detail, false);
        config->removeAccountSet(code);
        try {
            config->save();
        } catch (const ConfigError &e) {
            return enterFailure(EnterStatus::Missing, MissingText, detail + QStringLiteral("；") + e.message(), false);
        }
        return enterFailure(EnterStatus::Missing, MissingText, detail, true);
    };

    ConnectionSettings settings;
    QString dbFile;
    if (ds.Net == 1) {
        settings = ConnectionSettings::postgres(ds.datasource, ds.userid, trimmed);
        settings.sslMode = ds.sslmode;
        settings.sslRootCert = ds.sslrootcert;
        try {
            // A database missing from a reachable server takes the same removal path as a missing
            // file.
            if (!postgresDatabaseExists(settings, trimmed))
                return removeEntries(QStringLiteral("数据库服务器 %1 上没有数据库 %2").arg(ds.datasource, trimmed));
        } catch (const DbError &e) {
            return enterFailure(EnterStatus::ServerUnreachable,
                                QStringLiteral("无法连接数据库服务器 %1，请检查服务器是否已启动！").arg(ds.datasource), e.message());
        }
    } else {
        // For example, folder "D:\acc" and code " 002 " give "D:\acc/002.db".
        dbFile = folderPrefix(dir) + trimmed + QStringLiteral(".db");
        const FileProbe probe = probeFile(dbFile);
        const QString shown = QDir::toNativeSeparators(dbFile);
        switch (probe.state) {
        case FileState::Regular: break;
        case FileState::Missing:
            // Only a file that is certainly not there loses its entries.
            return removeEntries(QStringLiteral("找不到文件 %1").arg(shown));
        case FileState::NoPermission:
            return enterFailure(EnterStatus::Unreadable,
                                QStringLiteral("没有权限读取账套文件 %1，请检查文件和所在文件夹的权限！").arg(shown), probe.error);
        case FileState::NotRegular:
            return enterFailure(EnterStatus::NotADatabase, QStringLiteral("账套文件 %1 不是数据库文件，不能打开！").arg(shown));
        case FileState::Failed:
            return enterFailure(EnterStatus::Unreadable, QStringLiteral("无法读取账套文件 %1！").arg(shown), probe.error);
        }
        // A regular file without the SQLite header is refused before any connection is opened.
        if (!isSqliteDatabaseFile(dbFile))
            return enterFailure(EnterStatus::NotADatabase,
                                QStringLiteral("账套文件 %1 不是数据库文件，不能打开！").arg(QDir::toNativeSeparators(dbFile)));
        settings = ConnectionSettings::sqlite(dbFile);
        settings.gated = true;
    }

    auto report = [&](int i) {
        if (progress)
            progress(accountSetProgressTexts().at(i));
    };
    // The previous set's connection and lists are dropped before the new one opens, so after a
    // failure the session holds no account set.
    s.AdoConn.close();
    s.lists().FreeLookupLists();
    report(0);
    try {
        s.AdoConn.open(settings);
        // Account sets made by an earlier version get the tables and corrections added since. A damaged
        // file is not written (its first write runs the quick check): it opens all the same, so that
        // 恢复数据 can be reached from it.
        try {
            // A damaged file is not upgraded. A UserError raised while upgrading is swallowed only
            // if the connection turns out to be damaged.
            if (!s.AdoConn.isDamaged())
                upgradeAccountSet(s.AdoConn);
        } catch (const UserError &) {
            if (!s.AdoConn.isDamaged())
                throw;
        }
        try {
            s.lists().LoadLookupLists(s.AdoConn, [&](int i) { report(i + 1); });
        } catch (const DbError &) {
            // A damaged file still opens, refusing writes, so that 恢复数据 can be reached from it; its
            // lists hold what could be read.
            if (!s.AdoConn.isDamaged())
                throw;
        }
    } catch (const std::exception &e) {
        // Whatever was loaded is released, so the session is not left with part of a set.
        s.lists().FreeLookupLists();
        s.AdoConn.close();
        return enterFailure(EnterStatus::InitFailed, QStringLiteral("初始化失败！"), exceptionText(e));
    }
    EnterResult entered;
    // A damaged file refuses writes: the take-over waits for a sound file (ph.ini stays as it is).
    if (!s.AdoConn.isDamaged())
        try {
            const QString notice = takeOverSalePriceIni(s).notice(s.priceIniPath());
            if (!notice.isEmpty())
                entered.notices << notice;
        } catch (const DbError &e) {
            // ph.ini stays as it is; the take-over is tried again on the next opening.
            entered.notices << QStringLiteral("%1 中记忆的销售价格这次没有转入本账套（%2）；文件保持原样。")
                                   .arg(QDir::toNativeSeparators(s.priceIniPath()), e.message());
        }

    // The current account set is recorded only after the open has succeeded. dir is the folder
    // from config.ini, and dbFile stays empty for a server set.
    s.CurrentAccountSet.code = trimmed;
    s.CurrentAccountSet.dir = dir;
    s.CurrentAccountSet.dbFile = dbFile;
    s.CurrentAccountSet.serverKind = ds.Net;
    if (s.AdoConn.isDamaged())
        entered.warning = Database::damagedText(s.AdoConn.damage());
    return entered;
}

AccountSetResult createAccountSet(const QString &appDir, const QString &code, const QString &name)
{
    return create(appDir, code, name, CreateOn::Configured);
}

AccountSetResult createSqliteAccountSet(const QString &appDir, const QString &code, const QString &name)
{
    return create(appDir, code, name, CreateOn::File);
}

AccountSetResult renameAccountSet(const QString &appDir, const QString &code, const QString &name)
{
    // Only the new name is checked. The code is used as given.
    if (const QString problem = nameProblem(name); !problem.isEmpty())
        return failure(problem, code);
    try {
        ConfigIni config(ConfigIni::pathIn(appDir));
        config.setAccountSetName(code, name);
        config.save();
        return AccountSetResult{true, QString(), code};
    } catch (const ConfigError &e) {
        return failure(e.message(), code);
    }
}

QString accountCodeOfFile(const QString &filePath)
{
    // The first ".db" in the file name ends the code: "002.db" gives "002" and "a.db.bak" gives
    // "a". ".db" gives an empty code, because the match must start after position 0.
    const QString name = QFileInfo(filePath).fileName();
    const int dot = name.indexOf(QStringLiteral(".db"));
    return dot > 0 ? name.left(dot) : QString();
}

bool isAccountSetListed(const QString &appDir, const QString &code)
{
    // A ConfigError from reading config.ini is not caught here.
    return ConfigIni(ConfigIni::pathIn(appDir)).hasAccountSet(code);
}

AccountSetResult addAccountSetFile(const QString &appDir, const QString &filePath, const QString &name)
{
    const QString code = accountCodeOfFile(filePath);
    if (code.isEmpty())
        return failure(QStringLiteral("请选择扩展名为 .db 的账套文件！"));
    if (const QString problem = nameProblem(name); !problem.isEmpty())
        return failure(problem, code);
    try {
        ConfigIni config(ConfigIni::pathIn(appDir));
        // An already listed code comes back not ok with an empty message, so callers show nothing.
        if (config.hasAccountSet(code))
            return AccountSetResult{false, QString(), code};
        if (!isSqliteDatabaseFile(filePath))
            return failure(QStringLiteral("%1 不是数据库文件！").arg(QDir::toNativeSeparators(filePath)), code);
        // The absolute folder is stored with a trailing '/', ready for folderPrefix and a file
        // name.
        const QString dir = QFileInfo(filePath).absolutePath() + QLatin1Char('/');
        listAccountSet(config, code, name, dir);
        return AccountSetResult{true, QString(), code};
    } catch (const ConfigError &e) {
        return failure(e.message(), code);
    }
}

AccountSetResult removeAccountSetEntries(const QString &appDir, const QString &code)
{
    try {
        ConfigIni config(ConfigIni::pathIn(appDir));
        config.removeAccountSet(code);
        config.save();
        return AccountSetResult{true, QString(), code};
    } catch (const ConfigError &e) {
        return failure(e.message(), code);
    }
}

AccountSetResult ensureDefaultAccountSet(const QString &appDir)
{
    const QString code = QStringLiteral("001");
    const QString name = QStringLiteral("默认账套");
    try {
        ConfigIni config(ConfigIni::pathIn(appDir));
        // The code is empty when nothing had to be done.
        if (!config.accountSets().isEmpty())
            return AccountSetResult{true, QString(), QString()};
        const QString file = dataDir(appDir) + code + QStringLiteral(".db");
        // Its entries were deleted but the file is still there: list it again rather than refuse.
        if (QFileInfo::exists(file) && isSqliteDatabaseFile(file)) {
            listAccountSet(config, code, name, dataDir(appDir));
            return AccountSetResult{true, QString(), code};
        }
    } catch (const ConfigError &e) {
        return failure(e.message(), code);
    }
    // Goes through CreateOn::File, so the default set is a local file even when a server is
    // configured.
    return createSqliteAccountSet(appDir, code, name);
}

QString templatePath(const QString &appDir)
{
    return dataDir(appDir) + QStringLiteral("kestora.db");
}

QString ensureTemplate(const QString &appDir)
{
    const QString path = templatePath(appDir);
    // The template is built once and reused; it is rebuilt only when the file is missing.
    if (QFileInfo::exists(path))
        return path;
    if (!QDir().mkpath(dataDir(appDir)))
        throw UserError(QStringLiteral("无法建立数据文件夹 %1").arg(QDir::toNativeSeparators(dataDir(appDir))));
    const QString part = path + QStringLiteral(".part");
    removeDatabaseFile(part);
    try {
        Database db;
        db.open(ConnectionSettings::sqlite(part));
        createSchema(db);
        // Copies are plain files: no write-ahead log may hold part of the template.
        db.exec(QStringLiteral("pragma journal_mode=delete"));
    } catch (...) {
        removeDatabaseFile(part);
        throw;
    }
    // Renaming from .part means a failed build never leaves a file under the template's name.
    if (!QFile::rename(part, path)) {
        removeDatabaseFile(part);
        throw UserError(QStringLiteral("无法建立模板文件 %1").arg(QDir::toNativeSeparators(path)));
    }
    return path;
}

bool isSqliteDatabaseFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The first 16 bytes must be the SQLite header, including its terminating NUL. A file that is
    // unreadable or shorter than 16 bytes gives false.
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

} // namespace velmora
