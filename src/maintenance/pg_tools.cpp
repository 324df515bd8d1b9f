/*
 * Finds and runs the PostgreSQL client programs. findPgTool tries the folders of pgToolFolders in
 * order and takes the first executable whose --version reports a major version of at least the
 * server's, collecting older ones for the error text. runPgTool puts the connection options and
 * TLS variables in front of the arguments and hands off to run, which polls the process every 100
 * ms so the tick can repaint, collects standard output and turns a crash or a non-zero exit into
 * UserError. Error output of several lines is cut to its first line, with the whole of it appended
 * to a log file.
 */
#include "maintenance/pg_tools.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

namespace velmora {

namespace {

QString executableName(const QString &name)
{
#ifdef Q_OS_WIN
    return name + QStringLiteral(".exe");
#else
    return name;
#endif
}

// "pg_dump (PostgreSQL) 15.4 (Debian 15.4-1)" -> 15; 0 when the program does not run.
int toolMajorVersion(const QString &program)
{
    // A program that does not finish within 10 seconds, crashes or exits non-zero gives 0, which
    // findPgTool treats as unusable.
    QProcess p;
    p.start(program, {QStringLiteral("--version")});
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return 0;
    const QString text = QString::fromLocal8Bit(p.readAllStandardOutput());
    // The digits after ") " stop at the dot, so "15.4" yields 15; a text without that pattern
    // gives 0.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\)\\s+(\\d+)")).match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The first line of what a tool wrote to its error output: the rest (pg_restore quotes whole SQL
// commands, thousands of characters) goes to the log file, which the text then names.
QString shownPart(const QString &tool, const QString &err)
{
    const qsizetype nl = err.indexOf(QLatin1Char('\n'));
    // A single line is returned as it is and nothing is logged.
    if (nl < 0)
        return err;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString logPath = QDir(folder.isEmpty() ? QDir::tempPath() : folder).filePath(QStringLiteral("velmora.log"));
    QDir().mkpath(QFileInfo(logPath).absolutePath());
    QFile log(logPath);
    QString more;
    // When the log cannot be opened the text carries no pointer to it.
    if (log.open(QIODevice::Append | QIODevice::Text)) {
        log.write(QStringLiteral("%1 %2:\n%3\n\n").arg(QDateTime::currentDateTime().toString(Qt::ISODate), tool, err).toUtf8());
        more = QStringLiteral("（详细内容见 %1）").arg(QDir::toNativeSeparators(logPath));
    }
    return err.left(nl).trimmed() + more;
}

QByteArray run(const QString &program, const QStringList &args, const ToolTick &tick, const QStringList &extraEnvironment = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &pair : extraEnvironment)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    // Messages in a form the user can read beside ours; libpq never asks for a password here.
    env.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(30000))
        throw UserError(QStringLiteral("无法运行 %1：%2").arg(QDir::toNativeSeparators(program), p.errorString()));
    QByteArray out;
    while (!p.waitForFinished(100)) {
        // waitForFinished also returns false once the process has ended, so without this state
        // check the loop would never stop.
        if (p.state() == QProcess::NotRunning)
            break;
        out += p.readAllStandardOutput();
        if (tick)
            tick();
    }
    out += p.readAllStandardOutput();
    const QString name = QFileInfo(program).baseName();
    // The error output is read only after the program ends; shownPart may write the full text to
    // the log.
    const QString err = shownPart(name, QString::fromUtf8(p.readAllStandardError()).trimmed());
    // A crash is reported before the exit code, which has no meaning after a crash.
    if (p.exitStatus() != QProcess::NormalExit)
        throw UserError(err.isEmpty() ? QStringLiteral("%1 异常终止").arg(name) : QStringLiteral("%1 异常终止：%2").arg(name, err));
    if (p.exitCode() != 0) {
        throw UserError(err.isEmpty() ? QStringLiteral("%1 运行失败（退出码 %2）").arg(name).arg(p.exitCode())
                                      : QStringLiteral("%1 运行失败：%2").arg(name, err));
    }
    return out;
}

} // namespace

int postgresMajorVersion(Database &db)
{
    Query q(db, QStringLiteral("select current_setting('server_version_num')"));
    q.exec();
    if (!q.next())
        return 0;
    // server_version_num is e.g. 150004 for 15.4; dividing by 10000 gives 15. No row gives 0.
    return q.value(0).toInt() / 10000;
}

QStringList pgToolFolders(int serverMajor, const QString &configuredDir)
{
    QStringList folders;
    // A configured folder of only spaces is ignored.
    if (!configuredDir.trimmed().isEmpty())
        folders << configuredDir.trimmed();
    const QString fromEnv = qEnvironmentVariable("VELMORA_PG_BIN");
    if (!fromEnv.isEmpty())
        folders << fromEnv;
    if (serverMajor > 0) {
        folders << QStringLiteral("/usr/lib/postgresql/%1/bin").arg(serverMajor) << QStringLiteral("/usr/pgsql-%1/bin").arg(serverMajor)
                << QStringLiteral("C:/Program Files/PostgreSQL/%1/bin").arg(serverMajor);
    }
    const QString path = qEnvironmentVariable("PATH");
    folders << path.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    // removeDuplicates keeps the first occurrence, so a folder keeps its earliest place and is
    // probed once.
    folders.removeDuplicates();
    return folders;
}

QString findPgTool(const QString &name, int serverMajor, const QString &configuredDir)
{
    const QStringList folders = pgToolFolders(serverMajor, configuredDir);
    QStringList tooOld;
    for (const QString &folder : folders) {
        const QString program = QDir(folder).filePath(executableName(name));
        if (!QFileInfo(program).isExecutable())
            continue;
        const int major = toolMajorVersion(program);
        // With serverMajor 0 any tool that reports a version is taken; a tool reporting none is
        // skipped in every case.
        if (major >= serverMajor && major > 0)
            return program;
        if (major > 0)
            tooOld << QStringLiteral("%1（版本 %2）").arg(QDir::toNativeSeparators(program)).arg(major);
    }
    QString text = QStringLiteral("找不到与数据库服务器（版本 %1）相配的 %2。").arg(serverMajor).arg(name);
    if (!tooOld.isEmpty())
        text += QStringLiteral("版本太旧：%1。").arg(tooOld.join(QStringLiteral("、")));
    text += QStringLiteral("请安装 PostgreSQL %1 的客户端程序，或在 config.ini 的 [DataSource] 中用 pgbin= 指明其所在文件夹。")
                .arg(serverMajor);
    throw UserError(text);
}

QByteArray runPgTool(const QString &program, const ConnectionSettings &server, const QStringList &args, const ToolTick &tick)
{
    QStringList all;
    if (!server.host.isEmpty())
        all << QStringLiteral("--host") << server.host;
    if (server.port > 0)
        all << QStringLiteral("--port") << QString::number(server.port);
    if (!server.user.isEmpty())
        all << QStringLiteral("--username") << server.user;
    // Without this a missing password would leave the tool waiting for a prompt nobody sees; with
    // it the tool fails and its message is shown.
    all << QStringLiteral("--no-password");
    all << args;
    // The tools reach the server as the program does, TLS included.
    QStringList environment;
    if (!server.sslMode.isEmpty())
        environment << QStringLiteral("PGSSLMODE=") + server.sslMode;
    if (!server.sslRootCert.isEmpty())
        environment << QStringLiteral("PGSSLROOTCERT=") + server.sslRootCert;
    return run(program, all, tick, environment);
}

QByteArray runTool(const QString &program, const QStringList &args, const ToolTick &tick)
{
    // No connection options and no TLS variables: only for tools that work on a file.
    return run(program, args, tick);
}

} // namespace velmora
