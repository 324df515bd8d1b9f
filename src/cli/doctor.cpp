/*
 * Runs a fixed series of installation checks, each giving one DoctorLine graded Ok, Notice or
 * Problem. The config, server and data-folder checks each read config.ini again from the app
 * folder. The SQLite file paths come from accountFiles, which the config and folder checks share.
 * Fonts, translations and drivers are judged on lists passed in, which runDoctor takes from Qt's
 * font database, translations path and SQL drivers. Each check turns the errors it expects
 * (ConfigError, DbError, UserError) into its own line.
 */
#include "cli/doctor.h"

#include "app/app_dir.h"
#include "app/config.h"
#include "data/database.h"
#include "data/db_error.h"
#include "maintenance/pg_tools.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QSqlDatabase>
#include <QTranslator>
#include <unistd.h>

namespace velmora::cli {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

DoctorLine ok(const QString &text)
{
    return {Finding::Ok, text};
}
DoctorLine notice(const QString &text)
{
    return {Finding::Notice, text};
}
DoctorLine problem(const QString &text)
{
    return {Finding::Problem, text};
}

// The SQLite account-set files config.ini lists, with their codes.
QList<QPair<QString, QString>> accountFiles(const ConfigIni &config, const QString &appDir)
{
    // An account set's folder is its configured one or, when that is empty, data/ under the app
    // folder. The file is the trimmed code plus ".db", so code " 001" with no folder gives
    // <appDir>data/001.db.
    QList<QPair<QString, QString>> out;
    for (const AccountSetEntry &e : config.accountSets()) {
        QString dir = config.accountSetDir(e.code);
        if (dir.isEmpty())
            dir = appDir + QStringLiteral("data/");
        out.append({e.code, withTrailingSlash(dir) + e.code.trimmed() + QStringLiteral(".db")});
    }
    return out;
}

// Whether this user may write the path (the system's own answer, which also knows about root and
// read-only mounts).
bool writable(const QString &path)
{
    // access(2) with W_OK on the path in the file-system encoding; a result of 0 means writable.
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

} // namespace

QString DoctorLine::line() const
{
    // Anything that is neither Ok nor Notice is shown as [错误].
    const char *word = finding == Finding::Ok ? "[正常] " : finding == Finding::Notice ? "[注意] " : "[错误] ";
    // One line each, also when an engine's message runs over several.
    return QString::fromUtf8(word) + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
}

// A missing config.ini is only a notice. With Net=1 the account sets live on the server, so only
// their count is reported. Otherwise every listed set whose .db is not a regular file is named
// with its code and path, joined by 、, in one Problem line.
DoctorLine checkConfig(const QString &appDir)
{
    const QString path = ConfigIni::pathIn(appDir);
    if (!QFileInfo::exists(path))
        return notice(QStringLiteral("config.ini：%1 还不存在，程序第一次启动时会建立它和默认账套 001").arg(native(path)));
    try {
        const ConfigIni config(path);
        const int sets = int(config.accountSets().size());
        if (config.dataSource().Net == 1)
            return ok(QStringLiteral("config.ini：%1，%2 个服务器账套").arg(native(path)).arg(sets));
        QStringList missing;
        for (const auto &[code, file] : accountFiles(config, appDir))
            if (!QFileInfo(file).isFile())
                missing << QStringLiteral("%1（%2）").arg(code, native(file));
        if (!missing.isEmpty())
            return problem(QStringLiteral("config.ini：%1 列出的账套找不到文件：%2").arg(native(path), missing.join(QStringLiteral("、"))));
        return ok(QStringLiteral("config.ini：%1，%2 个账套").arg(native(path)).arg(sets));
    } catch (const ConfigError &e) {
        return problem(QStringLiteral("config.ini：") + e.message());
    }
}

// An unreadable config.ini is a Problem here as well. The server check connects, asks for the
// major version, and looks for a pg_dump matching it with pgbin. A UserError at that stage is only
// a Notice, since the connection itself worked. A DbError is a Problem.
DoctorLine checkServer(const QString &appDir)
{
    DataSourceSettings ds;
    QString firstCode;
    try {
        const ConfigIni config(ConfigIni::pathIn(appDir));
        ds = config.dataSource();
        if (!config.accountSets().isEmpty())
            firstCode = config.accountSets().constFirst().code.trimmed();
    } catch (const ConfigError &) {
        return problem(QStringLiteral("数据库服务器：config.ini 无法读取，未检查"));
    }
    if (ds.Net != 1)
        return ok(QStringLiteral("数据库服务器：不使用（账套是本机的 SQLite 文件；多台电脑共用时见帮助“多台电脑共用账套”）"));
    if (ds.datasource.trimmed().isEmpty())
        return problem(QStringLiteral("数据库服务器：config.ini 的 [DataSource] 设了 Net=1 但没有 datasource（服务器地址）"));
    const QString who = QStringLiteral("%1（用户 %2）").arg(ds.datasource, ds.userid);
    // The maintenance database answers whether the server can be reached and the login is accepted, also
    // before the first account set exists.
    Database db;
    try {
        // The database opened is the first listed account set's trimmed code, and postgres only
        // when config.ini lists none.
        db.open(ConnectionSettings::postgres(ds.datasource, ds.userid, firstCode.isEmpty() ? QStringLiteral("postgres") : firstCode));
    } catch (const DbError &e) {
        return problem(QStringLiteral("数据库服务器 %1：无法连接：%2").arg(who, e.message()));
    }
    try {
        const int major = postgresMajorVersion(db);
        const QString dump = findPgTool(QStringLiteral("pg_dump"), major, ds.pgbin);
        return ok(QStringLiteral("数据库服务器 %1：可以连接，PostgreSQL %2；备份使用 %3").arg(who).arg(major).arg(native(dump)));
    } catch (const UserError &e) {
        return notice(
            QStringLiteral("数据库服务器 %1：可以连接，但不能备份服务器账套：%2（请安装 postgresql-client）").arg(who, e.message()));
    } catch (const DbError &e) {
        return problem(QStringLiteral("数据库服务器 %1：%2").arg(who, e.message()));
    }
}

// Looks for the two Noto CJK families by exact name, sans first. Failing those, the first family
// that supports Simplified Chinese gives a Notice. No such family at all is a Problem.
DoctorLine checkFonts(const QStringList &families, const QStringList &chineseFamilies)
{
    for (const QString &wanted : {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")})
        if (families.contains(wanted))
            return ok(QStringLiteral("字体：%1").arg(wanted));
    if (!chineseFamilies.isEmpty())
        return notice(QStringLiteral("字体：没有 Noto CJK，使用 %1；打印和 PDF 中的中文可能与预期不同（请安装 fonts-noto-cjk）")
                          .arg(chineseFamilies.constFirst()));
    return problem(QStringLiteral("字体：没有能显示中文的字体，窗口和打印中的中文会显示成方框（请安装 fonts-noto-cjk）"));
}

// Loads by locale with the "_" prefix separator, trying the qtbase bundle before qt. The first
// that loads gives Ok with the path of the file actually loaded.
DoctorLine checkTranslations(const QString &folder)
{
    QTranslator translator;
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    for (const char *bundle : {"qtbase", "qt"})
        if (translator.load(chinese, QLatin1String(bundle), QStringLiteral("_"), folder))
            return ok(QStringLiteral("Qt 中文翻译：%1").arg(native(translator.filePath())));
    return problem(QStringLiteral("Qt 中文翻译：%1 中没有 qtbase_zh_CN.qm，标准对话框的按钮会显示英文（请安装 qt6-translations-l10n）")
                       .arg(native(folder)));
}

// Both drivers must be present. Each missing one is named with its package and what it serves, in
// one Problem line.
DoctorLine checkDrivers(const QStringList &available)
{
    QStringList missing;
    if (!available.contains(QStringLiteral("QSQLITE")))
        missing << QStringLiteral("QSQLITE（libqt6sql6-sqlite，本机账套）");
    if (!available.contains(QStringLiteral("QPSQL")))
        missing << QStringLiteral("QPSQL（libqt6sql6-psql，服务器账套）");
    if (missing.isEmpty())
        return ok(QStringLiteral("数据库驱动：QSQLITE、QPSQL"));
    return problem(QStringLiteral("数据库驱动：缺少 %1").arg(missing.join(QStringLiteral("、"))));
}

// Checks the app folder, data/ and data/backup/. An absent folder is skipped, while one that is
// not a directory or not writable is refused. For SQLite account sets, every existing .db must
// also be readable and writable; missing files are left to checkConfig.
DoctorLine checkDataFolder(const QString &appDir)
{
    QStringList refused;
    for (const QString &folder : QStringList{appDir, appDir + QStringLiteral("data/"), appDir + QStringLiteral("data/backup/")}) {
        // Without its "/": a plain file in the folder's place must be found as such.
        const QFileInfo info(QDir::cleanPath(folder));
        if (!info.exists())
            continue; // made when needed
        if (!info.isDir() || !writable(folder))
            refused << native(folder);
    }
    try {
        const ConfigIni config(ConfigIni::pathIn(appDir));
        if (config.dataSource().Net != 1)
            for (const auto &[code, file] : accountFiles(config, appDir))
                if (QFileInfo(file).isFile() && (!writable(file) || !QFileInfo(file).isReadable()))
                    refused << native(file);
    } catch (const ConfigError &) {
        // Reported by the config.ini line.
    }
    if (!refused.isEmpty())
        return problem(QStringLiteral("数据文件夹 %1：当前用户不能写入 %2（请检查所有者和权限）")
                           .arg(native(appDir), refused.join(QStringLiteral("、"))));
    return ok(QStringLiteral("数据文件夹 %1：可以写入").arg(native(appDir)));
}

// The Simplified Chinese families are copied into a list for checkFonts. The lines come back in
// the order of the calls.
QList<DoctorLine> runDoctor(const QString &appDir)
{
    QStringList chinese;
    for (const QString &family : QFontDatabase::families(QFontDatabase::SimplifiedChinese))
        chinese << family;
    return {checkConfig(appDir),
            checkServer(appDir),
            checkFonts(QFontDatabase::families(), chinese),
            checkTranslations(QLibraryInfo::path(QLibraryInfo::TranslationsPath)),
            checkDrivers(QSqlDatabase::drivers()),
            checkDataFolder(appDir)};
}

} // namespace velmora::cli
