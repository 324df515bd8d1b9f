/*
 * Reads and writes config.ini through an in-memory IniFile. The constructor reads the raw text and
 * treats a missing file as empty. It refuses a file it cannot read, or one with a line that is not
 * a section, a key=value pair or a comment, so save() never writes over content it could not hold.
 * Each accessor maps one setting onto a section and key named by the constants below. Setters only
 * change memory; nothing reaches disk until save(), which throws ConfigError when writing fails.
 */
#include "app/config.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace velmora {

namespace {

const QString Accounts = QStringLiteral("Accounts");
const QString Path = QStringLiteral("Path");
const QString DataSource = QStringLiteral("DataSource");
const QString Ime = QStringLiteral("ime");
const QString SystemParameters = QStringLiteral("系统参数");
const QString ChangePanel = QStringLiteral("启用找零");
const QString AutoBackup = QStringLiteral("自动备份");
const QString ScanNewLine = QStringLiteral("扫码另起一行");
const QString LowStockNotice = QStringLiteral("库存预警提示");
const QString AutoBackupKeep = QStringLiteral("自动备份份数");
const QString Backup = QStringLiteral("备份");
const QString BackupFolder = QStringLiteral("文件夹");

// The first line (1-based) that a settings file cannot hold, 0 when every line is fine. Such a file is
// not a config.ini: reading it as one and saving would silently drop what it holds.
int firstForeignLine(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString t = lines[i];
        // A byte-order mark at the very start of the file is not content and must not make the
        // first line look foreign.
        if (i == 0 && t.startsWith(QChar(0xFEFF)))
            t.remove(0, 1);
        t = t.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
            continue;
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            inSection = true;
            continue;
        }
        // A pair only counts inside a section and with a non-empty key, so "=x", or "a=b" before
        // any [section], is foreign; e.g. "a=1\n[S]\nb=2" returns 1.
        if (inSection && t.indexOf(QLatin1Char('=')) > 0)
            continue;
        return i + 1;
    }
    return 0;
}

} // namespace

ConfigIni::ConfigIni(const QString &path)
{
    const IniFile::Text t = IniFile::readText(path);
    // The content starts empty but the path is kept, so a later save() has somewhere to write.
    if (t.status == IniFile::ReadStatus::Missing) {
        m_ini.setContent(path, QString());
        return;
    }
    // Any other read status is refused with IniFile's own message, before anything could be saved
    // over the file.
    if (t.status != IniFile::ReadStatus::Read)
        throw ConfigError(t.message);
    // The 1-based line number goes into the message so the user can find the offending line.
    if (const int line = firstForeignLine(t.text))
        throw ConfigError(QStringLiteral("配置文件 %1 第%2行不是“[节]”或“键=值”，请检查或删除它后重试！")
                              .arg(QFileInfo(path).absoluteFilePath())
                              .arg(line));
    m_ini.setContent(path, t.text);
}

QList<AccountSetEntry> ConfigIni::accountSets() const
{
    QList<AccountSetEntry> out;
    for (const QString &code : m_ini.keys(Accounts))
        out.append({code, m_ini.value(Accounts, code)});
    return out;
}

bool ConfigIni::hasAccountSet(const QString &code) const
{
    return m_ini.hasKey(Accounts, code);
}

QString ConfigIni::accountSetName(const QString &code) const
{
    return m_ini.value(Accounts, code);
}

void ConfigIni::setAccountSetName(const QString &code, const QString &name)
{
    m_ini.setValue(Accounts, code, name);
}

QString ConfigIni::accountSetDir(const QString &code) const
{
    return m_ini.value(Path, code);
}

void ConfigIni::setAccountSetDir(const QString &code, const QString &dir)
{
    m_ini.setValue(Path, code, dir);
}

void ConfigIni::removeAccountSet(const QString &code)
{
    // Both sections are cleared together, so no [Path] entry outlives its account set.
    m_ini.removeKey(Accounts, code);
    m_ini.removeKey(Path, code);
}

DataSourceSettings ConfigIni::dataSource() const
{
    DataSourceSettings s;
    // An absent Net reads as 0, the SQLite installation.
    s.Net = m_ini.intValue(DataSource, QStringLiteral("Net"), 0);
    s.userid = m_ini.value(DataSource, QStringLiteral("userid"));
    s.datasource = m_ini.value(DataSource, QStringLiteral("datasource"));
    s.password = m_ini.value(DataSource, QStringLiteral("password"));
    s.pgbin = m_ini.value(DataSource, QStringLiteral("pgbin"));
    // Only the TLS settings are trimmed; the other values are returned exactly as written.
    s.sslmode = m_ini.value(DataSource, QStringLiteral("sslmode")).trimmed();
    s.sslrootcert = m_ini.value(DataSource, QStringLiteral("sslrootcert")).trimmed();
    return s;
}

QString ConfigIni::ime() const
{
    // The section and the key share the name, i.e. [ime] ime=....
    return m_ini.value(Ime, Ime);
}

void ConfigIni::setIme(const QString &name)
{
    m_ini.setValue(Ime, Ime, name);
}

QString ConfigIni::exportFolder() const
{
    return m_ini.value(QStringLiteral("导出"), QStringLiteral("目录"));
}

void ConfigIni::setExportFolder(const QString &folder)
{
    m_ini.setValue(QStringLiteral("导出"), QStringLiteral("目录"), folder);
}

bool ConfigIni::changePanelEnabled() const
{
    // Only the value 1 turns this on, and the default is off. The stock notice and backup settings
    // below instead treat any non-zero value as on and default to on.
    return m_ini.intValue(SystemParameters, ChangePanel, 0) == 1;
}

void ConfigIni::setChangePanelEnabled(bool on)
{
    m_ini.setValue(SystemParameters, ChangePanel, on ? QStringLiteral("1") : QStringLiteral("0"));
}

bool ConfigIni::scanNewLineEnabled() const
{
    return m_ini.intValue(SystemParameters, ScanNewLine, 0) == 1;
}

void ConfigIni::setScanNewLineEnabled(bool on)
{
    m_ini.setValue(SystemParameters, ScanNewLine, on ? QStringLiteral("1") : QStringLiteral("0"));
}

bool ConfigIni::lowStockNoticeEnabled() const
{
    return m_ini.intValue(SystemParameters, LowStockNotice, 1) != 0;
}

void ConfigIni::setLowStockNoticeEnabled(bool on)
{
    m_ini.setValue(SystemParameters, LowStockNotice, on ? QStringLiteral("1") : QStringLiteral("0"));
}

bool ConfigIni::autoBackupEnabled() const
{
    return m_ini.intValue(SystemParameters, AutoBackup, 1) != 0;
}

void ConfigIni::setAutoBackupEnabled(bool on)
{
    m_ini.setValue(SystemParameters, AutoBackup, on ? QStringLiteral("1") : QStringLiteral("0"));
}

int ConfigIni::autoBackupKeep() const
{
    const int n = m_ini.intValue(SystemParameters, AutoBackupKeep, 10);
    // An absent, zero or negative count reads as 10.
    return n > 0 ? n : 10;
}

QString ConfigIni::lastBackupFolder() const
{
    return m_ini.value(Backup, BackupFolder);
}

void ConfigIni::setLastBackupFolder(const QString &folder)
{
    m_ini.setValue(Backup, BackupFolder, folder);
}

void ConfigIni::setAutoBackupKeep(int count)
{
    // Counts below 1 are stored as 1, e.g. setAutoBackupKeep(0) writes "1", so a saved count never
    // falls back to 10 when read.
    m_ini.setValue(SystemParameters, AutoBackupKeep, QString::number(qMax(1, count)));
}

void ConfigIni::save() const
{
    // The message's claim that the old settings are unchanged relies on IniFile::save writing
    // atomically.
    if (!m_ini.save())
        throw ConfigError(QStringLiteral("无法写入配置文件 %1（%2），原来的设置没有改变")
                              .arg(QFileInfo(m_ini.path()).absoluteFilePath(), m_ini.saveError()));
}

} // namespace velmora
