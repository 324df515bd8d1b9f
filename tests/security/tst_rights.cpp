/*
 * Tests how t_right rows decide rights. A row's priority is a string of digits, one per kind:
 * HasRight reads the digit for kinds 1 to 8 and treats kind 9 as granted when any digit is set,
 * while the super user name passes without any rows. CreateDefaultRights writes one row per
 * default entry, and MissingRightRows and AddMissingRightRows add zero-grant rows an operator
 * lacks. DescribeRights turns a priority into text, and CheckOpenRight gives the refusal shown
 * when a module may not be opened and records the code in the session.
 */
#include "security_fixture.h"

#include "security/rights.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;

class TestRights : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hasRight_data()
    {
        QTest::addColumn<QString>("operatorName");
        QTest::addColumn<QString>("priority"); // of 张三's row for 3002; "<none>": no row
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("granted");

        const QString zs = QStringLiteral("张三");
        // The super user name passes every kind for any code without a single rights row.
        QTest::newRow("super user without rows") << "超级用户"
                                                 << "<none>" << 9 << true;
        QTest::newRow("super user, any kind") << "超级用户"
                                              << "<none>" << 8 << true;
        // The name is trimmed before comparing, but a longer name is not the super user.
        QTest::newRow("super user with trailing space") << "超级用户 "
                                                        << "<none>" << 1 << true;
        QTest::newRow("longer name is not the super user") << "超级用户甲"
                                                           << "<none>" << 9 << false;
        // With no operator in the session the check fails, even though 张三's row grants everything.
        QTest::newRow("nobody logged in") << ""
                                          << "11111111" << 9 << false;
        QTest::newRow("no row") << zs << "<none>" << 9 << false;
        // Kind 9 is granted when any digit of the priority is 1: eight or seven zeros and the
        // empty string fail, while 00000001 and 0001000 pass.
        QTest::newRow("eight zeros cannot open") << zs << "00000000" << 9 << false;
        QTest::newRow("seven zeros: every right removed, cannot open") << zs << "0000000" << 9 << false;
        QTest::newRow("empty priority cannot open") << zs << "" << 9 << false;
        QTest::newRow("cost price alone opens") << zs << "00000001" << 9 << true;
        QTest::newRow("one right of seven opens") << zs << "0001000" << 9 << true;
        // Kinds 1 to 8 read the digit at that position: the seven-digit default has no eighth
        // digit, so kind 8 is refused, and 01111111 refuses kind 1 but grants kind 2.
        QTest::newRow("default has no kind 8") << zs << "1111111" << 8 << false;
        QTest::newRow("eight ones have kind 8") << zs << "11111111" << 8 << true;
        QTest::newRow("default has kind 7") << zs << "1111111" << 7 << true;
        QTest::newRow("kind 1 removed") << zs << "01111111" << 1 << false;
        QTest::newRow("kind 2 kept") << zs << "01111111" << 2 << true;
        // Kinds outside 1 to 9 are refused even when every digit is set.
        QTest::newRow("kind 10") << zs << "11111111" << 10 << false;
        QTest::newRow("kind 0") << zs << "11111111" << 0 << false;
    }

    void hasRight()
    {
        QFETCH(QString, operatorName);
        QFETCH(QString, priority);
        QFETCH(int, kind);
        QFETCH(bool, granted);
        TestAccountSet set;
        if (priority != QLatin1String("<none>")) {
            Query q(set.db(), QStringLiteral("insert into t_right(empid,billtype,id,flag,modal,priority,seqn) "
                                             "values('张三',3002,'003002','1','债权一览表',:p,'3002')"));
            q.bind(QStringLiteral("p"), priority).exec();
        }
        // Another operator's row and another code's row never decide.
        set.db().exec(QStringLiteral("insert into t_right(empid,billtype,id,flag,modal,priority,seqn) "
                                     "values('李四',3002,'003002','1','债权一览表','11111111','3002')"));
        set.db().exec(QStringLiteral("insert into t_right(empid,billtype,id,flag,modal,priority,seqn) "
                                     "values('张三',3001,'003001','1','债务一览表','11111111','3001')"));
        // HasRight(code, kind) reads the operator from the session, so the name is set here after
        // the rows are written.
        set.session().CurrentOperator = operatorName;
        QCOMPARE(HasRight(3002, kind), granted);
    }

    void defaultRows_data()
    {
        QTest::addColumn<int>("billType");
        QTest::addColumn<QString>("row"); // id|flag|modal|seqn

        QTest::newRow("first group") << 2 << "002|0|业务处理|2";
        QTest::newRow("transfer between returns and receipts") << 2012 << "002008|0|调拨单|20041";
        QTest::newRow("performance statement") << 3015 << "003015|1|经营业绩表|3003";
        // Billtypes 3017 and 3018 share the id 003019, so id is no key; the lookup below goes by
        // billtype instead.
        QTest::newRow("transfer details share an id") << 3017 << "003019|1|调拨明细表|30161";
        QTest::newRow("fee details share it") << 3018 << "003019|1|费用明细表|3019";
        QTest::newRow("chart") << 4004 << "004004|1|费用趋势图|4004";
        QTest::newRow("last row") << 8004 << "008003|0|期初债务|8003";
    }

    void defaultRows()
    {
        QFETCH(int, billType);
        QFETCH(QString, row);
        TestAccountSet set;
        {
            Transaction t(set.db());
            CreateDefaultRights(QStringLiteral("张三"));
            t.commit();
        }
        // Every default row carries the seven-digit priority 1111111, which leaves kind 8
        // ungranted.
        QCOMPARE(set.count(QStringLiteral("t_right"), QStringLiteral("empid='张三' and priority='1111111'")),
                 int(DefaultRightRows().size()));
        // Each default row has its own seqn and its own billtype.
        QCOMPARE(set.scalar(QStringLiteral("select count(distinct seqn) from t_right")).toInt(), int(DefaultRightRows().size()));
        QCOMPARE(set.scalar(QStringLiteral("select count(distinct billtype) from t_right")).toInt(), int(DefaultRightRows().size()));
        Query q(set.db(), QStringLiteral("select id, flag, modal, seqn from t_right where billtype=:b"));
        q.bind(QStringLiteral("b"), billType).exec();
        // The billtype must have a row before its columns are compared.
        QVERIFY(q.next());
        QCOMPARE(QStringList({q.text(QStringLiteral("id")), q.text(QStringLiteral("flag")), q.text(QStringLiteral("modal")),
                              q.text(QStringLiteral("seqn"))})
                     .join(QLatin1Char('|')),
                 row);
    }

    // An operator made before the stock adjustments and count sheets gets their rows granting nothing,
    // and keeps every row and grant he had: the super user decides who may use them.
    void modulesAddedSinceGrantNothing()
    {
        TestAccountSet set;
        {
            Transaction t(set.db());
            // The overload taking the database runs inside the open transaction; three rows are
            // then removed, and one row's grant is changed to check that existing rows survive
            // untouched.
            CreateDefaultRights(set.db(), QStringLiteral("张三"));
            set.db().exec(QStringLiteral("delete from t_right where billtype in (2013,2014,3026)"));
            set.db().exec(QStringLiteral("update t_right set priority='1000000' where billtype=2001"));
            t.commit();
        }
        const int before = set.count(QStringLiteral("t_right"));
        // MissingRightRows compares the operator's rows with the defaults and finds exactly the
        // three that were removed.
        QCOMPARE(MissingRightRows(set.db(), QStringLiteral("张三")).size(), 3);
        {
            Transaction t(set.db());
            AddMissingRightRows(set.db(), QStringLiteral("张三"));
            t.commit();
        }
        QCOMPARE(set.count(QStringLiteral("t_right")), before + 3);
        // The added rows carry eight zeros and grant nothing, while the changed 2001 row keeps its
        // single grant.
        QCOMPARE(set.count(QStringLiteral("t_right"), QStringLiteral("billtype in (2013,2014,3026) and priority='00000000'")), 3);
        QCOMPARE(set.count(QStringLiteral("t_right"), QStringLiteral("billtype=2001 and priority='1000000'")), 1);
        // Nothing is missing afterwards, so a further call would add no rows.
        QVERIFY(MissingRightRows(set.db(), QStringLiteral("张三")).isEmpty());
        set.session().CurrentOperator = QStringLiteral("张三");
        QVERIFY(!HasRight(2013, RightOpen));
        QVERIFY(HasRight(2001, RightAdd));
    }

    void describeRights_data()
    {
        QTest::addColumn<QString>("priority");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("text");

        // Report rows (flag 1) give only the yes or no text; document rows (flag 0) list the names
        // of granted kinds in digit order, or give the no text when none is granted.
        const QString yes = QStringLiteral("具有操作此模块的权限");
        const QString no = QStringLiteral("不具有操作此模块的权限");
        QTest::newRow("report, all eight") << "11111111"
                                           << "1" << yes;
        QTest::newRow("report, default seven") << "1111111"
                                               << "1" << yes;
        QTest::newRow("report, seven zeros") << "0000000"
                                             << "1" << no;
        QTest::newRow("report, eight zeros") << "00000000"
                                             << "1" << no;
        QTest::newRow("document, kinds 1-3") << "11100000"
                                             << "0"
                                             << "新增修改删除";
        QTest::newRow("document, default") << "1111111"
                                           << "0"
                                           << "新增修改删除查询打印审核反审核";
        QTest::newRow("document, all") << "11111111"
                                       << "0"
                                       << "新增修改删除查询打印审核反审核查看成本价";
        QTest::newRow("document, cost price only") << "00000001"
                                                   << "0"
                                                   << "查看成本价";
        // All zeros or an empty priority fall back to the no text.
        QTest::newRow("document, none") << "00000000"
                                        << "0" << no;
        QTest::newRow("document, empty") << ""
                                         << "0" << no;
    }

    void describeRights()
    {
        QFETCH(QString, priority);
        QFETCH(QString, flag);
        QFETCH(QString, text);
        QCOMPARE(DescribeRights(priority, flag), text);
    }

    void checkOpenRight_data()
    {
        QTest::addColumn<QString>("operatorName");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("super user") << "超级用户" << 3002 << QString();
        QTest::newRow("granted") << "张三" << 2001 << QString();
        QTest::newRow("eight zeros") << "张三" << 3002 << "您不具有操作【应收账款汇总表】的权限！";
        QTest::newRow("no row") << "张三" << 9310 << "您不具有操作【进货退换明细表】的权限！";
        QTest::newRow("every right removed") << "张三" << 2002 << "您不具有操作【销售出库单】的权限！";
    }

    void checkOpenRight()
    {
        QFETCH(QString, operatorName);
        QFETCH(int, code);
        QFETCH(QString, refusal);
        TestAccountSet set;
        // Rows for 张三: code 3002 with eight zeros, code 2001 with one right of seven, and code
        // 2002 with all seven rights cleared.
        set.db().exec(QStringLiteral("insert into t_right(empid,billtype,id,flag,modal,priority,seqn) "
                                     "values('张三',3002,'003002','1','债权一览表','00000000','3002')"));
        set.db().exec(QStringLiteral("insert into t_right(empid,billtype,id,flag,modal,priority,seqn) "
                                     "values('张三',2001,'002001','0','进货单','0001000','2001')"));
        // Each of the seven default rights taken away one by one.
        set.db().exec(QStringLiteral("insert into t_right(empid,billtype,id,flag,modal,priority,seqn) "
                                     "values('张三',2002,'002003','0','销售出库单','0000000','2003')"));
        set.session().CurrentOperator = operatorName;
        // Opening is allowed when any priority digit is set, as 0001000 on 2001 shows; the module
        // name in a refusal does not come from the row's modal column, since the 3002 row names a
        // different module and 9310 has no row at all.
        const OpenRightCheck check = CheckOpenRight(code);
        QCOMPARE(check.allowed, refusal.isEmpty());
        QCOMPARE(check.refusal, refusal);
        // The requested code is recorded in the session's CurrentFunction whether or not opening
        // is allowed.
        QCOMPARE(set.session().CurrentFunction.code, code);
    }
};

VELMORA_TEST(TestRights)
#include "tst_rights.moc"
