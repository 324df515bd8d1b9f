/*
 * Tests the rights editor model and the two helpers it rests on. RightLevel turns a rights id into
 * a tree level, and SetRightKind sets or clears one position of a priority text. Each model test
 * builds a fresh account set with two operators and opens a RightsEditorModel. It then drives the
 * model in the order the model needs: open(), then beginEdit() before any toggle, then save() or
 * cancel(). The model keeps node state in memory while storedPriority and set.count read t_right
 * directly, so a test can tell changes shown on screen from changes written. HasRight is checked
 * after the session's operator is set, and it reads what save() wrote.
 */
#include "security_fixture.h"

#include "security/operators.h"
#include "security/rights.h"
#include "security/rights_editor.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Returns the index of the first node whose modal matches, or -1 when none does; the scan is
// linear, so when two nodes share a modal only the first is found.
int nodeOf(const RightsEditorModel &model, const QString &modal)
{
    for (int i = 0; i < model.nodes().size(); ++i) {
        if (model.nodes().at(i).modal == modal)
            return i;
    }
    return -1;
}

// 张三 and 李四 besides the super user; neither has rights rows yet.
void twoOperators(TestAccountSet &set)
{
    // The super user is created first; on its own it gives the model no operator to list, as
    // onlyTheSuperUserMeansNoOneToGrant checks.
    EnsureSuperUser();
    insertOperatorRow(set, QStringLiteral("001"), QStringLiteral("张三"), QStringLiteral("pw"));
    insertOperatorRow(set, QStringLiteral("002"), QStringLiteral("李四"), QStringLiteral("pw"));
}

} // namespace

class TestRightsEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The level comes from the trimmed id length divided by three: "002001" has six characters and
    // so level 2, and " 003 " trims to three characters and level 1. Eighteen characters give 6,
    // but twenty-one, four or none give 0.
    void rightLevel_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("level");
        QTest::newRow("group") << "002" << 1;
        QTest::newRow("module") << "002001" << 2;
        QTest::newRow("spaces trimmed") << " 003 " << 1;
        QTest::newRow("eighteen") << QString(18, QLatin1Char('1')) << 6;
        QTest::newRow("twenty-one") << QString(21, QLatin1Char('1')) << 0;
        QTest::newRow("four") << "0021" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void rightLevel()
    {
        QFETCH(QString, id);
        QFETCH(int, level);
        QCOMPARE(RightLevel(id), level);
    }

    // Kind N is the Nth character of the priority text, counted from 1. A shorter text is padded
    // with '0' up to N first, so "111" granted kind 8 becomes "111" + "0000" + "1" = "11100001",
    // and removing kind 4 from "11" still pads it to "1100".
    void setRightKind_data()
    {
        QTest::addColumn<QString>("priority");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("grant");
        QTest::addColumn<QString>("result");
        QTest::newRow("grant 8 to the default") << "1111111" << 8 << true << "11111111";
        QTest::newRow("remove 1") << "11111111" << 1 << false << "01111111";
        QTest::newRow("short text lands at position 8") << "111" << 8 << true << "11100001";
        QTest::newRow("empty text") << "" << 2 << true << "01";
        QTest::newRow("remove from short text") << "11" << 4 << false << "1100";
    }

    void setRightKind()
    {
        QFETCH(QString, priority);
        QFETCH(int, kind);
        QFETCH(bool, grant);
        QFETCH(QString, result);
        QCOMPARE(SetRightKind(priority, kind, grant), result);
    }

    void showsDefaultRowsAsATree()
    {
        TestAccountSet set;
        twoOperators(set);
        RightsEditorModel model;
        // Opening writes the default rows only for the operator shown first and none for the
        // other, as the two counts show; the super user is not among the operators.
        model.open();
        QCOMPARE(model.operators(), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
        QCOMPARE(model.currentOperator(), QStringLiteral("张三"));
        QCOMPARE(rightsRows(set, QStringLiteral("张三")), int(DefaultRightRows().size()));
        QCOMPARE(rightsRows(set, QStringLiteral("李四")), 0);
        QCOMPARE(model.nodes().size(), DefaultRightRows().size());

        // Each picked node becomes modal:level<parent modal, with 权限树 standing for a parent of -1
        // (the root), so the expected list pins both levels and parents.
        QStringList shape;
        for (const RightNode &n : model.nodes()) {
            if (n.modal == QStringLiteral("业务处理") || n.modal == QStringLiteral("调拨单") || n.modal == QStringLiteral("收款收据")
                || n.modal == QStringLiteral("经营报告") || n.modal == QStringLiteral("存货明细表")
                || n.modal == QStringLiteral("调拨明细表") || n.modal == QStringLiteral("债务明细表"))
                shape << QStringLiteral("%1:%2<%3")
                             .arg(n.modal)
                             .arg(n.level)
                             .arg(n.parent < 0 ? QStringLiteral("权限树") : model.nodes().at(n.parent).modal);
        }
        QCOMPARE(shape, (QStringList{"业务处理:1<权限树", "调拨单:2<业务处理", "收款收据:2<业务处理", "经营报告:1<权限树",
                                     "存货明细表:2<经营报告", "调拨明细表:2<经营报告", "债务明细表:2<经营报告"}));

        // A report node shows only the whole-module wording, while a bill such as 进货单 lists the
        // name of each kind it holds, in kind order.
        const int report = nodeOf(model, QStringLiteral("存货一览表"));
        QCOMPARE(model.statusUser(report), QStringLiteral("用户：张三"));
        QCOMPARE(model.statusModule(report), QStringLiteral("模块：存货一览表"));
        QCOMPARE(model.statusRights(report), QStringLiteral("权限：具有操作此模块的权限"));
        QCOMPARE(model.statusRights(nodeOf(model, QStringLiteral("进货单"))), QStringLiteral("权限：新增修改删除查询打印审核反审核"));
    }

    // Rows whose id length is no multiple of three are not shown; deeper rows hang under the latest row above.
    void treeFollowsIdLengths()
    {
        TestAccountSet set;
        twoOperators(set);
        // "0021" has four characters and so level 0, which keeps it out of the tree. m4 at level 3
        // hangs under m2 (node 1), and m6 hangs under m5, which is node 3 because m3 left no node.
        const char *rows[][2] = {{"002", "1"}, {"002001", "2"}, {"0021", "3"}, {"002001001", "4"}, {"003", "5"}, {"003001", "6"}};
        for (const auto &r : rows) {
            Query q(set.db(), QStringLiteral("insert into t_right(empid,billtype,id,flag,modal,priority,seqn) "
                                             "values('张三',1,:id,'0',:modal,'1111111',:seqn)"));
            q.bind(QStringLiteral("id"), QString::fromLatin1(r[0]))
                .bind(QStringLiteral("modal"), QString(QStringLiteral("m") + QString::fromLatin1(r[1])))
                .bind(QStringLiteral("seqn"), QString::fromLatin1(r[1]))
                .exec();
        }
        // The rows inserted above already give 张三 rights, and the tree holds exactly these five
        // nodes, so open() adds no default rows for him here.
        RightsEditorModel model;
        model.open();
        QStringList shape;
        for (const RightNode &n : model.nodes())
            shape << QStringLiteral("%1:%2:%3").arg(n.modal).arg(n.level).arg(n.parent);
        QCOMPARE(shape, (QStringList{"m1:1:-1", "m2:2:0", "m4:3:1", "m5:1:-1", "m6:2:3"}));
    }

    // Every case starts from the default text of seven kinds, 1111111. A first toggleAll on such a
    // module gives 11111111, a second gives 00000000 and a third gives 11111111 again. A report
    // ignores single kinds, and a group node takes neither kind of toggle.
    void toggles_data()
    {
        QTest::addColumn<QString>("modal");
        QTest::addColumn<QStringList>("commands"); // "kN" toggles kind N, "all" 赋于全部权限
        QTest::addColumn<QString>("priority");
        QTest::addColumn<QString>("status");

        QTest::newRow("grant cost price") << "销售出库单" << QStringList{"k8"} << "11111111"
                                          << "权限：新增修改删除查询打印审核反审核查看成本价";
        QTest::newRow("all then remove kind 1") << "进货单" << QStringList{"all", "k1"} << "01111111"
                                                << "权限：修改删除查询打印审核反审核查看成本价";
        QTest::newRow("remove kind 1 from the default") << "进货单" << QStringList{"k1"} << "0111111"
                                                        << "权限：修改删除查询打印审核反审核";
        QTest::newRow("all toggles off") << "收款收据" << QStringList{"all", "all"} << "00000000"
                                         << "权限：不具有操作此模块的权限";
        QTest::newRow("all toggles on again") << "收款收据" << QStringList{"all", "all", "all"} << "11111111"
                                              << "权限：新增修改删除查询打印审核反审核查看成本价";
        QTest::newRow("report takes no single kinds") << "存货一览表" << QStringList{"k1", "k8"} << "1111111"
                                                      << "权限：具有操作此模块的权限";
        QTest::newRow("report withdrawn") << "存货一览表" << QStringList{"all", "all"} << "00000000"
                                          << "权限：不具有操作此模块的权限";
        QTest::newRow("group takes nothing") << "业务处理" << QStringList{"all", "k8"} << "1111111"
                                             << "权限：新增修改删除查询打印审核反审核";
    }

    void toggles()
    {
        QFETCH(QString, modal);
        QFETCH(QStringList, commands);
        QFETCH(QString, priority);
        QFETCH(QString, status);
        TestAccountSet set;
        twoOperators(set);
        RightsEditorModel model;
        model.open();
        const int node = nodeOf(model, modal);
        QVERIFY(node >= 0);

        // Nothing changes before 权授.
        QVERIFY(!model.toggleAll(node));
        QCOMPARE(model.beginEdit(), QString());
        // Commands run in order, and "k8" becomes toggleKind(node, 8) through mid(1).
        for (const QString &c : commands)
            c == QLatin1String("all") ? model.toggleAll(node) : model.toggleKind(node, c.mid(1).toInt());
        QCOMPARE(model.nodes().at(node).priority, priority);
        QCOMPARE(model.statusRights(node), status);
        // granted is false only for the all-zero text, and allTicked is true only for eight ones;
        // the seven-one default is granted but not all ticked.
        QCOMPARE(model.granted(node), priority != QLatin1String("00000000"));
        QCOMPARE(model.allTicked(node), priority == QLatin1String("11111111"));
        const int billType = model.nodes().at(node).billType;
        // Toggles stay in memory until save(), so the stored row still holds the default.
        QCOMPARE(storedPriority(set, QStringLiteral("张三"), billType), QStringLiteral("1111111"));

        QCOMPARE(model.save(), QStringLiteral("保存成功！"));
        QVERIFY(!model.editMode());
        QVERIFY(!model.modified());
        QCOMPARE(storedPriority(set, QStringLiteral("张三"), billType), priority);
        // Every case except the two that end on 1111111 changes one default row, so the number of
        // unchanged rows drops by exactly one.
        QCOMPARE(set.count(QStringLiteral("t_right"), QStringLiteral("priority='1111111'")),
                 priority == QLatin1String("1111111") ? int(DefaultRightRows().size()) : int(DefaultRightRows().size()) - 1);
    }

    // 销售退换明细表 and 存货明细表, and the two rows that share the id 003019, keep rights of their own.
    void saveWritesEachModuleBySeqn()
    {
        TestAccountSet set;
        twoOperators(set);
        RightsEditorModel model;
        model.open();
        model.beginEdit();
        // Each node is toggled twice, from the default through 11111111 to 00000000, so both are
        // stored as revoked.
        const int returns = nodeOf(model, QStringLiteral("销售退换明细表"));
        const int transfers = nodeOf(model, QStringLiteral("调拨明细表"));
        QVERIFY(model.toggleAll(returns) && model.toggleAll(returns));
        QVERIFY(model.toggleAll(transfers) && model.toggleAll(transfers));
        QVERIFY(model.modified());
        model.save();

        // HasRight reads the rights of the session's current operator, so 张三 is set only after
        // saving; the mix of false and true shows that the save did not revoke every module.
        set.session().CurrentOperator = QStringLiteral("张三");
        QCOMPARE(HasRight(9311, RightOpen), false);
        QCOMPARE(HasRight(3012, RightOpen), true);
        QCOMPARE(HasRight(3017, RightOpen), false);
        QCOMPARE(HasRight(3018, RightOpen), true);

        // Reopening reads what was written: the returns report stays 00000000 while 存货明细表 keeps
        // the default.
        model.open();
        QCOMPARE(model.nodes().at(nodeOf(model, QStringLiteral("销售退换明细表"))).priority, QStringLiteral("00000000"));
        QCOMPARE(model.nodes().at(nodeOf(model, QStringLiteral("存货明细表"))).priority, QStringLiteral("1111111"));
    }

    // 全部授予 / 全部撤销 on the root, a group or a module change every module under it in one action, and
    // only in edit mode; a module whose rights were all taken away one by one no longer opens.
    void bulkGrantAndRevoke_data()
    {
        QTest::addColumn<QString>("node"); // modal of the node, "" for the root
        QTest::addColumn<bool>("grant");
        QTest::addColumn<int>("changed");
        QTest::addColumn<QList<int>>("opens");  // codes 张三 may open afterwards
        QTest::addColumn<QList<int>>("closed"); // codes he may not
        // changed is the number of modules setAllUnder touches: 47 under the root, 29 in the
        // reports group and 1 for a single module. After revoking everything, no code opens.
        QTest::newRow("revoke everything") << QString() << false << 47 << QList<int>{} << QList<int>{2001, 3002, 4001, 8002};
        QTest::newRow("revoke the reports group")
            << QStringLiteral("经营报告") << false << 29 << QList<int>{2001, 4001, 8002} << QList<int>{3001, 3015, 3025};
        QTest::newRow("revoke one module") << QStringLiteral("销售出库单") << false << 1 << QList<int>{2001, 9202} << QList<int>{2002};
        QTest::newRow("grant everything") << QString() << true << 47 << QList<int>{2001, 3002, 4001, 8004} << QList<int>{};
    }

    void bulkGrantAndRevoke()
    {
        QFETCH(QString, node);
        QFETCH(bool, grant);
        QFETCH(int, changed);
        QFETCH(QList<int>, opens);
        QFETCH(QList<int>, closed);
        TestAccountSet set;
        twoOperators(set);
        RightsEditorModel model;
        model.open();
        // -1 stands for the root, both for setAllUnder and for modulesUnder.
        const int target = node.isEmpty() ? -1 : nodeOf(model, node);
        QVERIFY(node.isEmpty() || target >= 0);
        // In browse mode setAllUnder changes nothing and returns 0.
        QCOMPARE(model.setAllUnder(target, grant), 0); // browsing: nothing changes
        model.beginEdit();
        QCOMPARE(model.setAllUnder(target, grant), changed);
        QCOMPARE(model.modified(), true);
        // modulesUnder gives the node indexes of the modules below the target, and each of them
        // must now hold the full eight-character text.
        for (int i : model.modulesUnder(target))
            QCOMPARE(model.nodes().at(i).priority, QString::fromLatin1(grant ? "11111111" : "00000000"));
        model.save();
        set.session().CurrentOperator = QStringLiteral("张三");
        for (int code : opens)
            QVERIFY2(HasRight(code, RightOpen), qPrintable(QString::number(code)));
        for (int code : closed)
            QVERIFY2(!HasRight(code, RightOpen), qPrintable(QString::number(code)));
        // The sales bill's cost prices come with a grant of everything.
        QCOMPARE(HasRight(2002, RightCostPrice), grant);
    }

    void moduleWithEveryRightRemovedDoesNotOpen()
    {
        TestAccountSet set;
        twoOperators(set);
        RightsEditorModel model;
        model.open();
        model.beginEdit();
        const int bill = nodeOf(model, QStringLiteral("进货单"));
        // Clears each kind from RightAdd to RightUnaudit in turn. The seven-character default has
        // no eighth position to clear, and the result 0000000 counts as not granted.
        for (int kind = RightAdd; kind <= RightUnaudit; ++kind)
            QVERIFY(model.toggleKind(bill, kind));
        QCOMPARE(model.nodes().at(bill).priority, QStringLiteral("0000000"));
        QCOMPARE(model.granted(bill), false);
        QCOMPARE(model.statusRights(bill), QStringLiteral("权限：不具有操作此模块的权限"));
        model.save();
        set.session().CurrentOperator = QStringLiteral("张三");
        // With every kind gone the module no longer opens, while another code still does.
        QCOMPARE(HasRight(2001, RightOpen), false);
        QCOMPARE(HasRight(9201, RightOpen), true);
    }

    // A save that fails on one row writes none, and the changes stay on screen to be saved again.
    void failedSaveWritesNothing()
    {
        TestAccountSet set;
        twoOperators(set);
        RightsEditorModel model;
        model.open();
        model.beginEdit();
        model.toggleKind(nodeOf(model, QStringLiteral("进货单")), RightCostPrice);
        model.toggleAll(nodeOf(model, QStringLiteral("销售退换明细表")));
        // Makes the update of one t_right row, picked by its seqn, fail while the save runs.
        refuseStatements(set, QStringLiteral("t_right"), QStringLiteral("update"), QStringLiteral("new.seqn='3015'"));
        bool failed = false;
        try {
            model.save();
        } catch (const DbError &) {
            failed = true;
        }
        // The DbError reaches the caller. The model stays in edit mode with its changes, and the
        // table still holds every default row, so the other row's update was not kept either.
        QVERIFY(failed);
        QVERIFY(model.editMode());
        QVERIFY(model.modified());
        QCOMPARE(model.nodes().at(nodeOf(model, QStringLiteral("进货单"))).priority, QStringLiteral("11111111"));
        QCOMPARE(set.count(QStringLiteral("t_right"), QStringLiteral("priority='1111111'")), int(DefaultRightRows().size()));
    }

    void onlyTheSuperUserMeansNoOneToGrant()
    {
        TestAccountSet set;
        // No operator besides the super user: the operator list and the tree stay empty, and no
        // rights row is written.
        EnsureSuperUser();
        RightsEditorModel model;
        model.open();
        QVERIFY(model.operators().isEmpty());
        QVERIFY(model.nodes().isEmpty());
        // beginEdit returns a message instead of entering edit mode.
        QCOMPARE(model.beginEdit(), QStringLiteral("没有用户，不能授权！"));
        QVERIFY(!model.editMode());
        QCOMPARE(set.count(QStringLiteral("t_right")), 0);
    }

    void selectingAnotherOperatorAfterChanges_data()
    {
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<QString>("stored");
        // The value stored for 张三 after switching: 是 writes the granted cost price, while 否 keeps
        // the default.
        QTest::newRow("是 saves") << true << "11111111";
        QTest::newRow("否 drops") << false << "1111111";
    }

    void selectingAnotherOperatorAfterChanges()
    {
        QFETCH(bool, answerYes);
        QFETCH(QString, stored);
        TestAccountSet set;
        twoOperators(set);
        RightsEditorModel model;
        model.open();
        model.beginEdit();
        // needsSaveQuestion stays false in edit mode until something changes.
        QVERIFY(!model.needsSaveQuestion());
        model.toggleKind(nodeOf(model, QStringLiteral("销售出库单")), RightCostPrice);
        QVERIFY(model.needsSaveQuestion());

        // Switching answers the save question with the flag, reloads the tree for 李四 and keeps
        // edit mode. 李四 had no rows, so his default rows are written.
        model.selectOperator(QStringLiteral("李四"), answerYes);
        QCOMPARE(model.currentOperator(), QStringLiteral("李四"));
        QVERIFY(!model.modified());
        QVERIFY(model.editMode());
        QCOMPARE(model.nodes().size(), DefaultRightRows().size());
        QCOMPARE(model.nodes().first().EmpID, QStringLiteral("李四"));
        QCOMPARE(storedPriority(set, QStringLiteral("张三"), 2002), stored);
        QCOMPARE(storedPriority(set, QStringLiteral("李四"), 2002), QStringLiteral("1111111"));
    }

    void cancelRestoresTheStoredRights()
    {
        TestAccountSet set;
        twoOperators(set);
        RightsEditorModel model;
        model.open();
        model.beginEdit();
        const int node = nodeOf(model, QStringLiteral("进货单"));
        // From the default, this first toggleAll grants all eight kinds.
        model.toggleAll(node);
        QCOMPARE(model.nodes().at(node).priority, QStringLiteral("11111111"));
        // cancel() drops the in-memory changes, leaves edit mode and shows the stored text again.
        model.cancel();
        QVERIFY(!model.editMode());
        QVERIFY(!model.modified());
        QCOMPARE(model.nodes().at(nodeOf(model, QStringLiteral("进货单"))).priority, QStringLiteral("1111111"));
        QCOMPARE(storedPriority(set, QStringLiteral("张三"), 2001), QStringLiteral("1111111"));
    }
};

// Registers the class so that the folder's test executable runs it.
VELMORA_TEST(TestRightsEditor)
#include "tst_rights_editor.moc"
