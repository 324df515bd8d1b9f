/*
 * Picks and prepares the data folder for a run. resolveAppDir gathers the facts (the given program
 * folder or the running executable's, VELMORA_HOME, whether that folder looks installed, and the
 * XDG data folder) and hands them to chooseAppDir, which applies the fixed order: option,
 * environment, user data, program folder. The chosen folder is then made absolute, given a
 * trailing "/", and has its data/ subfolder created. programVersion reports the build's version,
 * or "0" when the build defines none.
 */
#include "app/app_dir.h"

#include "data/db_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "0"
#endif
#ifndef VELMORA_INSTALL_BINDIR
// The bin folder of the prefix the build was configured for; builds that give none fall back to
// /usr/local/bin.
#define VELMORA_INSTALL_BINDIR "/usr/local/bin"
#endif

namespace velmora {

QString withTrailingSlash(const QString &path)
{
    QString p = QDir::fromNativeSeparators(path);
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

bool isWritableDir(const QString &path)
{
    if (!QDir(path).exists())
        return false;
    // The test is an actual file creation; the QTemporaryFile removes the probe again when it goes
    // out of scope.
    QTemporaryFile probe(withTrailingSlash(path) + QStringLiteral(".velmora-probe-XXXXXX"));
    return probe.open();
}

QString programVersion()
{
    return QStringLiteral(VELMORA_VERSION);
}

AppDirChoice chooseAppDir(const QString &dirOption, const QString &homeVariable, const QString &programDir, bool installed,
                          const QString &userDataDir)
{
    // A blank or whitespace-only value counts as not given; a non-blank one is used trimmed, e.g.
    // " /tmp/x " becomes "/tmp/x".
    if (!dirOption.trimmed().isEmpty())
        return {dirOption.trimmed(), AppDirSource::Option};
    if (!homeVariable.trimmed().isEmpty())
        return {homeVariable.trimmed(), AppDirSource::Environment};
    if (installed)
        return {userDataDir, AppDirSource::UserData};
    return {programDir, AppDirSource::ProgramFolder};
}

bool isInstalledProgramDir(const QString &programDir)
{
    const QFileInfo info(programDir);
    // Symbolic links (/bin → /usr/bin) are followed; a folder that does not exist is not an installation.
    const QString dir = info.canonicalFilePath();
    if (dir.isEmpty())
        return false;
    const QStringList systemFolders{QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin"), QStringLiteral("/bin"),
                                    QStringLiteral(VELMORA_INSTALL_BINDIR)};
    for (const QString &folder : systemFolders)
        if (QFileInfo(folder).canonicalFilePath() == dir)
            return true;
    // Otherwise an uninstalled prefix layout still counts, e.g. /opt/velmora/bin beside an
    // existing /opt/velmora/share/velmora.
    return info.fileName() == QLatin1String("bin") && QFileInfo(dir + QStringLiteral("/../share/velmora")).isDir();
}

QString userDataDir()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // The XDG rule: an unset or relative value means ~/.local/share.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/velmora");
}

AppDirChoice resolveAppDir(const QString &dirOption, const QString &programDir)
{
    const QString program = programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir;
    AppDirChoice choice =
        chooseAppDir(dirOption, qEnvironmentVariable("VELMORA_HOME"), program, isInstalledProgramDir(program), userDataDir());
    // A relative choice is resolved against the current working directory, e.g. "mydata" run from
    // /home/u becomes "/home/u/mydata/".
    choice.dir = withTrailingSlash(QDir(choice.dir).absolutePath());
    // Because data/ lies inside the chosen folder, mkpath creates that folder too. It also
    // succeeds when both already exist.
    if (!QDir().mkpath(choice.dir + QStringLiteral("data")))
        throw UserError(QStringLiteral("无法建立数据文件夹 %1data/").arg(choice.dir));
    return choice;
}

QString computeAppDir(const QString &dirOption, const QString &programDir)
{
    return resolveAppDir(dirOption, programDir).dir;
}

} // namespace velmora
