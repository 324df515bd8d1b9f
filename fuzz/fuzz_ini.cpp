// The INI reader on any bytes: config.ini, grid.ini and ph.ini come from disk and may hold anything.

#include "app/config.h"
#include "app/ini_file.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    velmora::IniFile ini;
    if (ini.load(path)) {
        // What is read is written back unchanged in meaning: every key reads the same after a round trip.
        velmora::IniFile again;
        again.parse(QString::fromUtf8(ini.toUtf8()));
        const QStringList sections = ini.sections();
        if (again.sections().size() != sections.size())
            __builtin_trap();
        for (const QString &s : sections) {
            for (const QString &k : ini.keys(s)) {
                if (again.value(s, k) != ini.value(s, k))
                    __builtin_trap();
            }
        }
    }
    try {
        velmora::ConfigIni config(path);
        config.accountSets();
        config.dataSource();
    } catch (const velmora::ConfigError &) {
        // A refusal with a message is the expected answer to a file that is not settings.
    }
    return 0;
}
