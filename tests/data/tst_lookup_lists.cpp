/*
 * Exercises an account set's lookup lists against a test database. It covers loading, the two
 * built-in type rows, exact name lookup, names typed in forms, how they are numbered on save,
 * discard after a failed save, pinyin order and search. A pending name lives only in the list
 * until SavePending writes it inside the caller's transaction. MarkPendingSaved then sets the
 * saved flags, and DiscardPending drops names not yet saved. init pins the day that new numbers
 * are built from, so the generated ids can be compared exactly.
 */
#include "test_support.h"

#include "app/clock.h"
#include "data/lookup_lists.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Writes a t_basedata row with only billtype, id and name set, going around the lists so that a
// test can prepare rows the lists must then load.
void insertBaseData(Database &db, int billtype, const QString &id, const QString &name)
{
    appendRow(db, QStringLiteral("t_basedata"),
              {{QStringLiteral("billtype"), billtype}, {QStringLiteral("id"), id}, {QStringLiteral("name"), name}});
}

// Collects ids in list index order, the order every comparison below relies on.
QStringList idsOf(const LookupList &list)
{
    QStringList ids;
    for (int i = 0; i < list.Count(); ++i)
        ids << list.Items(i).id;
    return ids;
}

QList<bool> savedFlagsOf(const LookupList &list)
{
    QList<bool> flags;
    for (int i = 0; i < list.Count(); ++i)
        flags << list.Items(i).saved;
    return flags;
}

// Reads names straight from the table ordered by id, so a test checks what was written rather than
// what the list holds.
QStringList basedataNames(TestAccountSet &set, int billtype)
{
    Query q(set.db(), QStringLiteral("select name from t_basedata where billtype=:b order by id"));
    q.bind(QStringLiteral("b"), billtype).exec();
    QStringList names;
    while (q.next())
        names << q.text(QStringLiteral("name"));
    return names;
}

} // namespace

class TestLookupLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected ids such as SB26052000001 depend on the day set here.
    void init() { setToday(QDate(2026, 5, 20)); }
    void cleanup() { setToday(QDate()); }

    void emptyAccountSetGivesTheTwoBuiltInTypes()
    {
        TestAccountSet set;
        LookupLists &lists = set.session().lists();
        // On an empty set, loading adds income type IT01 under bill type 1009 and expense type
        // OT01 under 1010, both marked saved, and every other list stays empty.
        lists.LoadLookupLists(set.db());
        for (LookupList *l :
             {&lists.goods, &lists.suppliers, &lists.customers, &lists.units, &lists.warehouses, &lists.handlers, &lists.categories})
            QCOMPARE(l->Count(), 0);
        QCOMPARE(lists.incomeTypes.Count(), 1);
        QCOMPARE(lists.incomeTypes.Items(0).id, QStringLiteral("IT01"));
        QCOMPARE(lists.incomeTypes.Items(0).name, QStringLiteral("收入货款"));
        QVERIFY(lists.incomeTypes.Items(0).saved);
        QCOMPARE(lists.expenseTypes.Count(), 1);
        QCOMPARE(lists.expenseTypes.Items(0).id, QStringLiteral("OT01"));
        QCOMPARE(lists.expenseTypes.Items(0).name, QStringLiteral("支付货款"));
        QCOMPARE(set.count(QStringLiteral("t_basedata")), 2);
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1009 and id='IT01' and name='收入货款'")), 1);
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1010 and id='OT01' and name='支付货款'")), 1);

        // Entering the account set again adds nothing.
        lists.LoadLookupLists(set.db());
        QCOMPARE(set.count(QStringLiteral("t_basedata")), 2);
        QCOMPARE(lists.incomeTypes.Count(), 1);
    }

    // The built-in row is looked for by name: a row of that name under another id keeps its id, and
    // other rows of the kind are kept as they are.
    void builtInTypeFoundByName()
    {
        TestAccountSet set;
        // The built-in income name already exists under a generated id, next to another income
        // row, so loading must reuse that row instead of adding IT01.
        insertBaseData(set.db(), 1009, QStringLiteral("IT26010100001"), QStringLiteral("利息收入"));
        insertBaseData(set.db(), 1009, QStringLiteral("IT26010100002"), QStringLiteral("收入货款"));
        LookupLists &lists = set.session().lists();
        lists.LoadLookupLists(set.db());
        QCOMPARE(idsOf(lists.incomeTypes), (QStringList{QStringLiteral("IT26010100001"), QStringLiteral("IT26010100002")}));
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1009")), 2);
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("id='IT01'")), 0);
        // No expense row existed, so the built-in one is still created with its fixed id.
        QCOMPARE(lists.expenseTypes.Items(0).id, QStringLiteral("OT01"));
    }

    void duplicateNamesFindTheFirstInLoadOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        QTest::newRow("first of two equal names") << QStringLiteral("华为") << QStringLiteral("SB1");
        QTest::newRow("trailing space is another name") << QStringLiteral("华为 ") << QStringLiteral("SB3");
        QTest::newRow("upper case") << QStringLiteral("Apple") << QStringLiteral("SB4");
        QTest::newRow("lower case is another name") << QStringLiteral("apple") << QStringLiteral("SB5");
        QTest::newRow("unknown") << QStringLiteral("华") << QString();
    }
    void duplicateNamesFindTheFirstInLoadOrder()
    {
        QFETCH(QString, name);
        QFETCH(QString, id);
        TestAccountSet set;
        // Equal names exist only in account sets from before the unique key on names.
        set.db().exec(QStringLiteral("drop index ux_basedata_name"));
        int n = 0;
        // Ids SB1 to SB5 follow insertion order, so SB1 and SB2 share a name and the first loaded
        // one must win.
        for (const char *nm : {"华为", "华为", "华为 ", "Apple", "apple"})
            insertBaseData(set.db(), 1001, QStringLiteral("SB%1").arg(++n), QString::fromUtf8(nm));
        LookupList &suppliers = set.session().lists().suppliers;
        suppliers.load(set.db());
        QCOMPARE(suppliers.Count(), 5);
        // Matching is exact: a trailing space or a change of case makes another name, and an
        // unknown name yields a negative index and an empty id.
        const int index = suppliers.IndexOfName(name);
        QCOMPARE(index < 0 ? QString() : suppliers.Items(index).id, id);
        QCOMPARE(suppliers.idOfName(name), id);
    }

    // Three names typed in one form: numbered newest first inside the save, saved after the commit.
    void pendingNamesNumberedNewestFirst()
    {
        TestAccountSet set;
        insertBaseData(set.db(), 1001, QStringLiteral("SB26010100001"), QStringLiteral("老供应商"));
        LookupList &suppliers = set.session().lists().suppliers;
        suppliers.load(set.db());
        for (const char *nm : {"甲公司", "乙公司", "丙公司"})
            suppliers.AddPending(QString::fromUtf8(nm));
        QCOMPARE(suppliers.pendingCount(), 3);
        // Pending names follow the loaded one, so the second typed name sits at index 2 and is
        // found before any save.
        QCOMPARE(suppliers.IndexOfName(QStringLiteral("乙公司")), 2);
        {
            Transaction t(set.db());
            // Numbering runs newest first, so 丙公司 gets ...001 and 甲公司 ...003, while the list keeps
            // the typed order.
            suppliers.SavePending(set.db());
            t.commit();
        }
        QCOMPARE(idsOf(suppliers), (QStringList{QStringLiteral("SB26010100001"), QStringLiteral("SB26052000003"),
                                                QStringLiteral("SB26052000002"), QStringLiteral("SB26052000001")}));
        // The commit alone does not set the saved flags; only MarkPendingSaved does.
        QCOMPARE(savedFlagsOf(suppliers), (QList<bool>{true, false, false, false}));
        suppliers.MarkPendingSaved();
        QCOMPARE(savedFlagsOf(suppliers), (QList<bool>{true, true, true, true}));
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1001 and id='SB26052000001' and name='丙公司'")), 1);
        // The save also leaves a sequence row for bill type 1001 and prefix SB carrying this
        // caption.
        QCOMPARE(set.scalar(QStringLiteral("select name from t_seqn where billtype=1001 and prefix='SB'")).toString(),
                 QStringLiteral("供货单位"));
        // Closing the form now removes nothing.
        suppliers.DiscardPending();
        // After MarkPendingSaved nothing is pending, so discard keeps all four items, and ids and
        // names still map both ways.
        QCOMPARE(suppliers.Count(), 4);
        QCOMPARE(suppliers.idOfName(QStringLiteral("甲公司")), QStringLiteral("SB26052000003"));
        QCOMPARE(suppliers.nameOfId(QStringLiteral("SB26052000003")), QStringLiteral("甲公司"));
    }

    // A save that fails after SavePending: the names stay pending, nothing is in the database, and the
    // next attempt numbers them again with the numbers the rollback gave back.
    void failedSaveKeepsNamesPending()
    {
        TestAccountSet set;
        LookupLists &lists = set.session().lists();
        lists.LoadLookupLists(set.db());
        LookupList &goods = lists.goods;
        goods.AddPending(QStringLiteral("订书机"));
        goods.AddPending(QStringLiteral("回形针"));
        try {
            // The exception leaves the block before commit, so this transaction ends uncommitted:
            // the two rows are visible inside it and gone after it.
            Transaction t(set.db());
            goods.SavePending(set.db());
            QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1005")), 2);
            throw DbError(QStringLiteral("the head row could not be written"));
        } catch (const DbError &) {
        }
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1005")), 0);
        QCOMPARE(savedFlagsOf(goods), (QList<bool>{false, false}));
        QCOMPARE(goods.pendingCount(), 2);
        {
            Transaction t(set.db());
            // The retry gets the numbers the rollback freed, newest first again, so 回形针 gets
            // ...001 and 订书机 ...002.
            goods.SavePending(set.db());
            t.commit();
        }
        goods.MarkPendingSaved();
        QCOMPARE(idsOf(goods), (QStringList{QStringLiteral("GB26052000002"), QStringLiteral("GB26052000001")}));
        QCOMPARE(basedataNames(set, 1005), (QStringList{QStringLiteral("回形针"), QStringLiteral("订书机")}));
        QCOMPARE(goods.nameOfId(QStringLiteral("GB26052000001")), QStringLiteral("回形针"));
    }

    // Closing a form after a failed save removes its names; names saved by an earlier form stay.
    void discardRemovesOnlyTheTrailingPendingNames()
    {
        TestAccountSet set;
        LookupList &handlers = set.session().lists().handlers;
        handlers.load(set.db());
        handlers.AddPending(QStringLiteral("张三"));
        {
            Transaction t(set.db());
            // 张三 is saved and committed by an earlier form, so it is no longer pending when the
            // later save fails.
            handlers.SavePending(set.db());
            t.commit();
        }
        handlers.MarkPendingSaved();
        handlers.AddPending(QStringLiteral("李四"));
        handlers.AddPending(QStringLiteral("王五"));
        try {
            Transaction t(set.db());
            handlers.SavePending(set.db());
            throw DbError(QStringLiteral("a line could not be written"));
        } catch (const DbError &) {
        }
        // Only the names left unsaved are removed: 张三 stays at index 0, and a number handed out
        // during the failed save maps to no name.
        handlers.DiscardPending();
        QCOMPARE(handlers.Count(), 1);
        QCOMPARE(handlers.Items(0).name, QStringLiteral("张三"));
        QCOMPARE(handlers.IndexOfName(QStringLiteral("李四")), -1);
        QCOMPARE(handlers.IndexOfName(QStringLiteral("王五")), -1);
        QCOMPARE(handlers.nameOfId(QStringLiteral("HB26052000002")), QString());
        QCOMPARE(basedataNames(set, 1008), QStringList{QStringLiteral("张三")});
        // A name typed again after the discard is a new pending entry, found again by name.
        handlers.AddPending(QStringLiteral("李四"));
        // Typed again after the discard, the name is appended right after 张三.
        QCOMPARE(handlers.IndexOfName(QStringLiteral("李四")), 1);
    }

    // The goods list and "order by name collate pinyin" give the same order on both engines.
    void goodsListInPinyinOrder()
    {
        // As listed, digits and Latin letters come first, and lower case precedes upper case for
        // the same letters. 重 sorts among the ch- words in 重庆 but among the zh- words in 重量秤.
        const QStringList expected = {
            QStringLiteral("5号电池"),    QStringLiteral("A4纸"),   QStringLiteral("led灯"),  QStringLiteral("LED灯"),
            QStringLiteral("U盘"),        QStringLiteral("安全帽"), QStringLiteral("笔记本"), QStringLiteral("重庆火锅底料"),
            QStringLiteral("打印纸"),     QStringLiteral("电脑"),   QStringLiteral("卤蛋"),   QStringLiteral("绿茶"),
            QStringLiteral("毛巾（大）"), QStringLiteral("行李箱"), QStringLiteral("银行"),   QStringLiteral("长城润滑油"),
            QStringLiteral("中性笔"),     QStringLiteral("钟表"),   QStringLiteral("重量秤"),
        };
        const QStringList typedOrder = {
            QStringLiteral("重量秤"),     QStringLiteral("钟表"),       QStringLiteral("LED灯"),        QStringLiteral("电脑"),
            QStringLiteral("5号电池"),    QStringLiteral("长城润滑油"), QStringLiteral("卤蛋"),         QStringLiteral("A4纸"),
            QStringLiteral("中性笔"),     QStringLiteral("银行"),       QStringLiteral("led灯"),        QStringLiteral("安全帽"),
            QStringLiteral("毛巾（大）"), QStringLiteral("绿茶"),       QStringLiteral("笔记本"),       QStringLiteral("U盘"),
            QStringLiteral("行李箱"),     QStringLiteral("打印纸"),     QStringLiteral("重庆火锅底料"),
        };
        QCOMPARE(typedOrder.size(), expected.size());
        TestAccountSet set;
        int n = 0;
        for (const QString &name : typedOrder)
            insertBaseData(set.db(), 1005, QStringLiteral("GB260101%1").arg(++n, 5, 10, QLatin1Char('0')), name);
        LookupLists &lists = set.session().lists();
        lists.LoadLookupLists(set.db());
        QCOMPARE(lists.goods.names(), expected);

        // The database's pinyin collation must give the same order as the loaded list.
        Query q(set.db(), QStringLiteral("select name from t_basedata where billtype=1005 order by name collate pinyin"));
        q.exec();
        QStringList sorted;
        while (q.next())
            sorted << q.text(QStringLiteral("name"));
        QCOMPARE(sorted, expected);
    }

    void searchOffersMatchesInListOrder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QList<int>>("indexes");
        // Indexes refer to the list built in the test: 0 电脑, 1 笔记本, 2 长城润滑油, 3 银行专用点钞机, 4 笔记本电脑
        // and 5 the pending 打印纸. bjb finds both names beginning 笔记本, and a limit of 0 puts no cap
        // on matches.
        QTest::newRow("initials") << QStringLiteral("bjb") << 0 << QList<int>{1, 4};
        QTest::newRow("full pinyin") << QStringLiteral("bijiben") << 0 << QList<int>{1, 4};
        QTest::newRow("limit") << QStringLiteral("bjb") << 1 << QList<int>{1};
        // Either reading of 长 is accepted, so both cc and zhangcheng find index 2, and yx shows
        // the same for 行 in 银行.
        QTest::newRow("every reading of 长") << QStringLiteral("cc") << 0 << QList<int>{2};
        QTest::newRow("other reading of 长") << QStringLiteral("zhangcheng") << 0 << QList<int>{2};
        QTest::newRow("银行 as yx") << QStringLiteral("yx") << 0 << QList<int>{3};
        // Typed Chinese text matches inside a name too, so 电脑 finds index 0 and the end of index
        // 4.
        QTest::newRow("part of a name") << QStringLiteral("电脑") << 0 << QList<int>{0, 4};
        QTest::newRow("pending name is offered") << QStringLiteral("dyz") << 0 << QList<int>{5};
        // With nothing typed every item matches, and the limit keeps the first three in list
        // order.
        QTest::newRow("nothing typed, limited") << QString() << 3 << QList<int>{0, 1, 2};
        QTest::newRow("no match") << QStringLiteral("xyz") << 0 << QList<int>{};
    }
    void searchOffersMatchesInListOrder()
    {
        QFETCH(QString, typed);
        QFETCH(int, limit);
        QFETCH(QList<int>, indexes);
        // Built without a database from bill type, caption and prefix alone, with items added
        // directly and marked saved.
        LookupList list(1005, QStringLiteral("商品信息"), QStringLiteral("GB"));
        list.Add(QStringLiteral("GB1"), QStringLiteral("电脑"), true);
        list.Add(QStringLiteral("GB2"), QStringLiteral("笔记本"), true);
        list.Add(QStringLiteral("GB3"), QStringLiteral("长城润滑油"), true);
        list.Add(QStringLiteral("GB4"), QStringLiteral("银行专用点钞机"), true);
        list.Add(QStringLiteral("GB5"), QStringLiteral("笔记本电脑"), true);
        // The pending entry takes index 5 and is searched like the saved ones.
        list.AddPending(QStringLiteral("打印纸"));
        QCOMPARE(list.search(typed, limit), indexes);
    }
};

VELMORA_TEST(TestLookupLists)
#include "tst_lookup_lists.moc"
