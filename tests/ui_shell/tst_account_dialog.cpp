/*
 * Tests the account-set chooser TAccountFrm and the new-set form TNewAccountFrm against a
 * temporary installation folder that holds two SQLite account sets. Each test first builds an
 * Installation, so the session's AppDir points at that folder before any dialog is made. Where
 * boxes are expected, it then creates a MessageBoxAnswerer, which records message calls and
 * answers them from its queue instead of showing them. Results are read back through rows(), the
 * session's current account set and connection, and the config file reloaded by config().
 */
#include "test_support.h"
#include "ui_helpers.h"

#include "app/account_dialog.h"
#include "app/account_sets.h"
#include "app/config.h"
#include "app/message_box_dialog.h"
#include "app/session.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace velmora;
using namespace velmora::test;

namespace {

// An installation folder of its own with the account sets 001 and 002, in a fresh session.
struct Installation
{
    // Declared before scope, so the folder is destroyed after the session scope.
    QTemporaryDir dir;
    SessionScope scope;

    QString root;

    explicit Installation(bool withAccountSets = true)
    {
        root = dir.path() + QLatin1Char('/');
        // Pointing AppDir at the folder is what makes the dialogs and config() use this
        // installation's files.
        scope.get().AppDir = root;
        if (withAccountSets) {
            createSqliteAccountSet(appDir(), QStringLiteral("001"), QStringLiteral("默认账套"));
            createSqliteAccountSet(appDir(), QStringLiteral("002"), QStringLiteral("二号账套"));
        }
    }
    // The destructor body runs before the members are destroyed, so the connection opened by
    // entering a set is closed before the temporary folder is removed.
    ~Installation() { scope.get().AdoConn.close(); }
    QString appDir() const { return root; }
    Session &session() { return scope.get(); }
    // Each call builds a new ConfigIni that reads the file as it is on disk now, so tests see what
    // the dialog wrote.
    ConfigIni config() const { return ConfigIni(ConfigIni::pathIn(appDir())); }
};

// Each grid row as code|name from columns 1 and 2; a row without items yields "|".
QStringList rows(TAccountFrm &w)
{
    QStringList r;
    for (int row = 0; row < w.Grid->rowCount(); ++row) {
        auto text = [&](int c) { return w.Grid->item(row, c) ? w.Grid->item(row, c)->text() : QString(); };
        r.append(text(1) + QLatin1Char('|') + text(2));
    }
    return r;
}

// Makes the last row whose code matches current; with no match, the current row is left as it was.
void selectCode(TAccountFrm &w, const QString &code)
{
    for (int row = 0; row < w.Grid->rowCount(); ++row)
        if (w.Grid->item(row, 1) && w.Grid->item(row, 1)->text() == code)
            w.Grid->setCurrentCell(row, 1);
}

} // namespace

class TestAccountDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsTheAccountSetsOfConfigIni()
    {
        Installation inst;
        TAccountFrm w;
        QCOMPARE(w.windowTitle(), QStringLiteral("请选择账套"));
        QCOMPARE(rows(w), (QStringList{QStringLiteral("001|默认账套"), QStringLiteral("002|二号账套")}));
        // The dialog opens with row 1, the 002 set, current.
        QCOMPARE(w.Grid->currentRow(), 1);
        QCOMPARE(w.Panel1->text(), QStringLiteral("双击鼠标进入账套，单击右键改账套名称!"));
        QCOMPARE(w.Grid->toolTip(), QStringLiteral("双击鼠标进入账套，单击右键改账套名称"));
        QCOMPARE(w.TBOk->text(), QStringLiteral("确定(&K)"));
        QCOMPARE(w.TBOk->toolTip(), QStringLiteral("进入账套"));
        QCOMPARE(w.TBQuit->toolTip(), QStringLiteral("退出系统"));
        QCOMPARE(w.TBNew->toolTip(), QStringLiteral("建立新的账套"));
        QCOMPARE(w.TBSelect->toolTip(), QStringLiteral("选择其他账套"));
        QCOMPARE(w.TBDelete->toolTip(), QStringLiteral("删除账套"));
        QCOMPARE(w.PopupMenu->actions().constFirst()->text(), QStringLiteral("改账套名称"));
    }

    void enterShowsProgressAndFillsTheSession_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("确定") << false;
        QTest::newRow("double click") << true;
    }

    void enterShowsProgressAndFillsTheSession()
    {
        QFETCH(bool, doubleClick);
        Installation inst;
        MessageBoxAnswerer answers;
        TAccountFrm w;
        w.show();
        selectCode(w, QStringLiteral("001"));
        if (doubleClick) {
            // Row 0 holds 001, the set just made current.
            const QPoint at = w.Grid->visualItemRect(w.Grid->item(0, 1)).center();
            // A double click is a press and release followed by the double-click press.
            QTest::mouseClick(w.Grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(w.Grid->viewport(), Qt::LeftButton, {}, at);
        } else
            w.TBOk->click();
        // A successful entry shows no message box at all.
        QCOMPARE(answers.texts(), QStringList{});
        QCOMPARE(w.result(), int(TAccountFrm::Entered));
        QCOMPARE(inst.session().CurrentAccountSet.code, QStringLiteral("001"));
        QVERIFY(inst.session().AdoConn.isOpen());
        // The panel history starts with the hint text, followed by each progress step in order.
        QCOMPARE(w.panelHistory().mid(1), accountSetProgressTexts());
        QCOMPARE(w.panelHistory().constFirst(), QStringLiteral("双击鼠标进入账套，单击右键改账套名称!"));
        QCOMPARE(w.panelHistory().constLast(), QStringLiteral("正在初始化调整原因信息..."));
    }

    // A missing file may be on a disk not attached yet: the entry goes only after 是 (否 being the
    // default), and with 否 the set can be entered once its file is back.
    void missingFileIsRemovedOnlyWhenConfirmed_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("是 removes the entry") << 1;
        QTest::newRow("否 keeps the entry") << 2;
    }

    void missingFileIsRemovedOnlyWhenConfirmed()
    {
        QFETCH(int, button);
        Installation inst;
        // Moving the database aside makes the listed set's file missing without touching the
        // config.
        const QString file = inst.appDir() + QStringLiteral("data/002.db");
        const QString aside = inst.appDir() + QStringLiteral("002.db.aside");
        QVERIFY(QFile::rename(file, aside));
        MessageBoxAnswerer answers;
        answers.queueButton(button);
        TAccountFrm w;
        w.show();
        selectCode(w, QStringLiteral("002"));
        w.TBOk->click();
        QCOMPARE(answers.calls().size(), 1);
        const MessageCall question = answers.calls().constFirst();
        QCOMPARE(question.kind, MessageKind::YesNo);
        // The question has 否, button 2, as its default.
        QCOMPARE(question.defaultButton, 2);
        QVERIFY2(question.text.startsWith(QStringLiteral("此套帐不存在，请重新选择！")), qPrintable(question.text));
        QVERIFY2(question.text.contains(QDir::toNativeSeparators(file)), qPrintable(question.text));
        // Under either answer the dialog stays open with no result.
        QVERIFY(w.isVisible());
        QCOMPARE(w.result(), 0);
        if (button == 1) {
            QCOMPARE(rows(w), QStringList{QStringLiteral("001|默认账套")});
            QVERIFY(!inst.config().hasAccountSet(QStringLiteral("002")));
            QCOMPARE(inst.config().accountSetDir(QStringLiteral("002")), QString());
            return;
        }
        QCOMPARE(rows(w), (QStringList{QStringLiteral("001|默认账套"), QStringLiteral("002|二号账套")}));
        QCOMPARE(inst.config().accountSetName(QStringLiteral("002")), QStringLiteral("二号账套"));
        QVERIFY(!inst.config().accountSetDir(QStringLiteral("002")).isEmpty());
        // After 否 the kept entry works again once the file is back, and entering asks nothing
        // more, so the answerer still has only one call.
        QVERIFY(QFile::rename(aside, file));
        selectCode(w, QStringLiteral("002"));
        w.TBOk->click();
        QCOMPARE(answers.calls().size(), 1);
        QCOMPARE(w.result(), int(TAccountFrm::Entered));
        QCOMPARE(inst.session().CurrentAccountSet.code, QStringLiteral("002"));
    }

    void emptyListRefusesToEnter()
    {
        Installation inst(false);
        MessageBoxAnswerer answers;
        TAccountFrm w;
        w.show();
        // With no sets, the grid still shows one empty row.
        QCOMPARE(rows(w), QStringList{QStringLiteral("|")});
        w.TBOk->click();
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("不能选择空账套，请新建或选择其他非空账套！")});
        QVERIFY(w.isVisible());
    }

    void renameWritesTheNameAndCancelKeepsIt_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("name");
        QTest::newRow("renamed") << QStringLiteral("总店账套") << QStringLiteral("总店账套");
        QTest::newRow("cancel keeps the name") << QString() << QStringLiteral("二号账套");
    }

    void renameWritesTheNameAndCancelKeepsIt()
    {
        QFETCH(QString, answer);
        QFETCH(QString, name);
        Installation inst;
        MessageBoxAnswerer answers;
        answers.queueText(answer);
        TAccountFrm w;
        selectCode(w, QStringLiteral("002"));
        // The popup's first action renames the selected set 002. An empty answer, as a cancelled
        // text box gives, leaves the old name in both the grid and the config.
        w.PopupMenu->actions().constFirst()->trigger();
        QCOMPARE(answers.calls().size(), 1);
        QCOMPARE(answers.calls().constFirst().service, MessageCall::AskTextBox);
        QCOMPARE(answers.lastText(), QStringLiteral("请输入账套名称:"));
        QCOMPARE(rows(w), (QStringList{QStringLiteral("001|默认账套"), QStringLiteral("002|") + name}));
        QCOMPARE(inst.config().accountSetName(QStringLiteral("002")), name);
    }

    void newAccountSet()
    {
        Installation inst;
        MessageBoxAnswerer answers;
        TNewAccountFrm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("新建账套"));
        form.show();
        form.TBSave->click();
        QCOMPARE(answers.lastText(), QStringLiteral("请输入账套名称！"));
        // edtName takes the code. Since 002 already exists, the save is refused and the form stays
        // open.
        form.edtName->setText(QStringLiteral("002"));
        form.TBSave->click();
        QCOMPARE(answers.lastText(), QStringLiteral("已存在同名的账套！"));
        QVERIFY(form.isVisible());
        form.edtName->setText(QStringLiteral("003"));
        // The remark becomes the listed name, as the row 003|分店账套 later shows.
        typeText(form.edtRemark, QStringLiteral("分店账套"));
        form.TBSave->click();
        QCOMPARE(answers.lastText(), QStringLiteral("创建账套成功！"));
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(QFile::exists(inst.appDir() + QStringLiteral("data/003.db")));
        TAccountFrm w;
        QCOMPARE(rows(w).constLast(), QStringLiteral("003|分店账套"));
        selectCode(w, QStringLiteral("003"));
        w.TBOk->click();
        QCOMPARE(w.result(), int(TAccountFrm::Entered));
        QCOMPARE(inst.session().CurrentAccountSet.code, QStringLiteral("003"));
    }

    void deleteAsksAndKeepsTheFile_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("是") << 1 << QStringList{QStringLiteral("001|默认账套")};
        QTest::newRow("否") << 2 << QStringList{QStringLiteral("001|默认账套"), QStringLiteral("002|二号账套")};
    }

    void deleteAsksAndKeepsTheFile()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, left);
        Installation inst;
        MessageBoxAnswerer answers;
        answers.queueButton(answer);
        TAccountFrm w;
        selectCode(w, QStringLiteral("002"));
        w.TBDelete->click();
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("真的删除套账【002】吗？")});
        QCOMPARE(rows(w), left);
        QCOMPARE(inst.config().hasAccountSet(QStringLiteral("002")), answer != 1);
        // Deleting removes only the config entry; the database file stays under either answer.
        QVERIFY(QFile::exists(inst.appDir() + QStringLiteral("data/002.db")));
    }

    void selectListsAnotherFile()
    {
        Installation inst;
        QTemporaryDir elsewhere;
        const QString file = elsewhere.path() + QStringLiteral("/分店.db");
        QVERIFY(QFile::copy(inst.appDir() + QStringLiteral("data/002.db"), file));
        MessageBoxAnswerer answers;
        answers.queueText(QStringLiteral("分店"));
        TAccountFrm w;
        // The queued text answers the single prompt; the new row shows 分店 as both code and name.
        w.selectAccountSetFile(file);
        QCOMPARE(rows(w).constLast(), QStringLiteral("分店|分店"));
        QVERIFY(inst.config().hasAccountSet(QStringLiteral("分店")));
        // The same file again changes nothing.
        w.selectAccountSetFile(file);
        // Still the two sets plus one row, and no second prompt was asked.
        QCOMPARE(w.Grid->rowCount(), 3);
        QCOMPARE(answers.calls().size(), 1);
    }

    void quitEndsTheProgramAndAltF4DoesNot()
    {
        Installation inst;
        TAccountFrm w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // While shown, the dialog refuses close() and Escape; only TBQuit hides it, with the
        // EndProgram result.
        QCOMPARE(w.close(), false);
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        w.TBQuit->click();
        QCOMPARE(w.result(), int(TAccountFrm::EndProgram));
        QVERIFY(!w.isVisible());
    }
};

VELMORA_TEST(TestAccountDialog)
#include "tst_account_dialog.moc"
