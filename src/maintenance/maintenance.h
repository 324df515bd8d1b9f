#pragma once

#include "app/session.h"
#include "maintenance/database_copy.h"

#include <QDateTime>
#include <QString>
#include <memory>

namespace velmora {

// The maintenance operations on the session's account set (its own file, or its own database on the
// PostgreSQL server). Each throws UserError with a text for the user when it fails, and leaves the
// account set as it was: nothing is deleted before the copy that protects it has been checked, files
// are replaced only by renaming a checked copy over them, clearing is one transaction. The session's
// connection is open again when they return, also after a failure.

// "账套【001】正在被其他程序或其他电脑使用，…": clearing, initialising, compacting and restoring need the
// account set to themselves.
QString accountSetInUseText(const QString &code);
// Another maintenance operation holds the account set (one at a time per account set).
QString maintenanceBusyText(const QString &code);

// Compacts the account set. SQLite: VACUUM INTO a temporary file in the account set's folder, checked,
// then renamed over the account file while no other client has it open. PostgreSQL: VACUUM (ANALYZE).
void CompactDatabase(Session &s, const CopyProgress &progress = {});

// Whether a backup may be written to target (with its extension): refused (refusal) for an empty name,
// a folder, an account set's file and the program's own folders (settings, account sets, the template,
// print templates; data/backup is allowed); asked about (question) for an existing file that is not a
// backup of this account set.
struct BackupTargetCheck
{
    QString refusal;
    QString question;
};
BackupTargetCheck checkBackupTarget(const Session &s, const QString &target);

// A consistent, checked copy of the account set in file (backupExtension appended when the name lacks
// it). Returns the file written. A target that checkBackupTarget asks about is written only with
// overwrite. The copy is written under a name of its own and renamed onto the target; when another
// backup renamed its copy onto the same name after it, the failure says so.
QString BackupDatabase(Session &s, const QString &file, const CopyProgress &progress = {}, bool overwrite = false);

// The name 备份数据 suggests: the account-set code and the date and time, with the extension.
QString suggestedBackupName(const Session &s, const QDateTime &now = QDateTime::currentDateTime());
// The file name with the backup extension of the engine appended when it lacks it.
QString withBackupExtension(const QString &file, Engine engine);
// The file-dialog filter for backup files of the engine.
QString backupFileFilter(Engine engine);

// data/backup/ in AppDir, where safety copies and automatic backups go.
QString backupFolder(const Session &s);

// A verified copy of the account set in folder, named code + "_" + label + date and time (never
// replacing an existing file). Returns its path.
QString makeSafetyCopy(Session &s, const QString &folder, const QString &label, const CopyProgress &progress = {});

// 清除数据(保留基础信息): after a verified safety copy in data/backup, deletes every document, line,
// money row and stock row in one transaction (master data, numbering, operators and rights stay),
// then compacts. Refused while another client has the account set open. Returns the safety copy.
QString ClearBusinessData(Session &s, const CopyProgress &progress = {});

// 初始化系统: after a verified safety copy in data/temp, empties every table of the account set
// (operators and rights included) in one transaction. Refused while another client has the account
// set open. The lookup lists are freed: the program is to end. Returns the safety copy.
QString InitialiseSystem(Session &s, const CopyProgress &progress = {});

// 恢复数据 in two steps: prepare() checks the backup file and stages its data beside the account set
// without touching it (a damaged, foreign, empty or text file is refused); apply() makes a verified
// safety copy, replaces the account set with the staged data, reconnects and reloads the lookup lists.
// A plan that is not applied removes what it staged.
class RestorePlan
{
public:
    static std::unique_ptr<RestorePlan> prepare(Session &s, const QString &file, const CopyProgress &progress = {});
    ~RestorePlan();
    RestorePlan(const RestorePlan &) = delete;
    RestorePlan &operator=(const RestorePlan &) = delete;

    const BackupInfo &info() const { return m_info; }
    QString file() const { return m_file; }
    // The question shown before replacing: what the backup holds.
    QString describe() const;
    // Objects of the backup that are not the program's (a trigger, a changed view): left behind.
    const QStringList &foreignObjects() const { return m_foreign; }
    // Returns the safety copy of the data that was replaced. The account set is held from the check
    // that no other client is there to the reopening: one maintenance operation at a time. A damaged
    // account file is set aside as it is (the engine cannot copy it) and replaced all the same.
    QString apply(const CopyProgress &progress = {});
    // What the account set holds now ("单据 N 张，最后单据日期 …"), said after apply.
    QString holdingText() const;

private:
    RestorePlan(Session &s, const QString &file);
    void discard();

    Session &m_session;
    QString m_file;
    QString m_staged; // SQLite: the staged file; PostgreSQL: the staging database
    BackupInfo m_info;
    QStringList m_foreign;
    bool m_applied = false;
};

} // namespace velmora
