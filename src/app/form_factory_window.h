#pragma once

#include "app/function_registry.h"

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace velmora {

// How the windows that the main window and the browser open plug in. A window module registers a creator
// once at start (a static FormRegistration in its .cpp is enough: the program links every window); a
// command whose window is not registered is shown disabled, never as a dead window.
//
// Creators make the window with the given parent; the caller shows it modally and destroys it. Windows
// read CurrentFunction themselves when shown.
using WindowCreator = std::function<QDialog *(QWidget *parent)>;
// A maintenance command (backup, compact, initialise, clear) run from the main window.
using CommandRunner = std::function<void(QWidget *parent)>;

namespace FormFactory {
// Registering an empty creator or runner removes the entry again.
void registerBrowser(WindowCreator creator);
void registerForm(FormKind kind, WindowCreator creator);
void registerCommand(const QString &action, CommandRunner runner);

bool hasBrowser();
bool hasForm(FormKind kind);
bool hasCommand(const QString &action);

WindowCreator browserCreator();
WindowCreator formCreator(FormKind kind);
CommandRunner commandRunner(const QString &action);

QDialog *createBrowser(QWidget *parent); // nullptr when none is registered
QDialog *createForm(FormKind kind, QWidget *parent);
bool runCommand(const QString &action, QWidget *parent); // false when none is registered
} // namespace FormFactory

// Registers in its constructor; use as a static object in the window's .cpp.
struct FormRegistration
{
    FormRegistration(FormKind kind, WindowCreator creator) { FormFactory::registerForm(kind, std::move(creator)); }
    explicit FormRegistration(WindowCreator browser) { FormFactory::registerBrowser(std::move(browser)); }
    FormRegistration(const QString &action, CommandRunner runner) { FormFactory::registerCommand(action, std::move(runner)); }
};

// The action names of the maintenance commands run through registerCommand.
namespace MaintenanceAction {
inline const char *const Backup = "ATBackup";                   // 备份数据
inline const char *const Repair = "ATRepair";                   // 修复和压缩数据库
inline const char *const Check = "ATCheck";                     // 检查数据: the quick check of the open file
inline const char *const EmptyDb = "ATEmptyDB";                 // 初始化系统
inline const char *const Clear = "AtClear";                     // 清除数据(保留基础信息)
inline const char *const ClearGoods = "AtClearGoods";           // 清除无效数据
inline const char *const BackupOnClose = "AutoBackupOnClose";   // the daily copy when the program closes (no menu command)
inline const char *const NoticeAfterLogin = "NoticeAfterLogin"; // what an operator is told on logging in (no menu command)
} // namespace MaintenanceAction

// The document commands: select the code, check the right to open it ("您不具有操作【…】的权限！" when
// missing), then show the document browser modally. False when refused or nothing is installed.
bool OpenBrowser(int code, QWidget *parent = nullptr);
// Reports, charts, the performance statement and goods categories: the same, with a window of the kind.
bool OpenFunctionForm(FormKind kind, int code, QWidget *parent = nullptr);

} // namespace velmora
