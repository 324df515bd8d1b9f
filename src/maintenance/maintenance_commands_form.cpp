/*
 * Runs the 数据管理 commands of the main window on the session's account set. Each command asks the
 * user, runs one call from maintenance.h inside a ProgressWindow whose callback drives a
 * QProgressDialog, turns a UserError into a message box and reports success only after the call
 * has returned. The save and open dialogs are reached through two BackupFileChooser functions held
 * in function-local statics, which setBackupFileChoosers replaces. The folder of the last backup
 * is read from and saved to the config file so that the next dialog starts there. Namespace-scope
 * FormRegistration objects register each command under its action name during static
 * initialisation.
 */
#include "maintenance/maintenance_commands_form.h"

#include "app/config.h"
#include "app/form_factory_window.h"
#include "app/main_window.h"
#include "app/message_box_dialog.h"
#include "app/session.h"
#include "app/wait_window.h"
#include "maintenance/auto_backup.h"
#include "maintenance/maintenance.h"
#include "maintenance/maintenance_rights.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>
#include <memory>

namespace velmora {

namespace {

QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &suggested, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

QString chooseOpenFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    // The extra all-files entry lets a backup with another extension be picked;
    // RestorePlan::prepare then decides whether the file really is a backup.
    return QFileDialog::getOpenFileName(parent, caption, folder, filter + QStringLiteral(";;所有文件 (*)"));
}

BackupFileChooser &saveChooser()
{
    // Set on first use, overwritten by setBackupFileChoosers, and shared by every later command.
    static BackupFileChooser chooser = chooseSaveFile;
    return chooser;
}

BackupFileChooser &openChooser()
{
    static BackupFileChooser chooser = chooseOpenFile;
    return chooser;
}

// A progress window for a long copy: it appears only when the work lasts, shows the percentage when
// it is known and a moving bar otherwise, and cannot be cancelled (a copy is finished or removed).
class ProgressWindow
{
public:
    ProgressWindow(QWidget *parent, const QString &text) : m_dialog(text, QString(), 0, 100, parent)
    {
        m_dialog.setWindowTitle(QStringLiteral("提示"));
        m_dialog.setWindowModality(Qt::ApplicationModal);
        // The dialog's own delay matches the 400 ms the callback checks, so a short copy never
        // shows a window.
        m_dialog.setMinimumDuration(400);
        // Neither closing nor resetting at 100 lets an operation report 100 and go on with a later
        // step while the window stays up; close() hides it instead.
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setMinimumWidth(360);
        m_dialog.setValue(0);
        m_started.start();
        // The destructor restores the cursor, so every command declares the window inside its try
        // block and the cursor returns before the message box, also when the call throws.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~ProgressWindow() { QApplication::restoreOverrideCursor(); }

    void setText(const QString &text) { m_dialog.setLabelText(text); }
    void close() { m_dialog.hide(); }

    // The lambda captures this and must not outlive the window. A negative percent switches to
    // range 0..0, a moving bar; e.g. progress(-1) then progress(40) sets the range back to 0..100
    // and shows 40.
    CopyProgress callback()
    {
        return [this](int percent) {
            if (percent < 0) {
                if (m_dialog.maximum() != 0)
                    m_dialog.setRange(0, 0);
            } else {
                if (m_dialog.maximum() != 100)
                    m_dialog.setRange(0, 100);
                m_dialog.setValue(percent);
            }
            // Shown by our own clock: QProgressDialog restarts its own whenever the value is the minimum,
            // which a moving bar always is.
            if (!m_dialog.isVisible() && m_started.elapsed() >= 400)
                m_dialog.show();
            // User input is held back, so the dialog repaints during a copy on this thread while
            // no click can start another command.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
    }

private:
    QProgressDialog m_dialog;
    QElapsedTimer m_started;
};

ConfigIni openConfig()
{
    return ConfigIni(ConfigIni::pathIn(session().AppDir));
}

// A remembered folder counts only while it still exists; an unreadable config is ignored.
// Otherwise Documents is used, and backupFolder only when Documents is missing.
QString rememberedFolder()
{
    try {
        const QString folder = openConfig().lastBackupFolder();
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    } catch (const UserError &) {
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Not the program folder itself: backups are not written among the account sets and settings.
    return QFileInfo(documents).isDir() ? documents : backupFolder(session());
}

void rememberFolder(const QString &file)
{
    try {
        ConfigIni config = openConfig();
        // Only the folder is stored, not the file name.
        config.setLastBackupFolder(QFileInfo(file).absolutePath());
        config.save();
    } catch (const UserError &) {
        // Only the suggestion of the next dialog is lost.
    }
}

// Compacts with the progress window; shows "数据库压缩成功!" or what failed. True on success.
bool compactWithMessage(QWidget *parent)
{
    try {
        // Scoped inside the try so the progress window is gone before either message box appears.
        ProgressWindow progress(parent, QStringLiteral("正在压缩数据库,请稍候..."));
        CompactDatabase(session(), progress.callback());
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
        return false;
    }
    ShowMessageBox(QStringLiteral("数据库压缩成功!"), MessageKind::Information);
    return true;
}

} // namespace

void setBackupFileChoosers(BackupFileChooser save, BackupFileChooser open)
{
    // An empty chooser puts the real dialog back, so passing two empty functions undoes a
    // replacement.
    saveChooser() = save ? std::move(save) : BackupFileChooser(chooseSaveFile);
    openChooser() = open ? std::move(open) : BackupFileChooser(chooseOpenFile);
}

void RunRepairCommand(QWidget *parent)
{
    compactWithMessage(parent);
}

void RunCheckCommand(QWidget *)
{
    Session &s = session();
    // Without an open connection there is nothing to check and nothing is shown.
    if (!s.AdoConn.isOpen())
        return;
    if (s.AdoConn.engine() != Engine::Sqlite) {
        ShowMessageBox(QStringLiteral("账套保存在数据库服务器上，文件的完好由服务器负责，无需检查。"), MessageKind::Information);
        return;
    }
    ShowWait(QStringLiteral("正在检查数据,请稍候..."));
    // An empty list means the file passed the check.
    const QStringList problems = s.AdoConn.quickCheck();
    HideWait();
    if (problems.isEmpty()) {
        ShowMessageBox(QStringLiteral("检查完毕，账套数据库文件完好。"), MessageKind::Information);
        return;
    }
    // quickCheck has marked the file: from now on no write begins on it.
    ShowMessageBox(Database::damagedText(s.AdoConn.damage()), MessageKind::Stop);
}

void RunBackupCommand(QWidget *parent)
{
    Session &s = session();
    // The copy below is consistent whatever happens here; a failed compaction has been reported.
    compactWithMessage(parent);
    const Engine engine = s.AdoConn.engine();
    // The suggestion is a full path: the remembered folder plus the code, date and time.
    const QString suggested = QDir(rememberedFolder()).filePath(suggestedBackupName(s));
    const QString chosen = saveChooser()(parent, QStringLiteral("备份数据"), suggested, backupFileFilter(engine));
    if (chosen.isEmpty())
        return;
    // The check uses the name with its extension, the file BackupDatabase will really write;
    // BackupDatabase gets the bare choice and appends the extension itself.
    const BackupTargetCheck check = checkBackupTarget(s, withBackupExtension(chosen, engine));
    if (!check.refusal.isEmpty()) {
        ShowMessageBox(check.refusal, MessageKind::Stop);
        return;
    }
    // ShowMessageBox returns 1 for yes; any other answer cancels.
    if (!check.question.isEmpty() && ShowMessageBox(check.question, MessageKind::YesNo) != 1)
        return;
    try {
        ProgressWindow progress(parent, QStringLiteral("正在备份数据,请稍候..."));
        // Overwrite is passed because a target that needed asking has been answered with yes by
        // now.
        BackupDatabase(s, chosen, progress.callback(), true);
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
        return;
    }
    rememberFolder(chosen);
    ShowMessageBox(QStringLiteral("备份成功！"), MessageKind::Information);
}

void RunRestoreCommand(QWidget *parent)
{
    Session &s = session();
    // The open dialog is given only the folder, not a suggested name.
    const QString file = openChooser()(parent, QStringLiteral("恢复数据"), rememberedFolder(), backupFileFilter(s.AdoConn.engine()));
    if (file.isEmpty())
        return;
    std::unique_ptr<RestorePlan> plan;
    try {
        ProgressWindow progress(parent, QStringLiteral("正在检查备份文件,请稍候..."));
        // The staged data belongs to the plan: returning without apply, for instance when the user
        // answers no, destroys the plan and removes what it staged.
        plan = RestorePlan::prepare(s, file, progress.callback());
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
        return;
    }
    // Remembered once the file proved to be a backup, even when the user then declines.
    rememberFolder(file);
    if (ShowMessageBox(plan->describe(), MessageKind::YesNo) != 1)
        return;
    try {
        ProgressWindow progress(parent, QStringLiteral("正在恢复数据,请稍候..."));
        plan->apply(progress.callback());
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
        return;
    }
    // holdingText describes the account set after apply, so the message reports what is really
    // there now.
    ShowMessageBox(QStringLiteral("恢复成功！账套【%1】现在是备份中的数据：%2。").arg(s.CurrentAccountSet.code, plan->holdingText()),
                   MessageKind::Information);
}

void RunInitialiseCommand(QWidget *parent)
{
    Session &s = session();
    // The warning names the data folder in native separators so the user can back it up by hand.
    const QString dataFolder = QDir::toNativeSeparators(s.AppDir + QStringLiteral("data/"));
    if (ShowMessageBox(QStringLiteral("警告！此操作将删除所有已输入数据，强烈建议您首先备份系统数据所在目录:") + dataFolder
                           + QStringLiteral("下的文件再执行初始化操作！\r\n"),
                       MessageKind::YesNo)
        != 1)
        return;
    try {
        ProgressWindow progress(parent, QStringLiteral("正在初始化系统,请稍候..."));
        InitialiseSystem(s, progress.callback());
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
        return;
    }
    ShowMessageBox(QStringLiteral("初始化系统成功！请重新运行系统！"), MessageKind::Information);
    // The program cannot go on after initialising, so the main window ends it when it is the
    // parent; otherwise the event loop is told to exit with code 0.
    if (auto *main = qobject_cast<TMainFrm *>(parent))
        main->endProgram();
    else
        QCoreApplication::exit(0);
}

void RunClearCommand(QWidget *parent)
{
    Session &s = session();
    // The rights are checked before the question, so an operator who may not clear is never asked.
    if (const QString refusal = clearingRightRefusal(); !refusal.isEmpty()) {
        ShowMessageBox(refusal, MessageKind::Stop);
        return;
    }
    if (ShowMessageBox(QStringLiteral("真的清除数据(保留基础信息)吗？\r\n清除后将不能恢复,请谨重!!!"), MessageKind::YesNo) != 1)
        return;
    try {
        ProgressWindow progress(parent, QStringLiteral("正在清除数据,请稍候..."));
        ClearBusinessData(s, progress.callback());
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
        return;
    }
    // The documents are gone whatever the compaction says; it only gives their space back.
    compactWithMessage(parent);
    InformOk(QStringLiteral("清除数据成功!"));
}

void RunAutomaticBackupOnClose(QWidget *parent)
{
    Session &s = session();
    // With the connection closed there is no account set to back up.
    if (!s.AdoConn.isOpen())
        return;
    try {
        ProgressWindow progress(parent, QStringLiteral("正在自动备份数据,请稍候..."));
        runAutomaticBackup(s, progress.callback());
    } catch (const UserError &e) {
        // A failure is only a warning and the function returns normally.
        ShowMessageBox(QStringLiteral("自动备份失败：%1").arg(e.message()), MessageKind::Warning);
    }
}

namespace {
const FormRegistration backupCommand(QString::fromLatin1(MaintenanceAction::Backup), RunBackupCommand);
const FormRegistration restoreCommand(QStringLiteral("ATRestore"), RunRestoreCommand);
const FormRegistration repairCommand(QString::fromLatin1(MaintenanceAction::Repair), RunRepairCommand);
const FormRegistration checkCommand(QString::fromLatin1(MaintenanceAction::Check), RunCheckCommand);
const FormRegistration emptyDbCommand(QString::fromLatin1(MaintenanceAction::EmptyDb), RunInitialiseCommand);
const FormRegistration clearCommand(QString::fromLatin1(MaintenanceAction::Clear), RunClearCommand);
const FormRegistration backupOnClose(QString::fromLatin1(MaintenanceAction::BackupOnClose), RunAutomaticBackupOnClose);
} // namespace

} // namespace velmora
