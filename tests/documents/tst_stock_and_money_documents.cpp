/*
 * Tests that saving, changing and deleting documents moves stock and writes balance rows as
 * expected. The documents are stock transfers, opening stock, receipts and payments, and opening
 * receivables and payables. Each test builds a fresh DocumentSet, saves documents through it, and
 * reads back the t_stock, t_inout, t_inoutd and t_balance tables directly. A later save passes 2
 * as its second argument and changes an existing document. deleteDocuments undoes both the stock
 * and the balance effects, and a delete that fails partway must leave every table as it was.
 */
#include "document_fixture.h"

using namespace velmora;
using namespace velmora::test;

// Each slot sets up its own DocumentSet, so no state carries from one test to the next.
class TestStockAndMoneyDocuments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // 4 units from A (holding 10) to B (holding none) at 2.5; then changed to 3; then deleted.
    void transferMovesStockBothWays()
    {
        // Before the transfer, A库 holds 10 and C库 holds 1 of the goods, both at unit price 2. B库
        // holds nothing.
        DocumentSet set;
        set.openingStock(QStringLiteral("台灯"), QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("A库"));
        set.openingStock(QStringLiteral("台灯"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("C库"));
        // transferUnitPriceFor returns the value held in the given warehouse: 2 for A库 and "0" for
        // B库, which has no stock.
        QCOMPARE(transferUnitPriceFor(set.session(), QStringLiteral("A库"), QStringLiteral("台灯")), QStringLiteral("2"));
        QCOMPARE(transferUnitPriceFor(set.session(), QStringLiteral("B库"), QStringLiteral("台灯")), QStringLiteral("0"));

        // The trailing empty DocumentLine is saved without effect, as the single stored line
        // checked below shows.
        Document d = newDocument(
            2012, QString(),
            {transferLine(QStringLiteral("台灯"), QStringLiteral("4"), QStringLiteral("2.5"), QStringLiteral("A库"), QStringLiteral("B库")),
             DocumentLine()});
        d.purpose = QStringLiteral("调货");
        const QString id = set.saveOk(d);
        // The first transfer number ends in 00001, so numbering starts fresh in every new set.
        QCOMPARE(id, QStringLiteral("DB26031500001"));
        // The stock moves one way: A库 goes from 10 to 6 and B库 from 0 to 4.
        QCOMPARE(set.stock(QStringLiteral("A库"), QStringLiteral("台灯")), 6.0);
        QCOMPARE(set.stock(QStringLiteral("B库"), QStringLiteral("台灯")), 4.0);
        // The unit value becomes 2.5 in all three warehouses, including C库, which the transfer
        // never touched.
        for (const QString &w : {QStringLiteral("A库"), QStringLiteral("B库"), QStringLiteral("C库")})
            QCOMPARE(set.stockUnitValue(w, QStringLiteral("台灯")), 2.5);
        // A transfer writes no balance row and stores exactly one line.
        QCOMPARE(set.count(QStringLiteral("t_balance"), QStringLiteral("id='%1'").arg(id)), 0);
        QCOMPARE(set.count(QStringLiteral("t_inoutd"), QStringLiteral("id='%1'").arg(id)), 1);
        Query line(set.db(), QStringLiteral("select * from t_inoutd where id=:id"));
        line.bind(QStringLiteral("id"), id).exec();
        QVERIFY(line.next());
        // The source warehouse is stored in storage and the destination in storage1, both as ids
        // looked up under kind 1007.
        QCOMPARE(line.text(QStringLiteral("storage")), set.idOf(1007, QStringLiteral("A库")));
        QCOMPARE(line.text(QStringLiteral("storage1")), set.idOf(1007, QStringLiteral("B库")));
        // The stored line amount is quantity times unit price: 4 × 2.5 = 10. The head's give field
        // stays 0.
        QCOMPARE(line.number(QStringLiteral("price")), 10.0);
        QCOMPARE(set.scalar(QStringLiteral("select give from t_inout where id='%1'").arg(id)).toDouble(), 0.0);

        // Reloading must restore the destination warehouse and the purpose, because the re-save
        // below depends on both.
        Document changed = loadDocument(set.session(), 2012, id);
        QCOMPARE(changed.lines.size(), 1);
        QCOMPARE(changed.lines[0].warehouseTo, QStringLiteral("B库"));
        QCOMPARE(changed.purpose, QStringLiteral("调货"));
        // Changing the quantity from 4 to 3 reverses the old movement before applying the new one,
        // so A库 = 10 − 3 = 7 and B库 = 3.
        changed.lines[0].quantity = QStringLiteral("3");
        QVERIFY(set.save(changed, 2).ok);
        QCOMPARE(set.stock(QStringLiteral("A库"), QStringLiteral("台灯")), 7.0);
        QCOMPARE(set.stock(QStringLiteral("B库"), QStringLiteral("台灯")), 3.0);

        // Deleting the document gives all the stock back (A库 10, B库 0) and removes both the head
        // and its lines.
        deleteDocuments(set.session(), 2012, {id});
        QCOMPARE(set.stock(QStringLiteral("A库"), QStringLiteral("台灯")), 10.0);
        QCOMPARE(set.stock(QStringLiteral("B库"), QStringLiteral("台灯")), 0.0);
        QCOMPARE(set.count(QStringLiteral("t_inout"), QStringLiteral("billtype=2012")), 0);
        QCOMPARE(set.count(QStringLiteral("t_inoutd"), QStringLiteral("id='%1'").arg(id)), 0);
    }

    // A transfer whose source and destination are the same warehouse must fail the check, not the
    // save.
    void transferRefusesOneWarehouse()
    {
        DocumentSet set;
        Document d = newDocument(
            2012, QString(),
            {transferLine(QStringLiteral("台灯"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("B库"), QStringLiteral("B库"))});
        // After the prepend, the faulty transfer is at index 1, and the reported line confirms
        // that the empty row was skipped.
        d.lines.prepend(DocumentLine()); // a row without goods is not compared
        const CheckResult r = checkDocument(set.session(), d);
        QCOMPARE(r.message, QStringLiteral("两个货位不能一样，请重新选择！"));
        QCOMPARE(r.focus, CheckFocus::Line);
        QCOMPARE(r.line, 1);
        QCOMPARE(r.column, 4);
    }

    // 100 units at 3 in A, then changed to 80: stock and the 期初库存 balance row follow.
    void openingStock()
    {
        DocumentSet set;
        // Opening stock of 100 at a unit price of 3, with a separate cost of 2.8 on the line.
        Document d = newDocument(8002, QString(),
                                 {goodsLine(QStringLiteral("台灯"), QStringLiteral("100"), QStringLiteral("3"), QStringLiteral("A库"))});
        // The cost is stored on the line as given, while stock value comes from the unit price.
        d.lines[0].cost = QStringLiteral("2.8");
        const QString id = set.saveOk(d);
        QCOMPARE(id, QStringLiteral("FG26031500001"));
        QCOMPARE(set.stock(QStringLiteral("A库"), QStringLiteral("台灯")), 100.0);
        QCOMPARE(set.stockUnitValue(QStringLiteral("A库"), QStringLiteral("台灯")), 3.0);
        // The stock row holds the total value, 100 × 3 = 300.
        QCOMPARE(set.scalar(QStringLiteral("select price from t_stock")).toDouble(), 300.0);
        QCOMPARE(set.scalar(QStringLiteral("select cost from t_inoutd")).toDouble(), 2.8);
        Query bal(set.db(), QStringLiteral("select * from t_balance where billtype=8002"));
        bal.exec();
        QVERIFY(bal.next());
        QCOMPARE(bal.text(QStringLiteral("type")), QStringLiteral("期初库存"));
        QCOMPARE(bal.text(QStringLiteral("mode")), QStringLiteral("支出"));
        QCOMPARE(bal.text(QStringLiteral("depa")), QString());
        // The balance row records the value as outprice (300), with no partner and a mustprice of
        // 0.
        QCOMPARE(bal.number(QStringLiteral("outprice")), 300.0);
        QCOMPARE(bal.number(QStringLiteral("mustprice")), 0.0);

        // Re-saving with 80 rewrites the one balance row in place to 80 × 3 = 240, so no second
        // row is added.
        d.lines[0].quantity = QStringLiteral("80");
        QVERIFY(set.save(d, 2).ok);
        QCOMPARE(set.stock(QStringLiteral("A库"), QStringLiteral("台灯")), 80.0);
        QCOMPARE(set.scalar(QStringLiteral("select outprice from t_balance where billtype=8002")).toDouble(), 240.0);
        QCOMPARE(set.count(QStringLiteral("t_balance")), 1);
    }

    // Each row gives the document code, the type name, the kind under which that type is stored,
    // the expected type id, the balance mode, the in/out amounts and the expected document number.
    void receiptsAndPayments_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("typeKind");
        QTest::addColumn<QString>("typeId");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("inPrice");
        QTest::addColumn<double>("outPrice");
        QTest::addColumn<QString>("number");
        // A built-in type keeps its fixed id, while a type unknown to the set is created on save
        // and numbered like a document.
        QTest::newRow("receipt, built-in type") << 2003 << "收入货款" << 1009 << "IT01"
                                                << "收入" << 300.0 << 0.0 << "RR26031500001";
        QTest::newRow("receipt, new type") << 2003 << "利息" << 1009 << "IT26031500001"
                                           << "收入" << 300.0 << 0.0 << "RR26031500001";
        QTest::newRow("payment, new type") << 2004 << "运费" << 1010 << "OT26031500001"
                                           << "支出" << 0.0 << 300.0 << "RP26031500001";
    }

    void receiptsAndPayments()
    {
        QFETCH(int, code);
        QFETCH(QString, type);
        QFETCH(int, typeKind);
        DocumentSet set;
        // The partner 往来甲 does not exist yet, and saving creates it.
        Document d = newDocument(code, QStringLiteral("往来甲"));
        d.type = type;
        d.amount = QStringLiteral("300");
        d.remark = QStringLiteral("现金");
        const SaveResult r = set.save(d);
        QVERIFY2(r.ok, qPrintable(r.fullMessage()));
        QTEST(r.id, "number");
        QTEST(set.idOf(typeKind, type), "typeId");
        // The new partner is created under kind 1004 with an id starting with CB for code 2003, or
        // under kind 1001 with an id starting with SB otherwise.
        QCOMPARE(set.idOf(code == 2003 ? 1004 : 1001, QStringLiteral("往来甲")).left(2),
                 code == 2003 ? QStringLiteral("CB") : QStringLiteral("SB"));

        Query bal(set.db(), QStringLiteral("select * from t_balance where id=:id"));
        bal.bind(QStringLiteral("id"), r.id).exec();
        QVERIFY(bal.next());
        QCOMPARE(bal.integer(QStringLiteral("billtype")), code);
        QCOMPARE(bal.text(QStringLiteral("type")), type);
        QTEST(bal.text(QStringLiteral("mode")), "mode");
        QTEST(bal.number(QStringLiteral("inprice")), "inPrice");
        QTEST(bal.number(QStringLiteral("outprice")), "outPrice");
        QCOMPARE(bal.number(QStringLiteral("mustprice")), 0.0);
        // The operator stored on the balance row is the session's user, which the document itself
        // never sets.
        QCOMPARE(bal.text(QStringLiteral("operator")), QStringLiteral("王会计"));
        QCOMPARE(bal.text(QStringLiteral("remark")), QStringLiteral("现金"));

        // Changing the amount rewrites the row; letters in it fail the save and change nothing.
        Document again = loadDocument(set.session(), code, r.id);
        QCOMPARE(again.type, type);
        QCOMPARE(again.amount, QStringLiteral("300"));
        again.amount = QStringLiteral("250");
        QVERIFY(set.save(again, 2).ok);
        // The amount column that changes depends on the code: inprice for a receipt, outprice for
        // a payment. It goes from 300 to 250.
        QCOMPARE(set.scalar(QStringLiteral("select %1 from t_balance where id='%2'").arg(code == 2003 ? "inprice" : "outprice", r.id))
                     .toDouble(),
                 250.0);
        // A non-numeric amount makes the update fail with the message shown, and the stored amount
        // stays at 250.
        again.amount = QStringLiteral("二百");
        const SaveResult bad = set.save(again, 2);
        QVERIFY(!bad.ok);
        QCOMPARE(bad.message, QStringLiteral("数据更新失败！"));
        QCOMPARE(set.scalar(QStringLiteral("select %1 from t_balance where id='%2'").arg(code == 2003 ? "inprice" : "outprice", r.id))
                     .toDouble(),
                 250.0);
        QCOMPARE(set.count(QStringLiteral("t_balance")), 1);
    }

    // Opening receivables and payables record the amount in mustprice, not in inprice or outprice.
    void openingReceivablesAndPayables_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("number");
        QTest::newRow("receivable") << 8003 << "期初债权"
                                    << "收入"
                                    << "FR26031500001";
        QTest::newRow("payable") << 8004 << "期初债务"
                                 << "支出"
                                 << "FP26031500001";
    }

    void openingReceivablesAndPayables()
    {
        QFETCH(int, code);
        DocumentSet set;
        Document d = newDocument(code, QStringLiteral("往来甲"));
        d.amount = QStringLiteral("500");
        const SaveResult r = set.save(d);
        QVERIFY2(r.ok, qPrintable(r.fullMessage()));
        QTEST(r.id, "number");
        // A second opening document for the same partner adds another row rather than replacing
        // the first.
        Document second = newDocument(code, QStringLiteral("往来甲"));
        second.amount = QStringLiteral("120");
        QVERIFY(set.save(second).ok);

        const QString partner = set.idOf(code == 8003 ? 1004 : 1001, QStringLiteral("往来甲"));
        // The partner's mustprice rows add up to 500 + 120 = 620.
        QCOMPARE(set.scalar(QStringLiteral("select sum(mustprice) from t_balance where depa='%1'").arg(partner)).toDouble(), 620.0);
        Query bal(set.db(), QStringLiteral("select * from t_balance where id=:id"));
        bal.bind(QStringLiteral("id"), r.id).exec();
        QVERIFY(bal.next());
        QTEST(bal.text(QStringLiteral("type")), "type");
        QTEST(bal.text(QStringLiteral("mode")), "mode");
        QCOMPARE(bal.number(QStringLiteral("inprice")), 0.0);
        QCOMPARE(bal.number(QStringLiteral("outprice")), 0.0);

        // Re-saving the first document with 450 replaces its 500, so the sum becomes 450 + 120 =
        // 570 and there are still two rows.
        d.amount = QStringLiteral("450");
        QVERIFY(set.save(d, 2).ok);
        QCOMPARE(set.scalar(QStringLiteral("select sum(mustprice) from t_balance where depa='%1'").arg(partner)).toDouble(), 570.0);
        QCOMPARE(set.count(QStringLiteral("t_balance")), 2);
        // headerValues lists the number, date, partner, amount, two further header fields and the
        // operator, reflecting the re-saved amount.
        QCOMPARE(d.headerValues(), (QStringList{r.id, QStringLiteral("2026-03-10"), QStringLiteral("往来甲"), QStringLiteral("450"),
                                                QStringLiteral("张三"), QString(), QStringLiteral("王会计")}));
    }

    // Three bills deleted together give their stock back and take their balance rows with them.
    void multiDelete()
    {
        DocumentSet set;
        // Fifty in stock at 3 before any of the 9202 documents.
        set.openingStock(QStringLiteral("台灯"), QStringLiteral("50"), QStringLiteral("3"), QStringLiteral("A库"));
        QStringList ids;
        // Each 9202 line adds to stock, as the 67 below shows: 50 + 1 + 2 + 4 + 10.
        for (const QString &q : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")}) {
            Document d = newDocument(9202, QStringLiteral("客户乙"),
                                     {goodsLine(QStringLiteral("台灯"), q, QStringLiteral("8"), QStringLiteral("A库"))});
            ids << set.saveOk(d);
        }
        Document keep = newDocument(9202, QStringLiteral("客户乙"),
                                    {goodsLine(QStringLiteral("台灯"), QStringLiteral("10"), QStringLiteral("8"), QStringLiteral("A库"))});
        const QString kept = set.saveOk(keep);
        // documentCodeOf returns the code of a stored document, and 0 once it is gone.
        QCOMPARE(set.stock(QStringLiteral("A库"), QStringLiteral("台灯")), 67.0);
        QCOMPARE(documentCodeOf(set.db(), ids[1]), 9202);

        // The ids are passed in reverse order. The three deleted documents remove 1 + 2 + 4 = 7,
        // leaving 60.
        deleteDocuments(set.session(), 9202, {ids[2], ids[1], ids[0]});
        QCOMPARE(set.stock(QStringLiteral("A库"), QStringLiteral("台灯")), 60.0);
        QCOMPARE(set.count(QStringLiteral("t_inout"), QStringLiteral("billtype=9202")), 1);
        QCOMPARE(set.count(QStringLiteral("t_balance"), QStringLiteral("billtype=9202")), 1);
        QCOMPARE(set.scalar(QStringLiteral("select id from t_balance where billtype=9202")).toString(), kept);
        // Only two lines remain: the opening-stock line and the kept document's line.
        QCOMPARE(set.count(QStringLiteral("t_inoutd")), 2);
        QCOMPARE(documentCodeOf(set.db(), ids[1]), 0);

        // Money documents: the head delete removes their balance row.
        Document receipt = newDocument(2003, QStringLiteral("客户乙"));
        // A money document has no lines, so deleting its head is what removes its balance row.
        receipt.type = QStringLiteral("收入货款");
        receipt.amount = QStringLiteral("5");
        const QString rid = set.saveOk(receipt);
        QCOMPARE(documentCodeOf(set.db(), rid), 2003);
        deleteDocuments(set.session(), 2003, {rid});
        QCOMPARE(set.count(QStringLiteral("t_balance"), QStringLiteral("billtype=2003")), 0);
    }

    // A deletion that fails on its first document's balance row rolls back what it had already done.
    void failedMultiDeleteLeavesEverything()
    {
        DocumentSet set;
        QStringList ids;
        // Two purchases of 3 and 5 into A库, for a stock of 8.
        for (const QString &q : {QStringLiteral("3"), QStringLiteral("5")}) {
            Document d = newDocument(2001, QStringLiteral("供应商甲"),
                                     {goodsLine(QStringLiteral("台灯"), q, QStringLiteral("2"), QStringLiteral("A库"))});
            ids << set.saveOk(d);
        }
        // Renaming t_balance makes any statement on it fail, so the delete throws when it reaches
        // the first document's balance row.
        set.db().exec(QStringLiteral("alter table t_balance rename to t_balance_kept"));
        const int lines = set.count(QStringLiteral("t_inoutd"));
        bool failed = false;
        try {
            deleteDocuments(set.session(), 2001, {ids[1], ids[0]});
        } catch (const DbError &) {
            failed = true;
        }
        QVERIFY(failed);
        // The transaction is closed after the failure, and the counts below show that it was
        // rolled back.
        QVERIFY(!set.db().inTransaction());
        QCOMPARE(set.count(QStringLiteral("t_inout")), 2);
        QCOMPARE(set.count(QStringLiteral("t_inoutd")), lines);
        QCOMPARE(set.count(QStringLiteral("t_balance_kept")), 2);
        // Stock is still 3 + 5 = 8, so no partial stock reversal survived.
        QCOMPARE(set.stock(QStringLiteral("A库"), QStringLiteral("台灯")), 8.0);
    }
};

VELMORA_TEST(TestStockAndMoneyDocuments)
#include "tst_stock_and_money_documents.moc"
