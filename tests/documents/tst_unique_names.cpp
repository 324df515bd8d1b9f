// Each master-data name is stored once per kind of list, whatever clients save at the same time, and
// account sets that already hold twins have them merged when they are upgraded.

#include "document_fixture.h"

#include "data/account_params.h"
#include "data/costing.h"
#include "data/recosting.h"
#include "data/unique_names.h"
#include "documents/integrity.h"

#include <QFileInfo>

using namespace velmora;
using namespace velmora::test;

namespace {

Document purchase(const QString &goods, const QString &quantity)
{
    return newDocument(2001, QStringLiteral("东方五金"), {goodsLine(goods, quantity, QStringLiteral("2"), QStringLiteral("一号库"))});
}

// A second clerk on the same account set, its lists loaded now (and so stale after the first clerk's saves).
struct SecondClient
{
    explicit SecondClient(const TestAccountSet &set)
    {
        s.AdoConn.open(set.settings());
        s.CurrentOperator = QStringLiteral("李会计");
        s.lists().LoadLookupLists(s.AdoConn);
    }
    SaveResult save(Document &doc)
    {
        addNewNames(s.lists(), doc);
        const CheckResult check = checkDocument(s, doc);
        if (!check.passed()) {
            SaveResult refused;
            refused.message = check.message;
            return refused;
        }
        return storeDocument(s, doc, 1);
    }
    Session s;
};

} // namespace

class TestUniqueNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aStaleListFindsTheNameAnotherClientSaved()
    {
        DocumentSet set;
        SecondClient other(set);
        Document first = purchase(QStringLiteral("螺丝"), QStringLiteral("10"));
        QVERIFY(!set.saveOk(first).isEmpty());
        // The second clerk's list has never heard of the names the first one just saved.
        QCOMPARE(other.s.lists().goods.IndexOfName(QStringLiteral("螺丝")), -1);
        Document second = purchase(QStringLiteral("螺丝"), QStringLiteral("10"));
        const SaveResult r = other.save(second);
        QVERIFY2(r.ok, qPrintable(r.fullMessage()));

        for (int billtype : {1001, 1005, 1006, 1007, 1008})
            QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=%1").arg(billtype)), 1);
        // The pending entry took the stored record's id, so the next document finds it too.
        QCOMPARE(other.s.lists().goods.idOfName(QStringLiteral("螺丝")), set.idOf(1005, QStringLiteral("螺丝")));
        // All 20 lie in one stock row: a sale of 15 is not short.
        QCOMPARE(set.stock(QStringLiteral("一号库"), QStringLiteral("螺丝")), 20.0);
        Document sale =
            newDocument(2002, QStringLiteral("西城商店"),
                        {goodsLine(QStringLiteral("螺丝"), QStringLiteral("15"), QStringLiteral("3"), QStringLiteral("一号库"))});
        addNewNames(other.s.lists(), sale);
        const CheckResult check = checkDocument(other.s, sale);
        QVERIFY(check.passed());
        QCOMPARE(check.stock.size(), 1);
        QCOMPARE(int(check.stock.first().state), int(StockState::Enough));
        discardPendingNames(other.s.lists(), sale.code);
        QCOMPARE(checkAccountSet(set.db()), QStringList());
    }

    void theBuiltInTypesAreStoredOnceByClientsOpeningTogether()
    {
        TestAccountSet set;
        Session a, b;
        a.AdoConn.open(set.settings());
        b.AdoConn.open(set.settings());
        a.lists().LoadLookupLists(a.AdoConn);
        b.lists().LoadLookupLists(b.AdoConn);
        set.session().lists().LoadLookupLists(set.db());
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1009")), 1);
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1010")), 1);
    }

    void theKeyRefusesATwin()
    {
        TestAccountSet set;
        appendRow(set.db(), QStringLiteral("t_basedata"),
                  {{QStringLiteral("billtype"), 1005},
                   {QStringLiteral("id"), QStringLiteral("GB1")},
                   {QStringLiteral("name"), QStringLiteral("螺丝")}});
        QVERIFY_THROWS_EXCEPTION(DbError, appendRow(set.db(), QStringLiteral("t_basedata"),
                                                    {{QStringLiteral("billtype"), 1005},
                                                     {QStringLiteral("id"), QStringLiteral("GB2")},
                                                     {QStringLiteral("name"), QStringLiteral("螺丝")}}));
        // The same name in another kind of list is another record.
        appendRow(set.db(), QStringLiteral("t_basedata"),
                  {{QStringLiteral("billtype"), 1006},
                   {QStringLiteral("id"), QStringLiteral("UB1")},
                   {QStringLiteral("name"), QStringLiteral("螺丝")}});
    }

    // An account set from before the key, with twins written by two clients: a goods, a warehouse, a
    // customer and a built-in type stored twice, documents, stock, remembered prices and the stock summary
    // under both records. Under moving average the merged goods' lines move at one average afterwards.
    void theUpgradeMergesTwinsAfterASafetyCopy_data()
    {
        QTest::addColumn<bool>("averaging");
        QTest::newRow("最近进价") << false;
        QTest::newRow("移动加权平均") << true;
    }

    void theUpgradeMergesTwinsAfterASafetyCopy()
    {
        QFETCH(bool, averaging);
        DocumentSet set;
        if (averaging)
            setAccountParam(set.db(), costingParamName(), QLatin1String(costingMethodInfo(CostingMethod::MovingAverage).stored));
        Document a = purchase(QStringLiteral("螺丝"), QStringLiteral("10"));
        const QString first = set.saveOk(a);
        Document b =
            newDocument(2001, QStringLiteral("东方五金"),
                        {goodsLine(QStringLiteral("螺丝X"), QStringLiteral("10"), QStringLiteral("4"), QStringLiteral("一号库X"))});
        const QString second = set.saveOk(b);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        // Remembered prices: one pair collides once the twins are one, one only changes its goods.
        const struct
        {
            const char *customer, *goods, *warehouse, *quantity, *price;
        } sales[] = {
            {"客户甲", "螺丝", "一号库", "2", "6"}, {"客户甲X", "螺丝X", "一号库X", "5", "7"}, {"客户乙", "螺丝X", "一号库X", "1", "8"}};
        for (const auto &sale : sales) {
            Document d = newDocument(2002, QString::fromUtf8(sale.customer),
                                     {goodsLine(QString::fromUtf8(sale.goods), QLatin1String(sale.quantity), QLatin1String(sale.price),
                                                QString::fromUtf8(sale.warehouse))});
            QVERIFY(!set.saveOk(d).isEmpty());
        }
        QCOMPARE(set.count(QStringLiteral("t_saleprice")), 3);
        set.db().exec(QStringLiteral("drop index ux_basedata_name"));
        for (const char *twin : {"螺丝X", "一号库X", "客户甲X"})
            Query(set.db(), QStringLiteral("update t_basedata set name=:to where name=:from"))
                .bind(QStringLiteral("to"), QString::fromUtf8(twin).chopped(1))
                .bind(QStringLiteral("from"), QString::fromUtf8(twin))
                .exec();
        appendRow(set.db(), QStringLiteral("t_basedata"),
                  {{QStringLiteral("billtype"), 1009},
                   {QStringLiteral("id"), QStringLiteral("IT01")},
                   {QStringLiteral("name"), QStringLiteral("收入货款")}});
        const QString keptGoods = set.scalar(QStringLiteral("select min(id) from t_basedata where billtype=1005")).toString();
        const QString keptStore = set.scalar(QStringLiteral("select min(id) from t_basedata where billtype=1007")).toString();
        const QString keptCustomer =
            set.scalar(QStringLiteral("select min(id) from t_basedata where billtype=1004 and name='客户甲'")).toString();
        const QString otherCustomer = set.idOf(1004, QStringLiteral("客户乙"));

        const QStringList before = checkAccountSet(set.db());
        QCOMPARE(before.filter(QStringLiteral("重名")).size(), 4);

        const UniqueNamesUpgrade up = ensureUniqueNames(set.db());
        QVERIFY(up.added);
        QCOMPARE(up.mergedRecords, 4);
        QVERIFY(!up.safetyCopy.isEmpty());
        if (!onPostgres()) {
            // The copy is a whole database holding the twins as they were.
            Database copy;
            copy.open(ConnectionSettings::sqlite(up.safetyCopy));
            Query q(copy, QStringLiteral("select count(*) from t_basedata where billtype=1005"));
            q.exec();
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 2);
        } else {
            QCOMPARE(set.count(QStringLiteral("t_basedata_twins"), QStringLiteral("billtype=1005")), 2);
        }

        QCOMPARE(checkAccountSet(set.db()), QStringList());
        QCOMPARE(costingMismatches(set.db()), QStringList());
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1005")), 1);
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1007")), 1);
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1009")), 1);
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1004")), 2);
        QCOMPARE(set.count(QStringLiteral("t_inoutd"), QStringLiteral("name='%1' and storage='%2'").arg(keptGoods, keptStore)), 5);
        QCOMPARE(set.count(QStringLiteral("t_stock")), 1);
        QCOMPARE(set.stock(QStringLiteral("一号库"), QStringLiteral("螺丝")), 12.0);
        // The summary holds the kept records only, and agrees with the lines.
        QCOMPARE(set.count(QStringLiteral("t_stocksum"), QStringLiteral("name<>'%1' or storage<>'%2'").arg(keptGoods, keptStore)), 0);
        QCOMPARE(set.scalar(QStringLiteral("select num from t_stocksum")).toDouble(), 12.0);
        // One remembered price per customer and goods: the kept customer's own, and the other
        // customer's under the kept goods.
        QCOMPARE(set.count(QStringLiteral("t_saleprice")), 2);
        QCOMPARE(set.scalar(QStringLiteral("select price from t_saleprice where customer='%1' and goods='%2'").arg(keptCustomer, keptGoods))
                     .toDouble(),
                 6.0);
        QCOMPARE(
            set.scalar(QStringLiteral("select price from t_saleprice where customer='%1' and goods='%2'").arg(otherCustomer, keptGoods))
                .toDouble(),
            8.0);
        if (averaging) {
            // 10 at 2 and 10 at 4 are one holding now: every sale leaves at the average of 3.
            QCOMPARE(set.count(QStringLiteral("t_inoutd"),
                               QStringLiteral("id in (select id from t_inout where billtype=2002) and abs(cost-3)>0.000001")),
                     0);
        }
        // Upgraded once: a second call finds the key.
        QVERIFY(!ensureUniqueNames(set.db()).added);
        // The reloaded lists offer the name once and later saves use the kept record.
        set.session().lists().LoadLookupLists(set.db());
        Document c = purchase(QStringLiteral("螺丝"), QStringLiteral("5"));
        QVERIFY(!set.saveOk(c).isEmpty());
        QCOMPARE(set.stock(QStringLiteral("一号库"), QStringLiteral("螺丝")), 17.0);
        QCOMPARE(checkAccountSet(set.db()), QStringList());
    }
};

VELMORA_TEST(TestUniqueNames)
#include "tst_unique_names.moc"
