#pragma once

#include "app/ini_file.h"
#include "data/db_error.h"

#include <QList>
#include <QString>

namespace velmora {

// config.ini exists but is not a settings file (binary data, or lines that are neither a section, a
// "key=value" pair nor a comment). Nothing is written over such a file: the user has to look at it.
class ConfigError : public UserError
{
public:
    using UserError::UserError;
};

struct AccountSetEntry
{
    QString code; // the key in [Accounts]
    QString name; // its display name
};

// The server settings shared by every account set of the installation ([DataSource]).
struct DataSourceSettings
{
    int Net = 0;        // 1: account sets live on a PostgreSQL server
    QString userid;     // the server login
    QString datasource; // host, or host:port
    QString password;   // kept for older files; the server's password never comes from here
    QString pgbin;      // folder of pg_dump and pg_restore, when they are not where the server keeps them
    // TLS to the server (libpq's sslmode: disable, prefer, require, verify-ca, verify-full; empty: libpq's
    // default) and the file of the certificate authority the server's certificate is checked against.
    QString sslmode;
    QString sslrootcert;
};

// The settings file config.ini in AppDir. Sections and keys are matched without regard to case;
// [Path] is read as "path" too. Every change is written by save().
class ConfigIni
{
public:
    // A missing file reads as empty. Throws ConfigError when the file exists but cannot be read as
    // settings.
    explicit ConfigIni(const QString &path);

    static QString pathIn(const QString &appDir) { return appDir + QStringLiteral("config.ini"); }

    // [Accounts] in file order.
    QList<AccountSetEntry> accountSets() const;
    bool hasAccountSet(const QString &code) const;
    QString accountSetName(const QString &code) const;
    void setAccountSetName(const QString &code, const QString &name);
    // [Path]: the folder of the account set's file, as written (normally ending in "/").
    QString accountSetDir(const QString &code) const;
    void setAccountSetDir(const QString &code, const QString &dir);
    // Deletes [Accounts] code and [Path] code.
    void removeAccountSet(const QString &code);

    DataSourceSettings dataSource() const;

    // [ime] ime
    QString ime() const;
    void setIme(const QString &name);
    // [系统参数] 启用找零: the cash-received and change panel of sales bills.
    bool changePanelEnabled() const;
    void setChangePanelEnabled(bool on);
    // [系统参数] 自动备份: a copy of the account set into data/backup on closing, once a day (default on).
    bool autoBackupEnabled() const;
    void setAutoBackupEnabled(bool on);
    // [系统参数] 扫码另起一行: a repeated scan of goods already on a bill adds a line of its own instead of 1
    // to the quantity of that line (default off).
    bool scanNewLineEnabled() const;
    void setScanNewLineEnabled(bool on);
    // [系统参数] 库存预警提示: after login, a notice when any goods is below its 最低库存 (default on).
    bool lowStockNoticeEnabled() const;
    void setLowStockNoticeEnabled(bool on);
    // [系统参数] 自动备份份数: how many automatic copies of an account set are kept (default 10).
    int autoBackupKeep() const;
    void setAutoBackupKeep(int count);
    // [备份] 文件夹: the folder 备份数据 and 恢复数据 chose last.
    QString lastBackupFolder() const;
    void setLastBackupFolder(const QString &folder);

    // [导出] 目录: the folder the last export was written to (empty before the first one).
    QString exportFolder() const;
    void setExportFolder(const QString &folder);

    // Writes the file atomically; throws ConfigError when it cannot be written.
    void save() const;

    QString path() const { return m_ini.path(); }
    IniFile &ini() { return m_ini; }
    const IniFile &ini() const { return m_ini; }

private:
    IniFile m_ini;
};

} // namespace velmora
