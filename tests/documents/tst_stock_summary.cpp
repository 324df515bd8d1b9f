/*
 * Tests the t_stocksum summary table, which triggers on SQLite, or functions dropped with cascade
 * on the other engine, keep in step with document heads and lines. fillBooks writes a fixed
 * history of opening stock, purchase, sale, return and transfer. sumsOf adds up the summary rows
 * for one goods and warehouse, and stockSummaryMismatches compares the summary with the lines. The
 * tests cover re-saves and deletes, head and line writes in either order, rebuilding the table for
 * a set that lacks it, and a cost-only change that the triggers leave to correctStockValues.
 */
#include "document_fixture.h"

#include "data/schema_upgrade.h"
#include "data/stock_summary.h"
#include "documents/integrity.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Builds a goods line that also carries a cost, which the summary uses as the stock value of sold
// and returned lines.
DocumentLine sold(const QString &goods, const QString &quantity, const QString &price, const QString &warehouse, const QString &cost)
{
    DocumentLine l = goodsLine(goods, quantity, price, warehouse);
    l.cost = cost;
    return l;
}

// Holds the summed summary columns for one goods and warehouse. The t-prefixed fields count
// transfers apart from ordinary lines, and every field starts at zero.
struct Sums
{
    int lines = 0;
    double num = 0, stockvalue = 0, linevalue = 0;
    int tlines = 0;
    double tnum = 0, tstockvalue = 0;
};

// Sums the summary rows for the goods and warehouse, looked up by name under kinds 1005 and 1007.
// It returns all zeros when the query yields no row.
Sums sumsOf(DocumentSet &set, const QString &goods, const QString &warehouse)
{
    Query q(set.db(), QStringLiteral("select sum(lines) as lines,sum(num) as num,sum(stockvalue) as stockvalue,"
                                     "sum(linevalue) as linevalue,sum(tlines) as tlines,sum(tnum) as tnum,"
                                     "sum(tstockvalue) as tstockvalue from t_stocksum where name=:n and storage=:s"));
    q.bind(QStringLiteral("n"), set.idOf(1005, goods)).bind(QStringLiteral("s"), set.idOf(1007, warehouse)).exec();
    Sums s;
    if (q.next()) {
        s = {int(q.number(QStringLiteral("lines"))), q.number(QStringLiteral("num")),         q.number(QStringLiteral("stockvalue")),
             q.number(QStringLiteral("linevalue")),  int(q.number(QStringLiteral("tlines"))), q.number(QStringLiteral("tnum")),
             q.number(QStringLiteral("tstockvalue"))};
    }
    return s;
}

// Removes the summary table and whatever keeps it updated, to reproduce an account set from before
// the summary existed.
void dropSummary(Database &db)
{
    if (db.engine() == Engine::Sqlite) {
        for (const char *t : {"tr_stocksum_line_insert", "tr_stocksum_line_delete", "tr_stocksum_line_update", "tr_stocksum_head_insert",
                              "tr_stocksum_head_delete", "tr_stocksum_head_update"})
            db.exec(QStringLiteral("drop trigger ") + QLatin1String(t));
    } else {
        // Dropping the functions with cascade also removes the triggers that call them.
        db.exec(QStringLiteral("drop function f_stocksum_line() cascade"));
        db.exec(QStringLiteral("drop function f_stocksum_head() cascade"));
    }
    db.exec(QStringLiteral("drop table t_stocksum"));
}

// Opening stock 10 at 2 in A库, a purchase of 5 at 3, a sale of 4 at 9 (cost 2.2), a sales return of 1,
// and a transfer of 3 from A库 to B库 (cost 2.5 each).
void fillBooks(DocumentSet &set)
{
    // Opening stock of 10 at 2 in A库, for a value of 20.
    QVERIFY(!set.openingStock(QStringLiteral("台灯"), QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("A库")).isEmpty());
    Document purchase = newDocument(2001, QStringLiteral("供应商甲"),
                                    {goodsLine(QStringLiteral("台灯"), QStringLiteral("5"), QStringLiteral("3"), QStringLiteral("A库"))});
    QVERIFY(!set.saveOk(purchase).isEmpty());
    Document sale =
        newDocument(2002, QStringLiteral("客户乙"),
                    {sold(QStringLiteral("台灯"), QStringLiteral("4"), QStringLiteral("9"), QStringLiteral("A库"), QStringLiteral("2.2"))});
    QVERIFY(!set.saveOk(sale).isEmpty());
    Document back =
        newDocument(9202, QStringLiteral("客户乙"),
                    {sold(QStringLiteral("台灯"), QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("A库"), QStringLiteral("2.2"))});
    QVERIFY(!set.saveOk(back).isEmpty());
    Document transfer = newDocument(
        2012, QString(),
        {transferLine(QStringLiteral("台灯"), QStringLiteral("3"), QStringLiteral("2.5"), QStringLiteral("A库"), QStringLiteral("B库"))});
    const QString id = set.saveOk(transfer);
    QVERIFY(!id.isEmpty());
    // The transfer form keeps no cost; a cost on the line is moved at that value.
    Query(set.db(), QStringLiteral("update t_inoutd set cost=2.5 where id=:id")).bind(QStringLiteral("id"), id).exec();
}

} // namespace

class TestStockSummary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Saves, re-saves, deletions and a line update keep the summary equal to the lines, with the
    // figures the stock reports show.
    void followsEveryDocumentChange()
    {
        DocumentSet set;
        fillBooks(set);
        // An empty list means that no summary row disagrees with the lines.
        QCOMPARE(stockSummaryMismatches(set.db()), QStringList());

        const Sums a = sumsOf(set, QStringLiteral("台灯"), QStringLiteral("A库"));
        QCOMPARE(a.lines, 4);
        // A库 quantity is opening 10 + purchase 5 − sale 4 + return 1 = 12, over 4 lines. The
        // transfer line is counted separately in tlines.
        QCOMPARE(a.num, 10.0 + 5 - 4 + 1);
        // The stock value takes sold and returned lines at their cost of 2.2: 20 + 15 − 8.8 + 2.2
        // = 28.4.
        QCOMPARE(a.stockvalue, 20.0 + 15 - 4 * 2.2 + 2.2);
        // The line value takes lines at their amount instead: 20 + 15 − 36 + 9 = 8.
        QCOMPARE(a.linevalue, 20.0 + 15 - 36 + 9);
        QCOMPARE(a.tlines, 1);
        // The transfer counts −3 and −7.5 in the source warehouse and +3 and +7.5 in B库, which has
        // no ordinary lines.
        QCOMPARE(a.tnum, -3.0);
        QCOMPARE(a.tstockvalue, -7.5);
        const Sums b = sumsOf(set, QStringLiteral("台灯"), QStringLiteral("B库"));
        QCOMPARE(b.lines, 0);
        QCOMPARE(b.tlines, 1);
        QCOMPARE(b.tnum, 3.0);
        QCOMPARE(b.tstockvalue, 7.5);

        // Re-saving the purchase with another quantity, then deleting the sale.
        const QString purchaseId = set.scalar(QStringLiteral("select id from t_inout where billtype=2001")).toString();
        Document purchase = loadDocument(set.session(), 2001, purchaseId);
        purchase.lines[0].quantity = QStringLiteral("7");
        // Totals are recomputed before the re-save so that the purchase amount follows the new
        // quantity of 7.
        computeTotals(purchase);
        QVERIFY(set.save(purchase, 2).ok);
        deleteDocuments(set.session(), 2002, {set.scalar(QStringLiteral("select id from t_inout where billtype=2002")).toString()});
        QCOMPARE(stockSummaryMismatches(set.db()), QStringList());
        const Sums after = sumsOf(set, QStringLiteral("台灯"), QStringLiteral("A库"));
        QCOMPARE(after.lines, 3);
        // With the purchase at 7 and the sale gone: quantity 10 + 7 + 1 = 18, stock value 20 + 21
        // + 2.2 = 43.2, and 3 lines.
        QCOMPARE(after.num, 10.0 + 7 + 1);
        QCOMPARE(after.stockvalue, 20.0 + 21 + 2.2);
    }

    // Whichever of head and line is written or removed first, a line counts exactly while both exist.
    void anyWriteOrderCounts()
    {
        DocumentSet set;
        fillBooks(set);
        const Sums before = sumsOf(set, QStringLiteral("台灯"), QStringLiteral("A库"));
        const QString goods = set.idOf(1005, QStringLiteral("台灯"));
        const QString warehouse = set.idOf(1007, QStringLiteral("A库"));
        {
            // Inside one transaction, the line is written before its head exists.
            Transaction t(set.db());
            appendRow(set.db(), QStringLiteral("t_inoutd"),
                      {{QStringLiteral("id"), QStringLiteral("X1")},
                       {QStringLiteral("name"), goods},
                       {QStringLiteral("storage"), warehouse},
                       {QStringLiteral("num"), 2.0},
                       {QStringLiteral("unitprice"), 4.0},
                       {QStringLiteral("price"), 8.0}});
            // A line with no head yet does not change the summary.
            QCOMPARE(sumsOf(set, QStringLiteral("台灯"), QStringLiteral("A库")).num, before.num);
            // Adding the head makes the waiting line count, so the quantity rises by 2 and the
            // value by 8 after commit.
            appendRow(set.db(), QStringLiteral("t_inout"),
                      {{QStringLiteral("billtype"), 2001}, {QStringLiteral("id"), QStringLiteral("X1")}});
            t.commit();
        }
        QCOMPARE(sumsOf(set, QStringLiteral("台灯"), QStringLiteral("A库")).num, before.num + 2);
        QCOMPARE(sumsOf(set, QStringLiteral("台灯"), QStringLiteral("A库")).stockvalue, before.stockvalue + 8);
        // The head goes first: the line no longer counts, and removing it then changes nothing.
        set.db().exec(QStringLiteral("delete from t_inout where id='X1'"));
        // Deleting the head first takes the line's 2 units out of the summary at once.
        QCOMPARE(sumsOf(set, QStringLiteral("台灯"), QStringLiteral("A库")).num, before.num);
        set.db().exec(QStringLiteral("delete from t_inoutd where id='X1'"));
        const Sums after = sumsOf(set, QStringLiteral("台灯"), QStringLiteral("A库"));
        QCOMPARE(after.lines, before.lines);
        QCOMPARE(after.num, before.num);
        QCOMPARE(after.stockvalue, before.stockvalue);
        QCOMPARE(stockSummaryMismatches(set.db()), QStringList());
    }

    // An account set made before the summary existed gets it, filled, once; a wrong row is a finding of
    // the account-set check.
    void olderAccountSetIsUpgradedAndChecked()
    {
        DocumentSet set;
        fillBooks(set);
        const Sums kept = sumsOf(set, QStringLiteral("台灯"), QStringLiteral("A库"));
        dropSummary(set.db());

        // ensureStockSummary returns true when it creates and fills the table, and false when the
        // table is already present.
        QVERIFY(ensureStockSummary(set.db()));
        QVERIFY(!ensureStockSummary(set.db()));
        const Sums rebuilt = sumsOf(set, QStringLiteral("台灯"), QStringLiteral("A库"));
        // The rebuilt figures must equal those the triggers had kept before the drop.
        QCOMPARE(rebuilt.lines, kept.lines);
        QCOMPARE(rebuilt.num, kept.num);
        QCOMPARE(rebuilt.stockvalue, kept.stockvalue);
        QCOMPARE(rebuilt.tstockvalue, kept.tstockvalue);
        QCOMPARE(checkAccountSet(set.db()), QStringList());

        // The new triggers are in place: a further document keeps it right.
        Document purchase =
            newDocument(2001, QStringLiteral("供应商甲"),
                        {goodsLine(QStringLiteral("台灯"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("B库"))});
        QVERIFY(!set.saveOk(purchase).isEmpty());
        QCOMPARE(stockSummaryMismatches(set.db()), QStringList());

        // Adding 1 to every row with ordinary lines makes the summary disagree with the lines.
        set.db().exec(QStringLiteral("update t_stocksum set num=num+1 where lines>0"));
        const QStringList findings = checkAccountSet(set.db());
        QVERIFY(!findings.isEmpty());
        // The first finding is the summary check, identified by the text it contains.
        QVERIFY2(findings.first().contains(QStringLiteral("库存汇总")), qPrintable(findings.join(QLatin1Char('\n'))));
    }

    // The line trigger follows every column the summary reads but cost: re-costing writes thousands of
    // costs and corrects the value sums of the goods once (correctStockValues). Existing account sets get
    // that trigger by a one-time upgrade.
    void costAloneIsCorrectedByItsWriter_data()
    {
        // Each row is an update applied to the sale's lines, and whether the triggers keep the
        // summary right after it.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("followed");
        QTest::newRow("quantity") << QStringLiteral("num=num+1") << true;
        QTest::newRow("unit price and amount") << QStringLiteral("unitprice=4,price=20") << true;
        QTest::newRow("warehouse") << QStringLiteral("storage=(select id from t_basedata where billtype=1007 and name='B库')") << true;
        QTest::newRow("cost alone") << QStringLiteral("cost=cost+1") << false;
    }
    void costAloneIsCorrectedByItsWriter()
    {
        QFETCH(QString, change);
        QFETCH(bool, followed);
        DocumentSet set;
        fillBooks(set);
        // Clearing these parameters makes the upgrade think it has not run yet.
        set.db().exec(QStringLiteral("delete from t_param where name in ('upgrade.version','upgrade.stocksum-cost-untriggered')"));
        // The first upgrade reports the one step it applied, and a second run reports nothing.
        QCOMPARE(upgradeAccountSet(set.db()), QStringList{QStringLiteral("stocksum-cost-untriggered")});
        QCOMPARE(upgradeAccountSet(set.db()), QStringList());
        QCOMPARE(stockSummaryMismatches(set.db()), QStringList());

        const Sums before = sumsOf(set, QStringLiteral("台灯"), QStringLiteral("A库"));
        // The sale: its cost counts in the value sums under either method.
        set.db().exec(QStringLiteral("update t_inoutd set %1 where id in (select id from t_inout where billtype=2002)").arg(change));
        // Every change except cost alone is followed by the triggers, so nothing is left to check.
        if (followed) {
            QCOMPARE(stockSummaryMismatches(set.db()), QStringList());
            return;
        }
        const Sums stale = sumsOf(set, QStringLiteral("台灯"), QStringLiteral("A库"));
        // A cost-only update leaves the stock value as it was and produces exactly one mismatch.
        QCOMPARE(stale.stockvalue, before.stockvalue);
        QCOMPARE(stockSummaryMismatches(set.db()).size(), 1);

        // correctStockValues recomputes the value sums for the one goods id.
        correctStockValues(set.db(), set.idOf(1005, QStringLiteral("台灯")));
        QCOMPARE(stockSummaryMismatches(set.db()), QStringList());
        // The sale's 4 units now go out at a cost 1 higher, so A库 stock value drops by 4 × 1 = 4.
        QCOMPARE(sumsOf(set, QStringLiteral("台灯"), QStringLiteral("A库")).stockvalue, before.stockvalue - 4);
    }
};

VELMORA_TEST(TestStockSummary)
#include "tst_stock_summary.moc"
