/*
 * Drives the operator list, operator editor, password and rights windows against a fresh test
 * account set per slot, and checks both what the widgets show and what lands in t_pwd and t_right.
 * Each slot builds a TestAccountSet, usually adds the super user with EnsureSuperUser and
 * operators with AddOperator, then creates a MessageBoxAnswerer before opening windows so every
 * box is recorded and answered from its queued buttons. The helpers above the class read grid
 * columns, the operator tree and the stored password, so tests compare plain lists and strings.
 */
#include "test_support.h"
#include "ui_helpers.h"

#include "app/message_box_dialog.h"
#include "security/operators.h"
#include "security/operators_form.h"
#include "security/password_dialog.h"
#include "security/password_hash.h"
#include "security/rights.h"
#include "security/rights_form.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace velmora;
using namespace velmora::test;

namespace {

// Reads column c of every grid row top to bottom; a row with no item yields an empty string, so
// the list length still equals the row count.
QStringList column(QTableWidget *grid, int c)
{
    QStringList r;
    for (int row = 0; row < grid->rowCount(); ++row)
        r.append(grid->item(row, c) ? grid->item(row, c)->text() : QString());
    return r;
}

// Operators sit as children of the first top-level item; a tree without one gives an empty list
// rather than a crash.
QStringList operatorsInTree(TF_Right &w)
{
    QStringList r;
    QTreeWidgetItem *root = w.UserTree->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        r.append(root->child(i)->text(0));
    return r;
}

// Making the matching child current is what triggers the rights window's operator-change handling,
// including its save question.
void selectOperator(TF_Right &w, const QString &name)
{
    QTreeWidgetItem *root = w.UserTree->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == name)
            w.UserTree->setCurrentItem(root->child(i));
}

// Returns the userpass value as stored, or an empty string when no operator has that name; tests
// pass it to VerifyPassword rather than comparing it to the typed text.
QString storedPassword(TestAccountSet &set, const QString &name)
{
    Query q(set.db(), QStringLiteral("select userpass from t_pwd where username=:n"));
    q.bind(QStringLiteral(":n"), name).exec();
    return q.next() ? q.text(QStringLiteral("userpass")) : QString();
}

} // namespace

class TestSecurityWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Typing 5 must be stored as 005 and the padded name as 王五 without spaces, as the reloaded
    // grid shows; the new operator also gets one t_right row per DefaultRightRows entry.
    void newOperatorNumberFiveBecomes005()
    {
        TestAccountSet set;
        EnsureSuperUser();
        MessageBoxAnswerer answers;
        answers.queueButton(2); // 还要继续增加吗? 否
        TOperinfoFrm list;
        // The list is passed as parent; reload() is still called below before its grid is read.
        TNewOperFrm edit(TNewOperFrm::New, OperatorRow(), &list);
        QCOMPARE(edit.windowTitle(), QStringLiteral("新增操作员窗口"));
        edit.show();
        edit.Edit1->setText(QStringLiteral("5"));
        // The name goes in as an input method commit, so the field's handling of committed text is
        // exercised, and the surrounding spaces must be gone from the stored name.
        typeText(edit.Edit2, QStringLiteral("  王五  "));
        edit.Edit3->setText(QStringLiteral("pw"));
        edit.btnOk->click();
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("还要继续增加吗?")});
        QCOMPARE(answers.calls().constFirst().kind, MessageKind::YesNo);
        QCOMPARE(edit.result(), int(QDialog::Accepted));
        list.reload();
        QCOMPARE(column(list.DBGrid1, 0), (QStringList{QStringLiteral("000"), QStringLiteral("005")}));
        QCOMPARE(column(list.DBGrid1, 1), (QStringList{QStringLiteral("超级用户"), QStringLiteral("王五")}));
        QCOMPARE(set.count(QStringLiteral("t_right"), QStringLiteral("empid='王五'")), int(DefaultRightRows().size()));
    }

    // Answering the continue question with button 1 keeps the editor open with all three fields
    // cleared, while added() counts the one operator already saved.
    void continueAddingEmptiesTheFields()
    {
        TestAccountSet set;
        EnsureSuperUser();
        MessageBoxAnswerer answers;
        answers.queueButton(1); // 是
        TNewOperFrm edit(TNewOperFrm::New);
        edit.show();
        edit.Edit1->setText(QStringLiteral("7"));
        typeText(edit.Edit2, QStringLiteral("赵六"));
        edit.Edit3->setText(QStringLiteral("pw"));
        edit.btnOk->click();
        QVERIFY(edit.isVisible());
        QCOMPARE(edit.Edit1->text() + edit.Edit2->text() + edit.Edit3->text(), QString());
        QCOMPARE(edit.added(), 1);
    }

    // Of the keys a, 1, -, b, 2, 3, 4, 5 only digits are accepted and the field stops after three,
    // so the text is 123.
    void numberFieldTakesOnlyThreeDigits()
    {
        TestAccountSet set;
        TNewOperFrm edit(TNewOperFrm::New);
        edit.show();
        QTest::keyClicks(edit.Edit1, QStringLiteral("a1-b2345"));
        QCOMPARE(edit.Edit1->text(), QStringLiteral("123"));
    }

    // Row 0 is the super user; both refusals leave the grid at two rows and produce exactly the
    // two messages, in click order.
    void superUserIsNeitherChangedNorDeleted()
    {
        TestAccountSet set;
        EnsureSuperUser();
        AddOperator(QStringLiteral("1"), QStringLiteral("张三"), QStringLiteral("abc"));
        MessageBoxAnswerer answers;
        TOperinfoFrm list;
        QCOMPARE(list.windowTitle(), QStringLiteral("操作员信息"));
        list.DBGrid1->setCurrentCell(0, 0);
        list.TBModify->click();
        list.TBDelete->click();
        QCOMPARE(answers.texts(), (QStringList{QStringLiteral("不能修改超级用户信息！"), QStringLiteral("不能删除超级用户！")}));
        QCOMPARE(list.DBGrid1->rowCount(), 2);
    }

    // The whole t_right table is counted: 是 (button 1) deletes the operator and leaves no rights
    // rows, while 否 (button 2) keeps both operators and the added operator's default rows.
    void deleteAsksFirstAndTakesTheRightsAlong_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("operatorsLeft");
        QTest::addColumn<int>("rightsLeft");
        QTest::newRow("是") << 1 << 1 << 0;
        QTest::newRow("否") << 2 << 2 << int(DefaultRightRows().size());
    }

    void deleteAsksFirstAndTakesTheRightsAlong()
    {
        QFETCH(int, answer);
        QFETCH(int, operatorsLeft);
        QFETCH(int, rightsLeft);
        TestAccountSet set;
        EnsureSuperUser();
        AddOperator(QStringLiteral("1"), QStringLiteral("张三"), QStringLiteral("abc"));
        MessageBoxAnswerer answers;
        answers.queueButton(answer);
        TOperinfoFrm list;
        // Row 1 is the operator added above, since the super user sorts first.
        list.DBGrid1->setCurrentCell(1, 0);
        list.TBDelete->click();
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("确实要删除操作员")});
        QCOMPARE(list.DBGrid1->rowCount(), operatorsLeft);
        QCOMPARE(set.count(QStringLiteral("t_right")), rightsLeft);
    }

    // Step 1 checks the old password in Edit2; step 2 swaps it for the Edit3/Edit4 pair and
    // relabels the button. A mismatch clears both new fields and stays open, while a match saves a
    // value VerifyPassword accepts and hides the window.
    void passwordChangeInTwoSteps()
    {
        TestAccountSet set;
        EnsureSuperUser();
        AddOperator(QStringLiteral("1"), QStringLiteral("张三"), QStringLiteral("abc"));
        MessageBoxAnswerer answers;
        TChangePassFrm w(QStringLiteral("张三"));
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("修改密码"));
        QCOMPARE(w.Edit1->text(), QStringLiteral("张三"));
        QVERIFY(w.Edit1->isReadOnly());
        QVERIFY(!w.Edit3->isVisible());
        // The trailing space makes the old password wrong, so the comparison is exact and the
        // window stays on step 1.
        w.Edit2->setText(QStringLiteral("abc "));
        w.BTNext->click();
        QCOMPARE(w.step(), 1);
        QCOMPARE(answers.lastText(), QStringLiteral("操作员密码错误,请重新输入!"));
        w.Edit2->setText(QStringLiteral("abc"));
        w.BTNext->click();
        QCOMPARE(w.step(), 2);
        QVERIFY(!w.Edit2->isVisible());
        QVERIFY(w.Edit3->isVisible());
        QCOMPARE(w.BTNext->text(), QStringLiteral("完成"));
        // The boxes take at most ten characters.
        QTest::keyClicks(w.Edit3, QStringLiteral("0123456789AB"));
        QCOMPARE(w.Edit3->text(), QStringLiteral("0123456789"));
        w.Edit4->setText(QStringLiteral("0123456788"));
        w.BTNext->click();
        QCOMPARE(answers.lastText(), QStringLiteral("两次输入的密码不同，不能保存！"));
        QCOMPARE(w.Edit3->text() + w.Edit4->text(), QString());
        QVERIFY(w.isVisible());
        w.Edit3->setText(QStringLiteral("new pw"));
        w.Edit4->setText(QStringLiteral("new pw"));
        w.BTNext->click();
        QCOMPARE(answers.lastText(), QStringLiteral("新密码已经保存。谢谢！"));
        QVERIFY(!w.isVisible());
        QVERIFY(VerifyPassword(storedPassword(set, QStringLiteral("张三")), QStringLiteral("new pw")));
    }

    // Enter moves focus along Edit2, BTNext, Edit3, Edit4, BTNext, and Enter on BTNext in step 1
    // advances to step 2, all without any message box.
    void enterWalksThroughThePasswordWindow()
    {
        TestAccountSet set;
        EnsureSuperUser();
        MessageBoxAnswerer answers;
        TChangePassFrm w(QStringLiteral("超级用户"));
        w.show();
        // Focus checks need the window to be active, so the test waits for that first.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.Edit2->setFocus();
        QTest::keyClick(w.Edit2, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.BTNext);
        QTest::keyClick(w.BTNext, Qt::Key_Return); // the empty old password is right
        QCOMPARE(w.step(), 2);
        QCOMPARE(QApplication::focusWidget(), w.Edit3);
        QTest::keyClick(w.Edit3, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.Edit4);
        QTest::keyClick(w.Edit4, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.BTNext);
        QCOMPARE(answers.texts(), QStringList{});
    }

    // Module 2002 sits under its group; selecting it shows the operator, the module and its right
    // names in the three status panels.
    void rightsEditorGrantsCostPriceOnSalesBills()
    {
        TestAccountSet set;
        EnsureSuperUser();
        AddOperator(QStringLiteral("1"), QStringLiteral("张三"), QStringLiteral("abc"));
        MessageBoxAnswerer answers;
        TF_Right w;
        QCOMPARE(w.windowTitle(), QStringLiteral("权限管理"));
        QCOMPARE(operatorsInTree(w), QStringList{QStringLiteral("张三")});
        QCOMPARE(w.UserTree->topLevelItem(0)->text(0), QStringLiteral("用户树"));
        QCOMPARE(w.RightTree->topLevelItem(0)->text(0), QStringLiteral("权限树"));
        QTreeWidgetItem *sales = w.moduleItem(2002);
        QVERIFY(sales);
        QCOMPARE(sales->text(0), QStringLiteral("销售出库单"));
        QCOMPARE(sales->parent()->text(0), QStringLiteral("业务处理"));
        w.RightTree->setCurrentItem(sales);
        QCOMPARE(w.statusPanels[0]->text(), QStringLiteral("用户：张三"));
        QCOMPARE(w.statusPanels[1]->text(), QStringLiteral("模块：销售出库单"));
        QCOMPARE(w.statusPanels[2]->text(), QStringLiteral("权限：新增修改删除查询打印审核反审核"));
        // Before 权授 the menu changes nothing.
        QVERIFY(!w.prepareMenu());
        // Outside edit mode the trigger leaves the node's priority string at its stored seven
        // characters.
        w.kindActions[7]->trigger();
        QCOMPARE(w.model().nodes().at(w.nodeOf(sales)).priority, QStringLiteral("1111111"));

        // Pressing the grant button enters edit mode: add and close disable, save and cancel
        // enable, and only then does prepareMenu report a usable menu.
        w.CmdAdd->click();
        QVERIFY(!w.CmdAdd->isEnabled() && !w.CmdClose->isEnabled() && w.CmdSave->isEnabled() && w.CmdCancel->isEnabled());
        QVERIFY(w.prepareMenu());
        QVERIFY(w.kindActions[7]->isVisible());
        QVERIFY(!w.kindActions[7]->isChecked());
        w.kindActions[7]->trigger();
        QVERIFY(w.kindActions[7]->isChecked());
        // Setting the last missing kind also checks allAction, as every kind of this module is now
        // granted.
        QVERIFY(w.allAction->isChecked());
        QCOMPARE(w.statusPanels[2]->text(), QStringLiteral("权限：新增修改删除查询打印审核反审核查看成本价"));
        // HasRight answers for the session's current operator, so it is switched to the edited
        // operator before checking.
        set.session().CurrentOperator = QStringLiteral("张三");
        QVERIFY(!HasRight(2002, RightCostPrice)); // nothing is written before 保存
        w.CmdSave->click();
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("保存成功！")});
        QVERIFY(HasRight(2002, RightCostPrice));
        // Only the edited module gains the right; 9202 stays without it.
        QVERIFY(!HasRight(9202, RightCostPrice));
        QVERIFY(w.CmdAdd->isEnabled() && !w.CmdSave->isEnabled());
    }

    // Module 3002 offers only the all-or-nothing action: triggering it writes eight 1s, triggering
    // again writes eight 0s, and Cancel brings back the seven-character value held before editing.
    void reportModulesAreGrantedAsAWhole()
    {
        TestAccountSet set;
        EnsureSuperUser();
        AddOperator(QStringLiteral("1"), QStringLiteral("张三"), QStringLiteral("abc"));
        MessageBoxAnswerer answers;
        TF_Right w;
        w.CmdAdd->click();
        w.RightTree->setCurrentItem(w.moduleItem(3002));
        QVERIFY(w.prepareMenu());
        QVERIFY(!w.kindActions[0]->isVisible());
        QVERIFY(w.allAction->isVisible());
        w.allAction->trigger();
        QCOMPARE(w.model().nodes().at(w.nodeOf(w.moduleItem(3002))).priority, QStringLiteral("11111111"));
        QCOMPARE(w.statusPanels[2]->text(), QStringLiteral("权限：具有操作此模块的权限"));
        w.allAction->trigger();
        QCOMPARE(w.model().nodes().at(w.nodeOf(w.moduleItem(3002))).priority, QStringLiteral("00000000"));
        w.CmdCancel->click();
        QCOMPARE(w.model().nodes().at(w.nodeOf(w.moduleItem(3002))).priority, QStringLiteral("1111111"));
    }

    void selectingAnotherOperatorAsksAboutChanges_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("granted");
        QTest::newRow("是 saves") << 1 << true;
        QTest::newRow("否 drops") << 2 << false;
    }

    // With an unsaved change, picking another operator asks whether to save. Either answer
    // switches to that operator and colours its tree item magenta, and only button 1 writes the
    // grant for the first operator.
    void selectingAnotherOperatorAsksAboutChanges()
    {
        QFETCH(int, answer);
        QFETCH(bool, granted);
        TestAccountSet set;
        EnsureSuperUser();
        AddOperator(QStringLiteral("1"), QStringLiteral("张三"), QStringLiteral("abc"));
        AddOperator(QStringLiteral("2"), QStringLiteral("李四"), QStringLiteral("abc"));
        MessageBoxAnswerer answers;
        answers.queueButton(answer);
        TF_Right w;
        // The first operator in the tree is current when the window opens.
        QCOMPARE(w.model().currentOperator(), QStringLiteral("张三"));
        w.CmdAdd->click();
        w.RightTree->setCurrentItem(w.moduleItem(9202));
        QVERIFY(w.prepareMenu());
        w.kindActions[7]->trigger();
        selectOperator(w, QStringLiteral("李四"));
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("是否保存所做的修改？")});
        QCOMPARE(w.model().currentOperator(), QStringLiteral("李四"));
        QCOMPARE(w.UserTree->topLevelItem(0)->child(1)->foreground(0).color(), QColor(Qt::magenta));
        set.session().CurrentOperator = QStringLiteral("张三");
        QCOMPARE(HasRight(9202, RightCostPrice), granted);
    }

    // Without operators, the grant button only shows a refusal and stays enabled, unlike the
    // edit-mode state the earlier tests reach.
    void noOperatorNoGrant()
    {
        TestAccountSet set;
        EnsureSuperUser();
        MessageBoxAnswerer answers;
        TF_Right w;
        QCOMPARE(operatorsInTree(w), QStringList{});
        w.CmdAdd->click();
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("没有用户，不能授权！")});
        QVERIFY(w.CmdAdd->isEnabled());
    }
};

VELMORA_TEST(TestSecurityWindows)
#include "tst_security_windows.moc"
