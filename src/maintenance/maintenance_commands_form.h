#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace velmora {

// The 数据管理 commands of the main window: 备份数据 (ATBackup), 恢复数据 (ATRestore), 初始化系统
// (ATEmptyDB), 清除数据(保留基础信息) (AtClear), 检查数据 (ATCheck) and the hidden 修复和压缩数据库
// (ATRepair). Each asks, shows progress while it works, and reports success only when the operation
// succeeded.

// The file dialogs of 备份数据 and 恢复数据 (a save and an open dialog); tests put their own in place.
// Arguments: parent, caption, the suggested file (save) or the folder (open), the filter. An empty
// result means cancelled.
using BackupFileChooser = std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;
void setBackupFileChoosers(BackupFileChooser save, BackupFileChooser open);

void RunBackupCommand(QWidget *parent);
void RunRestoreCommand(QWidget *parent);
void RunRepairCommand(QWidget *parent);
// The quick check that also runs after an unclean shutdown, on demand: a clear result, and on damage
// the refusal of writes and the pointer to 恢复数据.
void RunCheckCommand(QWidget *parent);
void RunInitialiseCommand(QWidget *parent);
void RunClearCommand(QWidget *parent);

// The automatic backup on closing the main window; a failure is shown and closing goes on.
void RunAutomaticBackupOnClose(QWidget *parent);

} // namespace velmora
