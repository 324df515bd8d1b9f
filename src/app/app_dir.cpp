#include "app/app_dir.h"

#include "data/db_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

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
    QTemporaryFile probe(withTrailingSlash(path) + QStringLiteral(".velmora-probe-XXXXXX"));
    return probe.open();
}

QString computeAppDir(const QString &dirOption, const QString &programDir)
{
    QString dir = dirOption.trimmed();
    if (dir.isEmpty())
        dir = qEnvironmentVariable("VELMORA_HOME").trimmed();
    if (dir.isEmpty()) {
        const QString program = programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir;
        dir = isWritableDir(program) ? program : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    dir = withTrailingSlash(QDir(dir).absolutePath());
    if (!QDir().mkpath(dir + QStringLiteral("data")))
        throw UserError(QStringLiteral("无法建立数据文件夹 %1data/").arg(dir));
    return dir;
}

} // namespace velmora
