#pragma once

#include "app/session.h"
#include "maintenance/database_copy.h"

#include <QString>
#include <QStringList>

namespace velmora {

// The automatic backup made when the program closes: at most once a day per account set, a checked
// copy into data/backup named <code>_自动_<date and time>, of which the newest [系统参数] 自动备份份数
// (10 unless set) are kept. Switched off by [系统参数] 自动备份=0.

struct AutoBackupResult
{
    bool made = false; // false: switched off, or made today already
    QString file;
    QStringList removed; // older automatic copies removed to keep the count
};

// Throws UserError when the copy fails; older copies are then left alone.
AutoBackupResult runAutomaticBackup(Session &s, const CopyProgress &progress = {});

// The automatic copies of the session's account set, oldest first.
QStringList automaticBackups(const Session &s);

} // namespace velmora
