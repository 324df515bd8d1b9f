#include "maintenance/auto_backup.h"

#include "app/clock.h"
#include "app/config.h"
#include "maintenance/maintenance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmora {

namespace {

const QString Label = QStringLiteral("自动");

QString prefixOf(const Session &s)
{
    return s.CurrentAccountSet.code + QLatin1Char('_') + Label + QLatin1Char('_');
}

} // namespace

QStringList automaticBackups(const Session &s)
{
    const QDir folder(backupFolder(s));
    const QString prefix = prefixOf(s);
    QStringList files;
    // The names carry the date and time, so name order is age order.
    for (const QString &name :
         folder.entryList({prefix + QLatin1Char('*') + backupExtension(s.AdoConn.engine())}, QDir::Files, QDir::Name)) {
        // Only names whose rest starts with a stamp: another account set's code may begin like this one.
        const QString rest = name.mid(prefix.size());
        if (rest.size() >= 14 && rest.left(14).toULongLong() > 0)
            files << folder.filePath(name);
    }
    return files;
}

AutoBackupResult runAutomaticBackup(Session &s, const CopyProgress &progress)
{
    AutoBackupResult result;
    bool enabled = true;
    int keep = 10;
    try {
        const ConfigIni config(s.configPath());
        enabled = config.autoBackupEnabled();
        keep = config.autoBackupKeep();
    } catch (const ConfigError &) {
        // An unreadable config.ini keeps the defaults: a copy too many is better than none.
    }
    if (!enabled || !s.AdoConn.isOpen())
        return result;
    const QString todayPrefix = prefixOf(s) + today().toString(QStringLiteral("yyyyMMdd"));
    for (const QString &file : automaticBackups(s)) {
        if (QFileInfo(file).fileName().startsWith(todayPrefix))
            return result;
    }
    result.file = makeSafetyCopy(s, backupFolder(s), Label, progress);
    result.made = true;
    QStringList all = automaticBackups(s);
    while (all.size() > keep) {
        const QString oldest = all.takeFirst();
        if (QFile::remove(oldest))
            result.removed << oldest;
    }
    return result;
}

} // namespace velmora
