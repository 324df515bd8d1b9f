/*
 * Tests the main window's data-menu maintenance commands: the quick file check, backup and
 * restore, clearing and initialising, the automatic copy made on closing, and the switch for that
 * copy among the system parameters. Most tests save bills into a DocumentSet with enterBills, then
 * create the MessageBoxAnswerer and FileDialogs before the TMainFrm and queue buttons or set a
 * path before triggering an action, so every message and file chooser the command opens is
 * answered without a person. Results are judged from the recorded message texts and kinds, the
 * chooser offers, files on disk and row counts. WaitWindowWatch records wait windows, and block
 * forces a copy step to fail.
 */
#include "../documents/document_fixture.h"

#include "app/main_window.h"
#include "app/message_box_dialog.h"
#include "app/wait_window.h"
#include "maintenance/auto_backup.h"
#include "maintenance/maintenance.h"
#include "maintenance/maintenance_commands_form.h"
#include "maintenance/settings_form.h"
#include "security/rights.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// The file dialogs answer with a fixed file (empty: cancelled) and remember what they were offered.
class FileDialogs
{
public:
    // Installs two choosers through setBackupFileChoosers: the first is given a suggested file
    // name, the second a folder. Each records "caption|name-or-folder|filter" and returns answer.
    // The lambdas capture this, so answer is read at call time and a value set after construction
    // still applies.
    FileDialogs()
    {
        setBackupFileChoosers(
            [this](QWidget *, const QString &caption, const QString &suggested, const QString &filter) {
                offered << caption + QLatin1Char('|') + suggested + QLatin1Char('|') + filter;
                return answer;
            },
            [this](QWidget *, const QString &caption, const QString &folder, const QString &filter) {
                offered << caption + QLatin1Char('|') + folder + QLatin1Char('|') + filter;
                return answer;
            });
    }
    // Passes empty functions back to setBackupFileChoosers when the object goes out of scope, so
    // the lambdas never outlive the captured this.
    ~FileDialogs() { setBackupFileChoosers({}, {}); }

    // Set before triggering the action. backupThenRestoreFromTheMainWindow changes it between the
    // backup and the restore.
    QString answer;
    // One entry per chooser call. The backup test expects exactly one, containing the account set
    // code followed by '_'.
    QStringList offered;
};

// Saves n purchase bills (code 2001), each one line of 4 at 2.5 with its own goods name 货品i, where
// i starts at from. For example, enterBills(set, 2, 3) makes 货品3 and 货品4, so a second batch never
// repeats the first batch's names.
void enterBills(DocumentSet &set, int n, int from = 0)
{
    for (int i = from; i < from + n; ++i) {
        Document d =
            newDocument(2001, QStringLiteral("东方文具"),
                        {goodsLine(QStringLiteral("货品%1").arg(i), QStringLiteral("4"), QStringLiteral("2.5"), QStringLiteral("一号库"))});
        // QVERIFY in this void helper returns only from the helper, so a failed save is reported
        // but the calling test still runs on.
        QVERIFY(!set.saveOk(d).isEmpty());
    }
}

// Notes the text of every wait window that comes up while it exists.
class WaitWindowWatch : public QObject
{
public:
    // Filtering on qApp sees Show events of every object, including wait windows created deep
    // inside a triggered action.
    WaitWindowWatch() { qApp->installEventFilter(this); }
    ~WaitWindowWatch() override { qApp->removeEventFilter(this); }
    QStringList shown;

protected:
    // Only watches: returning false lets every event reach its target unchanged. A wait window's
    // text is recorded at the moment it is shown.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *wait = qobject_cast<TWaitmsgfrm *>(watched))
                shown << wait->waitstr->text();
        }
        return false;
    }
};

// Puts an ordinary file at path, so any later step that must create a folder with that name fails.
// Used below for the backup and temp folders under dataDir.
void block(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("a file where a folder is needed");
}

} // namespace

class TestMaintenanceCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The super user sees the six data-menu items in this order, the five named actions enabled
    // and ATRepair hidden.
    void dataMenuHasRestoreAndHidesRepair()
    {
        DocumentSet set;
        set.session().CurrentOperator = QStringLiteral("超级用户");
        TMainFrm w;
        QStringList items;
        for (QAction *a : w.dataMenu()->actions())
            items << a->text();
        QCOMPARE(items, (QStringList{QStringLiteral("初始化系统"), QStringLiteral("清除无效数据"), QStringLiteral("清除数据(保留基础信息)"),
                                     QStringLiteral("备份数据"), QStringLiteral("恢复数据"), QStringLiteral("检查数据")}));
        for (const char *name : {"ATBackup", "ATRestore", "ATEmptyDB", "AtClear", "ATCheck"})
            QVERIFY2(w.action(QString::fromLatin1(name))->isEnabled(), name);
        QVERIFY(!w.action(QStringLiteral("ATRepair"))->isVisible());
        // The window's actions follow the new operator only after applyOperator. 张三 then loses
        // restore and initialise but keeps backup, clearing and check.
        set.session().CurrentOperator = QStringLiteral("张三");
        w.applyOperator();
        QVERIFY(!w.action(QStringLiteral("ATRestore"))->isEnabled());
        QVERIFY(!w.action(QStringLiteral("ATEmptyDB"))->isEnabled());
        QVERIFY(w.action(QStringLiteral("ATBackup"))->isEnabled());
        QVERIFY(w.action(QStringLiteral("AtClear"))->isEnabled());
        QVERIFY(w.action(QStringLiteral("ATCheck"))->isEnabled());
    }

    // 检查数据 runs the quick check under the wait window and says what it found; a damaged copy is
    // from then on refused every write, with the pointer to 恢复数据, also after reopening.
    void checkOnDemand_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("sound file") << false;
        QTest::newRow("damaged copy") << true;
    }

    void checkOnDemand()
    {
        QFETCH(bool, damaged);
        DocumentSet set;
        set.session().CurrentOperator = QStringLiteral("张三");
        MessageBoxAnswerer answers;
        TMainFrm w;
        // Off SQLite the check only reports that the server looks after the file, and the test
        // stops there.
        if (set.db().engine() != Engine::Sqlite) {
            w.action(QStringLiteral("ATCheck"))->trigger();
            QCOMPARE(answers.texts(), QStringList{QStringLiteral("账套保存在数据库服务器上，文件的完好由服务器负责，无需检查。")});
            return;
        }
        // 120 bills give the file many pages, so damageMiddlePage is likely to hit data rather
        // than the schema.
        enterBills(set, 120);
        const QString file = set.settings().sqliteFile;
        if (damaged) {
            // The database is closed so the damage is written to a file no open connection holds.
            set.db().close();
            damageMiddlePage(file);
            try {
                set.db().open(set.settings());
            } catch (const DbError &) {
                // With more tables the page hit can be the schema's own: such a file cannot be entered at all.
                QSKIP("the damaged page holds the schema itself");
            }
            QVERIFY(!set.db().isDamaged()); // a clean shutdown is not checked at opening
        }
        WaitWindowWatch watch;
        bool waitStillUp = false;
        // Runs at each message. It records whether a wait window was still current when any
        // message appeared.
        answers.onCall = [&](const MessageCall &) { waitStillUp = waitStillUp || currentWaitWindow(); };
        w.action(QStringLiteral("ATCheck"))->trigger();
        QCOMPARE(watch.shown, QStringList{QStringLiteral("正在检查数据,请稍候...")});
        QVERIFY(!waitStillUp); // gone before the result is shown
        QVERIFY(!currentWaitWindow());
        QCOMPARE(answers.calls().size(), 1);
        const MessageCall result = answers.calls().constFirst();
        // Built before the branch so the sound and the damaged cases try the same save.
        Document d = newDocument(2001, QStringLiteral("东方文具"),
                                 {goodsLine(QStringLiteral("货品X"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("一号库"))});
        if (!damaged) {
            QCOMPARE(result.text, QStringLiteral("检查完毕，账套数据库文件完好。"));
            QCOMPARE(result.kind, MessageKind::Information);
            QVERIFY(!set.saveOk(d).isEmpty());
            return;
        }
        QCOMPARE(result.kind, MessageKind::Stop);
        QVERIFY2(result.text.contains(QStringLiteral("已损坏")) && result.text.contains(QStringLiteral("恢复数据")),
                 qPrintable(result.text));
        // The size is taken so the refused save can be shown to leave the file unchanged.
        const qint64 size = QFileInfo(file).size();
        const SaveResult refused = set.save(d);
        QVERIFY(!refused.ok);
        QVERIFY2(refused.fullMessage().contains(QStringLiteral("恢复数据")), qPrintable(refused.fullMessage()));
        QCOMPARE(QFileInfo(file).size(), size);
        // After closing, a ".damaged" file sits beside the database, and reopening reports
        // isDamaged again, so the refusal lasts beyond the session.
        set.db().close();
        QVERIFY(QFileInfo::exists(file + QStringLiteral(".damaged")));
        set.db().open(set.settings());
        QVERIFY(set.db().isDamaged());
    }

    // 备份数据: compaction with its message, the save dialog with a suggested name, the copy, "备份成功！";
    // then 恢复数据 brings the backup's bills back after the question showing what it holds.
    void backupThenRestoreFromTheMainWindow()
    {
        DocumentSet set;
        set.session().CurrentOperator = QStringLiteral("超级用户");
        enterBills(set, 3);
        FileDialogs dialogs;
        MessageBoxAnswerer answers;
        TMainFrm w;
        // No extension is given: withBackupExtension adds the engine's own, and that name is what
        // must exist.
        const QString file = set.appDir() + QStringLiteral("我的备份");
        dialogs.answer = file;
        w.action(QStringLiteral("ATBackup"))->trigger();
        QCOMPARE(answers.texts(), (QStringList{QStringLiteral("数据库压缩成功!"), QStringLiteral("备份成功！")}));
        const QString written = withBackupExtension(file, set.db().engine());
        QVERIFY(QFileInfo::exists(written));
        QCOMPARE(dialogs.offered.size(), 1);
        QVERIFY2(dialogs.offered.first().contains(set.session().CurrentAccountSet.code + QLatin1Char('_')),
                 qPrintable(dialogs.offered.first()));

        // Two more bills, 货品3 and 货品4, exist only after the backup, so a real restore must drop
        // them.
        enterBills(set, 2, 3);
        answers.clear();
        dialogs.answer = written;
        answers.queueButton(2); // 否 at the question: nothing changes
        w.action(QStringLiteral("ATRestore"))->trigger();
        QCOMPARE(answers.calls().size(), 1);
        // The question describes the backup's 3 bills, not the 5 now in the account set.
        QVERIFY2(answers.lastText().contains(QStringLiteral("单据数：3")), qPrintable(answers.lastText()));
        QCOMPARE(answers.calls().first().kind, MessageKind::YesNo);
        QCOMPARE(set.count(QStringLiteral("t_inout")), 5);

        answers.clear();
        // With 是 queued the restore runs, giving two messages: the question and the success
        // report.
        answers.queueButton(1);
        w.action(QStringLiteral("ATRestore"))->trigger();
        QCOMPARE(answers.calls().size(), 2);
        // What the account set holds now is said.
        QVERIFY2(answers.lastText().startsWith(QStringLiteral("恢复成功！")) && answers.lastText().contains(QStringLiteral("单据 3 张")),
                 qPrintable(answers.lastText()));
        QCOMPARE(set.count(QStringLiteral("t_inout")), 3);
        QCOMPARE(set.session().lists().goods.IndexOfName(QStringLiteral("货品4")), -1);
    }

    // 恢复数据, the way out the damage message points to, replaces a damaged account file.
    void restoreReplacesADamagedAccountFile()
    {
        // The test needs the account file on disk.
        if (onPostgres())
            return; // the server keeps its own files
        DocumentSet set;
        set.session().CurrentOperator = QStringLiteral("超级用户");
        enterBills(set, 120);
        // The sound backup is taken before the damage, so it still holds all 120 bills.
        const QString backup = BackupDatabase(set.session(), set.appDir() + QStringLiteral("sound"));
        const QString file = set.settings().sqliteFile;
        set.db().close();
        damageMiddlePage(file);
        try {
            set.db().open(set.settings());
        } catch (const DbError &) {
            // With more tables the page hit can be the schema's own: such a file cannot be entered at all.
            QSKIP("the damaged page holds the schema itself");
        }
        // Lookup lists are reloaded from the reopened database before the window is built.
        set.session().lists().LoadLookupLists(set.db());
        FileDialogs dialogs;
        dialogs.answer = backup;
        MessageBoxAnswerer answers;
        answers.queueButton(1);
        TMainFrm w;
        w.action(QStringLiteral("ATRestore"))->trigger();
        QVERIFY2(answers.lastText().startsWith(QStringLiteral("恢复成功！")), qPrintable(answers.lastText()));
        QVERIFY(!set.db().isDamaged());
        QCOMPARE(set.count(QStringLiteral("t_inout")), 120);
    }

    // A damaged backup is refused with its reason; no success is reported and the data stays.
    void restoreOfADamagedFileSaysWhy()
    {
        DocumentSet set;
        set.session().CurrentOperator = QStringLiteral("超级用户");
        enterBills(set, 2);
        const QString file = BackupDatabase(set.session(), set.appDir() + QStringLiteral("b"));
        // Overwrites the middle third with 'Z' but keeps the length. For a 3000-byte file, bytes
        // 1000 to 1999 change.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        for (qsizetype i = bytes.size() / 3; i < bytes.size() / 3 * 2; ++i)
            bytes[i] = 'Z';
        f.seek(0);
        f.write(bytes);
        f.close();
        FileDialogs dialogs;
        dialogs.answer = file;
        MessageBoxAnswerer answers;
        TMainFrm w;
        w.action(QStringLiteral("ATRestore"))->trigger();
        // A single Stop message: the damaged backup is refused before any question is asked.
        QCOMPARE(answers.calls().size(), 1);
        QCOMPARE(answers.calls().first().kind, MessageKind::Stop);
        QVERIFY2(answers.lastText().contains(QStringLiteral("已损坏")), qPrintable(answers.lastText()));
        QCOMPARE(set.count(QStringLiteral("t_inout")), 2);
    }

    // 清除数据(保留基础信息) and 初始化系统: the questions as the program has always asked them; success
    // is reported only after success, and a failure says what failed.
    void clearAndInitialise_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("copyBlocked");
        QTest::newRow("清除数据") << QStringLiteral("AtClear") << false;
        QTest::newRow("清除数据, no room for the safety copy") << QStringLiteral("AtClear") << true;
        QTest::newRow("初始化系统") << QStringLiteral("ATEmptyDB") << false;
        QTest::newRow("初始化系统, no room for the safety copy") << QStringLiteral("ATEmptyDB") << true;
    }

    void clearAndInitialise()
    {
        QFETCH(QString, action);
        QFETCH(bool, copyBlocked);
        DocumentSet set;
        set.session().CurrentOperator = QStringLiteral("超级用户");
        enterBills(set, 2);
        // Each command's safety copy is blocked in its own folder: "backup" for clearing, "temp"
        // for initialising.
        const bool clear = action == QLatin1String("AtClear");
        if (copyBlocked)
            block(set.session().dataDir() + (clear ? QStringLiteral("backup") : QStringLiteral("temp")));
        MessageBoxAnswerer answers;
        TMainFrm w;
        w.action(action)->trigger();
        // Initialising names the native data folder inside its warning; clearing asks its fixed
        // question.
        const QString question = clear ? QStringLiteral("真的清除数据(保留基础信息)吗？\r\n清除后将不能恢复,请谨重!!!")
                                       : QStringLiteral("警告！此操作将删除所有已输入数据，强烈建议您首先备份系统数据所在目录:")
                                             + QDir::toNativeSeparators(set.appDir() + QStringLiteral("data/"))
                                             + QStringLiteral("下的文件再执行初始化操作！\r\n");
        QVERIFY(!answers.calls().isEmpty());
        QCOMPARE(answers.calls().first().text, question);
        QCOMPARE(answers.calls().first().kind, MessageKind::YesNo);
        // Drops the question, leaving only what came after it.
        QStringList after = answers.texts().mid(1);
        if (copyBlocked) {
            // A blocked safety copy gives exactly one Stop message saying nothing has changed. The
            // bills remain and the program goes on.
            QCOMPARE(after.size(), 1);
            QVERIFY2(after.first().contains(QStringLiteral("没有改变")), qPrintable(after.first()));
            QCOMPARE(answers.calls().last().kind, MessageKind::Stop);
            QCOMPARE(set.count(QStringLiteral("t_inout")), 2);
            QVERIFY(!w.programEnded());
            return;
        }
        // Clearing compacts, then reports success, keeping t_basedata. Initialising empties
        // t_basedata and t_pwd and ends the program.
        if (clear) {
            QCOMPARE(after, (QStringList{QStringLiteral("数据库压缩成功!"), QStringLiteral("清除数据成功!")}));
            QCOMPARE(set.count(QStringLiteral("t_inout")), 0);
            QVERIFY(set.count(QStringLiteral("t_basedata")) > 0);
            QVERIFY(!w.programEnded());
        } else {
            QCOMPARE(after, QStringList{QStringLiteral("初始化系统成功！请重新运行系统！")});
            QCOMPARE(set.count(QStringLiteral("t_basedata")), 0);
            QCOMPARE(set.count(QStringLiteral("t_pwd")), 0);
            QVERIFY(w.programEnded());
        }
    }

    // 清除数据 deletes every document: it asks the 删除 right of every document kind, as the document
    // browsers ask it before deleting one, and refuses before the question without it.
    void clearingAsksTheDeleteRights()
    {
        DocumentSet set;
        set.session().CurrentOperator = QStringLiteral("超级用户");
        enterBills(set, 2);
        // Gives 张三 default rights, then rewrites only his billtype 2004 row. The refusal below
        // names 支出凭证, and it comes before any question.
        CreateDefaultRights(set.db(), QStringLiteral("张三"));
        set.db().exec(QStringLiteral("update t_right set priority='1101111' where empid='张三' and billtype=2004"));
        set.session().CurrentOperator = QStringLiteral("张三");
        MessageBoxAnswerer answers;
        TMainFrm w;
        w.action(QStringLiteral("AtClear"))->trigger();
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("您不具有删除【支出凭证】的权限，不能清除数据！")});
        QCOMPARE(set.count(QStringLiteral("t_inout")), 2);
        // With the right the command goes on to its question (answered 否 here).
        set.db().exec(QStringLiteral("update t_right set priority='1111111' where empid='张三' and billtype=2004"));
        answers.clear();
        answers.queueButton(2);
        w.action(QStringLiteral("AtClear"))->trigger();
        QVERIFY(!answers.calls().isEmpty());
        QVERIFY2(answers.calls().first().text.startsWith(QStringLiteral("真的清除数据")), qPrintable(answers.calls().first().text));
        QCOMPARE(set.count(QStringLiteral("t_inout")), 2);
    }

    // Closing makes the day's automatic copy once; a failure is shown and the window closes all the same.
    void automaticBackupOnClosing()
    {
        // The first close asks "真的退出吗？" and leaves one automatic copy named after the account set
        // code with "_自动_20260315".
        DocumentSet set;
        set.session().CurrentOperator = QStringLiteral("超级用户");
        enterBills(set, 1);
        MessageBoxAnswerer answers;
        {
            TMainFrm w;
            w.show();
            QVERIFY(w.close());
        }
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("真的退出吗？")});
        const QStringList first = automaticBackups(set.session());
        QCOMPARE(first.size(), 1);
        QVERIFY(QFileInfo(first.first()).fileName().startsWith(set.session().CurrentAccountSet.code + QStringLiteral("_自动_20260315")));
        {
            // A second close on the same day leaves the list of copies unchanged: one copy per
            // day.
            TMainFrm w;
            w.show();
            QVERIFY(w.close());
        }
        QCOMPARE(automaticBackups(set.session()), first);

        // Another day, with the copy's folder taken by a file: the warning, and the window closes.
        setToday(QDate(2026, 3, 16));
        QDir(set.session().dataDir() + QStringLiteral("backup")).removeRecursively();
        block(set.session().dataDir() + QStringLiteral("backup"));
        answers.clear();
        TMainFrm w;
        w.show();
        QVERIFY(w.close());
        // Two messages: the quit question, then the failure warning. close still returns true.
        QCOMPARE(answers.calls().size(), 2);
        QVERIFY2(answers.lastText().startsWith(QStringLiteral("自动备份失败：")), qPrintable(answers.lastText()));
    }

    // 系统参数设置 shows the automatic backup ticked by default and switches it off with 确定.
    void automaticBackupIsASystemParameter()
    {
        DocumentSet set;
        set.session().CurrentOperator = QStringLiteral("超级用户");
        {
            // The form lives in its own scope, so it is gone before the configuration file is
            // read.
            TSysParamFrm form;
            QVERIFY(form.chkAutoBackup->isChecked());
            QVERIFY(!form.chk->isChecked());
            form.chkAutoBackup->setChecked(false);
            form.btnOk->click();
        }
        QFile config(set.session().configPath());
        QVERIFY(config.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(config.readAll());
        // Both keys are written as 0: the unticked automatic backup and the untouched 启用找零 box.
        QVERIFY2(text.contains(QStringLiteral("自动备份=0")) && text.contains(QStringLiteral("启用找零=0")), qPrintable(text));
        // With the parameter off, runAutomaticBackup reports that no copy was made.
        QVERIFY(!runAutomaticBackup(set.session()).made);
        TSysParamFrm again;
        QVERIFY(!again.chkAutoBackup->isChecked());
    }
};

// Registers the test class with the project's test runner.
VELMORA_TEST(TestMaintenanceCommands)
#include "tst_maintenance_commands.moc"
