/*
 * Finds the account sets of program folders used before and copies them into the current program's
 * data folder. recordProgramFolder keeps a list of canonical folders in a file under the user's
 * config directory. pendingTakeOvers reads that list and skips the own folder, folders already
 * answered in config.ini's 账套迁移 section, folders whose config has Net set to 1, and sets whose .db
 * file is absent. takeOverAccountSets copies each offered set under a free code and registers it
 * in config.ini. markTakeOverAnswered stores the folder so it is not offered again. Each copy is
 * made with VACUUM INTO a ".part" file, then checked for integrity and row counts before it
 * replaces the target.
 */
#include "maintenance/account_takeover.h"

#include "app/app_dir.h"
#include "data/database.h"
#include "data/db_error.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace velmora {

namespace {

const QString TakeOverSection = QStringLiteral("账套迁移");

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Folders compare by where they really are (a link, a trailing slash, "..").
QString canonicalFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so the cleaned path is used
    // instead. The trailing slash lets callers append "data/" directly.
    return withTrailingSlash(canonical.isEmpty() ? QDir::cleanPath(folder) : canonical);
}

QStringList answeredFolders(const ConfigIni &config)
{
    QStringList out;
    // Only the values matter; the keys are the numbers markTakeOverAnswered hands out.
    for (const QString &key : config.ini().keys(TakeOverSection))
        out << canonicalFolder(config.ini().value(TakeOverSection, key));
    return out;
}

// The rows a user would miss if the copy lost them: documents, lines, money rows, stock, master data,
// operators and rights.
QList<qlonglong> tableCounts(Database &db)
{
    QList<qlonglong> counts;
    // If any of these seven counts differs between source and copy, the copy is refused.
    for (const char *table : {"t_inout", "t_inoutd", "t_balance", "t_stock", "t_basedata", "t_pwd", "t_right"}) {
        Query q(db, QStringLiteral("select count(*) from ") + QLatin1String(table));
        q.exec();
        counts << (q.next() ? q.value(0).toLongLong() : 0);
    }
    return counts;
}

// The code for a set taken over: its own when free in appDir, else the next free one counted up from it
// (001 → 002 …), keeping its width.
QString freeCode(const ConfigIni &config, const QString &dataDir, const QString &code)
{
    // A code is free only when config.ini has no set with it and no .db file of that name exists
    // in dataDir.
    auto isFree = [&](const QString &c) { return !config.hasAccountSet(c) && !QFileInfo::exists(dataDir + c + QStringLiteral(".db")); };
    if (isFree(code))
        return code;
    bool numeric = false;
    const int n = code.toInt(&numeric);
    for (int i = 1; i < 1000; ++i) {
        // Example: "001" is taken, so n is 1 and i = 1 gives 2 padded to width 3, "002". A
        // non-numeric "abc" tries "abc_2", "abc_3" and so on, up to 999 candidates.
        const QString candidate =
            numeric ? QStringLiteral("%1").arg(n + i, code.size(), 10, QLatin1Char('0')) : code + QStringLiteral("_%1").arg(i + 1);
        if (isFree(candidate))
            return candidate;
    }
    throw UserError(QStringLiteral("找不到可用的账套代码"));
}

// A consistent copy of source into target, checked and compared with the source before it takes the
// target's name. The source is only read.
void copyAccountFile(const QString &source, const QString &target)
{
    const QString part = target + QStringLiteral(".part");
    // Removes a ".part" file left over from an earlier attempt.
    removeSqliteFile(part);
    try {
        Database original;
        original.open(ConnectionSettings::sqlite(source));
        if (!hasSchema(original))
            throw UserError(QStringLiteral("%1 不是账套数据库").arg(native(source)));
        const QList<qlonglong> before = tableCounts(original);
        // VACUUM INTO writes a consistent snapshot of the source to the part file without changing
        // the source.
        Query(original, QStringLiteral("vacuum into :file")).bind(QStringLiteral("file"), part).exec();
        original.close();
        {
            Database copy;
            copy.open(ConnectionSettings::sqlite(part));
            // Rollback-journal mode on the copy keeps it a single file with no write-ahead-log
            // companion before it is renamed.
            copy.exec(QStringLiteral("pragma journal_mode=delete"));
            const QStringList problems = sqliteIntegrityProblems(copy);
            if (!problems.isEmpty())
                throw UserError(QStringLiteral("复制件未通过完整性检查：%1").arg(problems.mid(0, 3).join(QStringLiteral("；"))));
            if (tableCounts(copy) != before)
                throw UserError(QStringLiteral("复制件的行数与原账套不同"));
        }
        // The copy is flushed to disk before it takes the target's name.
        syncFile(part);
        replaceFile(part, target);
    } catch (const DbError &e) {
        removeSqliteFile(part);
        throw UserError(e.message());
    } catch (...) {
        removeSqliteFile(part);
        throw;
    }
}

} // namespace

QString programFoldersRecordPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Following the XDG base-directory rule, XDG_CONFIG_HOME counts only when it is absolute;
    // otherwise ~/.config is used.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/velmora/program-folders");
}

QStringList recordedProgramFolders()
{
    QFile f(programFoldersRecordPath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    // One folder per line; blank and repeated lines are dropped.
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QString folder = QString::fromUtf8(line).trimmed();
        if (!folder.isEmpty() && !out.contains(folder))
            out << folder;
    }
    return out;
}

bool recordProgramFolder(const QString &appDir)
{
    const QString folder = canonicalFolder(appDir);
    QStringList folders = recordedProgramFolders();
    // A folder already listed returns true without rewriting the file.
    if (folders.contains(folder))
        return true;
    folders << folder;
    const QString path = programFoldersRecordPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write((folders.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return f.commit();
}

QList<TakeOverOffer> pendingTakeOvers(const QString &appDir)
{
    QList<TakeOverOffer> offers;
    QStringList answered;
    try {
        answered = answeredFolders(ConfigIni(ConfigIni::pathIn(appDir)));
    } catch (const ConfigError &) {
        // A config.ini that cannot be read is reported when the account sets are listed; no offer now.
        return offers;
    }
    const QString own = canonicalFolder(appDir);
    for (const QString &recorded : recordedProgramFolders()) {
        const QString folder = canonicalFolder(recorded);
        // Skips the program's own folder, folders already answered, and recorded folders that are
        // no longer directories.
        if (folder == own || answered.contains(folder) || !QFileInfo(folder).isDir())
            continue;
        TakeOverOffer offer;
        offer.folder = folder;
        try {
            const ConfigIni config(ConfigIni::pathIn(folder));
            // Account sets on a server are reached by every program alike: nothing to copy.
            if (config.dataSource().Net == 1)
                continue;
            for (const AccountSetEntry &entry : config.accountSets()) {
                // An empty set directory means the folder's data/, and a relative one is taken
                // relative to that folder. sets and files are appended together, so their indices
                // match.
                QString dir = config.accountSetDir(entry.code);
                if (dir.isEmpty())
                    dir = folder + QStringLiteral("data/");
                else if (QDir::isRelativePath(dir))
                    dir = folder + dir;
                const QString file = withTrailingSlash(dir) + entry.code.trimmed() + QStringLiteral(".db");
                if (QFileInfo(file).isFile()) {
                    offer.sets << entry;
                    offer.files << file;
                }
            }
        } catch (const ConfigError &) {
            continue;
        }
        if (!offer.sets.isEmpty())
            offers << offer;
    }
    return offers;
}

QString takeOverQuestion(const TakeOverOffer &offer, const QString &appDir)
{
    QStringList names;
    for (const AccountSetEntry &e : offer.sets)
        names << QStringLiteral("%1 %2").arg(e.code, e.name);
    return QStringLiteral("在以前使用的程序文件夹 %1 中有账套：\n%2\n\n是否把它们复制到本程序的数据文件夹 %3？\n"
                          "（只复制，原来的文件保持不动。）")
        .arg(native(offer.folder), names.join(QLatin1Char('\n')), native(appDir));
}

QString TakeOverResult::text(const QString &appDir) const
{
    QString t;
    if (!copied.isEmpty())
        t = QStringLiteral("已复制到 %1：\n%2").arg(native(appDir + QStringLiteral("data/")), copied.join(QLatin1Char('\n')));
    if (!failed.isEmpty()) {
        if (!t.isEmpty())
            t += QStringLiteral("\n\n");
        t += QStringLiteral("没有复制（原文件保持不动）：\n") + failed.join(QLatin1Char('\n'));
    }
    return t;
}

TakeOverResult takeOverAccountSets(const QString &appDir, const TakeOverOffer &offer, const CopyProgress &progress)
{
    TakeOverResult result;
    const QString dataDir = appDir + QStringLiteral("data/");
    for (int i = 0; i < offer.sets.size(); ++i) {
        const AccountSetEntry &entry = offer.sets[i];
        if (progress)
            progress(100 * i / offer.sets.size());
        try {
            // config.ini is read again for each set and saved after it, so a code just given to
            // one set counts as taken for the next.
            ConfigIni config(ConfigIni::pathIn(appDir));
            const QString code = freeCode(config, dataDir, entry.code.trimmed());
            copyAccountFile(offer.files[i], dataDir + code + QStringLiteral(".db"));
            config.setAccountSetName(code, entry.name);
            config.setAccountSetDir(code, dataDir);
            config.save();
            result.copied << (code == entry.code.trimmed() ? QStringLiteral("%1 %2").arg(code, entry.name)
                                                           : QStringLiteral("%1 %2（原代码 %3）").arg(code, entry.name, entry.code));
        } catch (const std::exception &e) {
            // One set's failure is recorded under its original code, and the remaining sets are
            // still tried.
            result.failed << QStringLiteral("%1 %2：%3").arg(entry.code, entry.name, failureText(e));
        }
    }
    if (progress)
        progress(100);
    return result;
}

void markTakeOverAnswered(const QString &appDir, const QString &folder)
{
    ConfigIni config(ConfigIni::pathIn(appDir));
    const QString canonical = canonicalFolder(folder);
    if (answeredFolders(config).contains(canonical))
        return;
    int n = 1;
    // Uses the first unused numeric key, so existing answers are never overwritten.
    while (config.ini().hasKey(TakeOverSection, QString::number(n)))
        ++n;
    config.ini().setValue(TakeOverSection, QString::number(n), canonical);
    config.save();
}

} // namespace velmora
