#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora::cli {

// velmora-cli doctor: what stands in the way of the program on this computer, one line per check, in
// Chinese. Each check says what it looked at and, when something is wrong, what to do about it.

enum class Finding { Ok, Notice, Problem };

struct DoctorLine
{
    Finding finding = Finding::Ok;
    QString text; // "config.ini：…"
    // "[正常] config.ini：…", "[注意] …", "[错误] …".
    QString line() const;
};

// config.ini of the data folder: readable as settings, and the files of the SQLite account sets it lists.
DoctorLine checkConfig(const QString &appDir);
// The PostgreSQL server of [DataSource] Net=1 (a connection, and pg_dump for backups); a notice that no
// server is used otherwise.
DoctorLine checkServer(const QString &appDir);
// A font with Simplified Chinese among the given families (the font database's).
DoctorLine checkFonts(const QStringList &families, const QStringList &chineseFamilies);
// Qt's Chinese texts (qtbase_zh_CN.qm) in the given folder (Qt's translations folder).
DoctorLine checkTranslations(const QString &folder);
// The Qt SQL drivers among the available ones.
DoctorLine checkDrivers(const QStringList &available);
// The data folder, its data/ and data/backup/ and every account-set file there: can they be written.
DoctorLine checkDataFolder(const QString &appDir);

// Every check on this computer, in the order above.
QList<DoctorLine> runDoctor(const QString &appDir);

} // namespace velmora::cli
