/*
 * Exercises the save, check, load and totals paths of goods bills on a DocumentSet fixture, whose
 * save, stock, idOf, count and footprint helpers read back what a save wrote. A document is built
 * with newDocument and goodsLine, then either saved in one step or taken through the steps a form
 * takes: addNewNames puts typed names into the lookup lists as pending, checkDocument returns a
 * message with a focus field plus one stock entry per line, answerStockQuestions asks those
 * questions in order, and storeDocument writes. Tests then read t_inout, t_inoutd, t_stock and
 * t_balance directly, and loadDocument reads a bill back the way the form shows it.
 */
#include "document_fixture.h"

#include "data/posting.h"
#include "documents/sale_prices.h"

using namespace velmora;
using namespace velmora::test;

class TestGoodsBills : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A purchase bill typed with a new supplier, goods, units, warehouse and handler.
    void purchaseBillCreatesMasterDataAndPostings()
    {
        DocumentSet set;
        // Every name in this bill is new to the set, so the save must create the supplier, both
        // goods, both units, the warehouse and the handler before it writes the bill.
        Document d = newDocument(
            2001, QStringLiteral("华联文具"),
            {goodsLine(QStringLiteral("笔记本"), QStringLiteral("10"), QStringLiteral("2.5"), QStringLiteral("一号库"),
                       QStringLiteral("本")),
             goodsLine(QStringLiteral("钢笔"), QStringLiteral("4"), QStringLiteral("12"), QStringLiteral("一号库"), QStringLiteral("支"))});
        d.voucher = QStringLiteral("V-7");
        d.purpose = QStringLiteral("补货");
        d.remark = QStringLiteral("月初进货?备用");
        // 30 of the 73 total is settled at once; for a purchase it lands in the bill's give column
        // and in the balance row's outprice.
        d.settled = QStringLiteral("30");
        const SaveResult r = set.save(d);
        QVERIFY2(r.ok, qPrintable(r.fullMessage()));
        QCOMPARE(r.message, QStringLiteral("新增成功，是否继续？"));
        // An id is a two-letter prefix per kind, then six digits shared by every id drawn in this
        // fixture, then a five-digit counter per prefix; this is the first purchase bill, so its
        // counter is 00001.
        QCOMPARE(r.id, QStringLiteral("RU26031500001"));
        QCOMPARE(d.id, r.id);
        // total = 10 × 2.5 + 4 × 12 = 25 + 48 = 73, written back as text without trailing zeros.
        QCOMPARE(d.total, QStringLiteral("73"));

        // Master data: numbered per kind; within a kind the last typed name gets the smallest number.
        QCOMPARE(set.idOf(1001, QStringLiteral("华联文具")), QStringLiteral("SB26031500001"));
        // The goods typed second gets counter 00001 and the one typed first gets 00002, so new
        // names of one kind are numbered from the last typed backwards; the two units follow the
        // same order.
        QCOMPARE(set.idOf(1005, QStringLiteral("钢笔")), QStringLiteral("GB26031500001"));
        QCOMPARE(set.idOf(1005, QStringLiteral("笔记本")), QStringLiteral("GB26031500002"));
        QCOMPARE(set.idOf(1006, QStringLiteral("支")), QStringLiteral("UB26031500001"));
        QCOMPARE(set.idOf(1006, QStringLiteral("本")), QStringLiteral("UB26031500002"));
        QCOMPARE(set.idOf(1007, QStringLiteral("一号库")), QStringLiteral("TB26031500001"));
        QCOMPARE(set.idOf(1008, QStringLiteral("张三")), QStringLiteral("HB26031500001"));
        // t_seqn keeps one row per prefix, holding the kind's display name.
        QCOMPARE(set.scalar(QStringLiteral("select name from t_seqn where prefix='TB'")).toString(), QStringLiteral("货位信息"));
        QCOMPARE(set.scalar(QStringLiteral("select name from t_seqn where prefix='RU'")).toString(), QStringLiteral("进货单"));
        // Once the save has committed the typed names, no lookup list may still hold any of them
        // as pending.
        for (LookupList *l : set.session().lists().all())
            QCOMPARE(l->pendingCount(), 0);

        Query head(set.db(), QStringLiteral("select * from t_inout where id='RU26031500001'"));
        head.exec();
        QVERIFY(head.next());
        QCOMPARE(head.integer(QStringLiteral("billtype")), 2001);
        QCOMPARE(head.text(QStringLiteral("billid")), QStringLiteral("V-7"));
        QCOMPARE(head.date(QStringLiteral("makedate")), QDate(2026, 3, 10));
        // depa and maker hold the ids of the supplier and the handler rather than their names,
        // while operator holds the session operator's name.
        QCOMPARE(head.text(QStringLiteral("depa")), QStringLiteral("SB26031500001"));
        QCOMPARE(head.text(QStringLiteral("usages")), QStringLiteral("补货"));
        QCOMPARE(head.number(QStringLiteral("total")), 73.0);
        QCOMPARE(head.number(QStringLiteral("give")), 30.0);
        QCOMPARE(head.text(QStringLiteral("maker")), QStringLiteral("HB26031500001"));
        QCOMPARE(head.text(QStringLiteral("remark")), QStringLiteral("月初进货?备用"));
        QCOMPARE(head.text(QStringLiteral("operator")), QStringLiteral("王会计"));
        QCOMPARE(head.integer(QStringLiteral("useflag")), 0);

        // The line is found by goods id: GB26031500002 is the first-typed goods, 10 at 2.5.
        Query lines(set.db(), QStringLiteral("select * from t_inoutd where id='RU26031500001' and name='GB26031500002'"));
        lines.exec();
        QVERIFY(lines.next());
        QCOMPARE(lines.text(QStringLiteral("unit")), QStringLiteral("UB26031500002"));
        QCOMPARE(lines.text(QStringLiteral("storage")), QStringLiteral("TB26031500001"));
        QCOMPARE(lines.number(QStringLiteral("unitprice")), 2.5);
        QCOMPARE(lines.number(QStringLiteral("num")), 10.0);
        // price is the line amount, 10 × 2.5 = 25, and cost stays 0 on a purchase line.
        QCOMPARE(lines.number(QStringLiteral("price")), 25.0);
        QCOMPARE(lines.number(QStringLiteral("cost")), 0.0);
        QCOMPARE(set.count(QStringLiteral("t_inoutd")), 2);

        QCOMPARE(set.stock(QStringLiteral("一号库"), QStringLiteral("笔记本")), 10.0);
        // With no earlier stock, the warehouse's unit value becomes the purchase price, 2.5.
        QCOMPARE(set.stockUnitValue(QStringLiteral("一号库"), QStringLiteral("笔记本")), 2.5);
        // t_stock.price holds the value of the stock, not a unit price: for the second goods that
        // is 4 × 12 = 48.
        QCOMPARE(set.scalar(QStringLiteral("select price from t_stock where name='GB26031500001'")).toDouble(), 48.0);

        // A purchase writes exactly one balance row, with the whole 73 as mustprice, nothing in
        // and the settled 30 out.
        Query bal(set.db(), QStringLiteral("select * from t_balance"));
        bal.exec();
        QVERIFY(bal.next());
        QCOMPARE(bal.integer(QStringLiteral("billtype")), 2001);
        QCOMPARE(bal.text(QStringLiteral("id")), QStringLiteral("RU26031500001"));
        QCOMPARE(bal.text(QStringLiteral("type")), QStringLiteral("进货"));
        QCOMPARE(bal.text(QStringLiteral("mode")), QStringLiteral("支出"));
        QCOMPARE(bal.text(QStringLiteral("depa")), QStringLiteral("SB26031500001"));
        QCOMPARE(bal.number(QStringLiteral("mustprice")), 73.0);
        QCOMPARE(bal.number(QStringLiteral("inprice")), 0.0);
        QCOMPARE(bal.number(QStringLiteral("outprice")), 30.0);
        QVERIFY(!bal.next());

        // The browser row the form writes back, value k into column k.
        QCOMPARE(d.headerValues(),
                 (QStringList{QStringLiteral("RU26031500001"), QStringLiteral("V-7"), QStringLiteral("2026-03-10"),
                              QStringLiteral("华联文具"), QStringLiteral("73"), QStringLiteral("30"), QStringLiteral("张三"),
                              QStringLiteral("补货"), QStringLiteral("月初进货?备用"), QStringLiteral("王会计")}));
    }

    // Each kind's stored signs, stock effect and balance row for one line of 5 at 10, settled 20,
    // on goods that start with 100 in stock at a unit value of 3.
    void billKinds_data()
    {
        // The goods start at 100 with a unit value of 3. A purchase adds 5 (105) and sets the unit
        // value to its own price, 10. A purchase return stores −5 and −50 and takes 5 out (95). A
        // sale takes 5 out (95). A sales return stores negatives and puts 5 back (105). Only the
        // purchase changes the unit value. The settled 20 goes to outprice on the supplier side
        // and to inprice on the customer side, carrying the sign of the stored quantity, as
        // mustprice does.
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("storedNum");
        QTest::addColumn<double>("storedPrice");
        QTest::addColumn<double>("stockAfter");
        QTest::addColumn<double>("unitValueAfter");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("mustPrice");
        QTest::addColumn<double>("inPrice");
        QTest::addColumn<double>("outPrice");
        QTest::newRow("purchase") << 2001 << 5.0 << 50.0 << 105.0 << 10.0 << "进货"
                                  << "支出" << 50.0 << 0.0 << 20.0;
        QTest::newRow("purchase return") << 9201 << -5.0 << -50.0 << 95.0 << 3.0 << "进货退货"
                                         << "收入" << -50.0 << 0.0 << -20.0;
        QTest::newRow("sale") << 2002 << 5.0 << 50.0 << 95.0 << 3.0 << "销售"
                              << "收入" << 50.0 << 20.0 << 0.0;
        QTest::newRow("sales return") << 9202 << -5.0 << -50.0 << 105.0 << 3.0 << "销售退货"
                                      << "支出" << -50.0 << -20.0 << 0.0;
    }

    void billKinds()
    {
        QFETCH(int, code);
        QFETCH(double, storedNum);
        QFETCH(double, storedPrice);
        QFETCH(double, stockAfter);
        QFETCH(double, unitValueAfter);
        DocumentSet set;
        // The opening stock must succeed, so the warehouse holds 100 units at a unit value of 3
        // before the bill is saved.
        QVERIFY(!set.openingStock(QStringLiteral("台灯"), QStringLiteral("100"), QStringLiteral("3"), QStringLiteral("A库")).isEmpty());
        // The partner is a supplier or a customer depending on the kind; the balance row's depa is
        // later matched against kind 1001 or 1004 accordingly.
        const QString partner = partnerIsSupplier(code) ? QStringLiteral("供应商甲") : QStringLiteral("客户乙");
        Document d = newDocument(code, partner,
                                 {goodsLine(QStringLiteral("台灯"), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("A库"))});
        d.settled = QStringLiteral("20");
        const QString id = set.saveOk(d);
        QVERIFY(!id.isEmpty());

        Query line(set.db(), QStringLiteral("select num,price,cost from t_inoutd where id=:id"));
        line.bind(QStringLiteral("id"), id).exec();
        QVERIFY(line.next());
        QCOMPARE(line.number(QStringLiteral("num")), storedNum);
        QCOMPARE(line.number(QStringLiteral("price")), storedPrice);
        QCOMPARE(set.stock(QStringLiteral("A库"), QStringLiteral("台灯")), stockAfter);
        QCOMPARE(set.stockUnitValue(QStringLiteral("A库"), QStringLiteral("台灯")), unitValueAfter);
        // The header total stays at a positive 50 for every kind, even where the line itself is
        // stored negative.
        QCOMPARE(set.scalar(QStringLiteral("select total from t_inout where id='%1'").arg(id)).toDouble(), 50.0);

        Query bal(set.db(), QStringLiteral("select * from t_balance where billtype=:b and id=:id"));
        bal.bind(QStringLiteral("b"), code).bind(QStringLiteral("id"), id).exec();
        QVERIFY(bal.next());
        QTEST(bal.text(QStringLiteral("type")), "type");
        QTEST(bal.text(QStringLiteral("mode")), "mode");
        QTEST(bal.number(QStringLiteral("mustprice")), "mustPrice");
        QTEST(bal.number(QStringLiteral("inprice")), "inPrice");
        QTEST(bal.number(QStringLiteral("outprice")), "outPrice");
        QCOMPARE(bal.text(QStringLiteral("depa")), set.idOf(partnerIsSupplier(code) ? 1001 : 1004, partner));

        // The form shows returns with positive quantities and amounts again.
        const Document loaded = loadDocument(set.session(), code, id);
        QCOMPARE(loaded.partner, partner);
        QCOMPARE(loaded.handler, QStringLiteral("张三"));
        QCOMPARE(loaded.settled, QStringLiteral("20"));
        QCOMPARE(loaded.lines.size(), 1);
        // Loading reverses the stored signs, so a return's −5 and −50 come back as 5 and 50.00;
        // line amounts carry two decimals, while the total carries none.
        QCOMPARE(loaded.lines[0].quantity, QStringLiteral("5"));
        QCOMPARE(loaded.lines[0].amount, QStringLiteral("50.00"));
        QCOMPARE(loaded.lines[0].warehouse, QStringLiteral("A库"));
        QCOMPARE(loaded.total, QStringLiteral("50"));
    }

    // A sale of 10 against 4 in stock, plus a goods with no stock at all: the field checks pass,
    // but each line gets a stock entry with its own question.
    void salesAboveStockAsksAndNoSavesNothing()
    {
        DocumentSet set;
        set.openingStock(QStringLiteral("台灯"), QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("A库"));
        Document d = newDocument(2002, QStringLiteral("客户乙"),
                                 {goodsLine(QStringLiteral("台灯"), QStringLiteral("10"), QStringLiteral("8"), QStringLiteral("A库")),
                                  goodsLine(QStringLiteral("吊灯"), QStringLiteral("1"), QStringLiteral("80"), QStringLiteral("A库"))});
        // The typed names must be added as pending before the check, so the check can resolve them
        // without anything being written.
        addNewNames(set.session().lists(), d);
        const CheckResult check = checkDocument(set.session(), d);
        QVERIFY(check.passed());
        QCOMPARE(check.stock.size(), 2);
        QCOMPARE(check.stock[0].state, StockState::Short);
        QCOMPARE(check.stock[0].text, QStringLiteral("【A库】中【台灯】的销售数量【10】大于库存数【4】,是否真的要销售？"));
        QCOMPARE(check.stock[1].state, StockState::Missing);
        QCOMPARE(check.stock[1].text, QStringLiteral("仓库中不存在此商品，是否真的要销售？"));

        // No to the first question: nothing more is asked and nothing is saved.
        QStringList asked;
        const QList<int> before = set.footprint();
        // answerStockQuestions stops at the first false answer and returns false, so only one of
        // the two questions is asked.
        QVERIFY(!answerStockQuestions(check, [&](const StockQuestion &q) {
            asked << q.text;
            return false;
        }));
        QCOMPARE(asked.size(), 1);
        // Discarding the pending names for kind 2002 undoes addNewNames, so the footprint matches
        // the earlier one and the new customer is gone from the list.
        discardPendingNames(set.session().lists(), 2002);
        QCOMPARE(set.footprint(), before);
        QCOMPARE(set.session().lists().customers.IndexOfName(QStringLiteral("客户乙")), -1);

        // Yes to every question: saved, and the stock goes below zero.
        Document again = newDocument(2002, QStringLiteral("客户乙"),
                                     {goodsLine(QStringLiteral("台灯"), QStringLiteral("10"), QStringLiteral("8"), QStringLiteral("A库"))});
        addNewNames(set.session().lists(), again);
        const CheckResult second = checkDocument(set.session(), again);
        // With every question answered yes, storeDocument writes the sale, and 4 − 10 leaves −6.
        QVERIFY(answerStockQuestions(second, [&](const StockQuestion &) { return true; }));
        QVERIFY(storeDocument(set.session(), again, 1).ok);
        QCOMPARE(set.stock(QStringLiteral("A库"), QStringLiteral("台灯")), -6.0);

        // Within stock no question is left.
        Document small = newDocument(9202, QStringLiteral("客户乙"),
                                     {goodsLine(QStringLiteral("台灯"), QStringLiteral("20"), QStringLiteral("8"), QStringLiteral("A库"))});
        // A sales return of 20 brings the stock from −6 to 14, so a sale of exactly 14 is within
        // stock and its one entry is Enough.
        QVERIFY(!set.saveOk(small).isEmpty());
        Document within =
            newDocument(2002, QStringLiteral("客户乙"),
                        {goodsLine(QStringLiteral("台灯"), QStringLiteral("14"), QStringLiteral("8"), QStringLiteral("A库"))});
        const CheckResult third = checkDocument(set.session(), within);
        QCOMPARE(third.stock.size(), 1);
        QCOMPARE(third.stock[0].state, StockState::Enough);
    }

    // Each row leaves one field blank, or whitespace only, and expects that field's message and
    // focus. The single-space supplier row and the two-space handler row show that whitespace
    // counts as empty. With an empty partner, transfers and opening stock are asked only for the
    // handler, and receipts and payments that have both partner and handler are asked for their
    // type.
    void checkMessages_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        QTest::newRow("purchase without supplier") << 2001 << " "
                                                   << "张三"
                                                   << "请选择或输入供货单位！" << int(CheckFocus::Partner);
        QTest::newRow("return without supplier") << 9201 << ""
                                                 << "张三"
                                                 << "请选择或输入供货单位！" << int(CheckFocus::Partner);
        QTest::newRow("sale without customer") << 2002 << ""
                                               << "张三"
                                               << "请选择或输入购货单位！" << int(CheckFocus::Partner);
        QTest::newRow("sale without handler") << 2002 << "客户"
                                              << "  "
                                              << "请输入或选择经手人！" << int(CheckFocus::Handler);
        QTest::newRow("receipt without partner") << 2003 << ""
                                                 << "张三"
                                                 << "请输入或选择往来单位！" << int(CheckFocus::Partner);
        QTest::newRow("payment without type") << 2004 << "供应商"
                                              << "张三"
                                              << "请输入或选择支出类型！" << int(CheckFocus::Type);
        QTest::newRow("receipt without type") << 2003 << "客户"
                                              << "张三"
                                              << "请输入或选择收入类型！" << int(CheckFocus::Type);
        QTest::newRow("opening payable without handler") << 8004 << "供应商"
                                                         << ""
                                                         << "请输入或选择经手人！" << int(CheckFocus::Handler);
        QTest::newRow("transfer without handler") << 2012 << ""
                                                  << ""
                                                  << "请输入或选择经手人！" << int(CheckFocus::Handler);
        QTest::newRow("opening stock without handler") << 8002 << ""
                                                       << ""
                                                       << "请输入或选择经手人！" << int(CheckFocus::Handler);
    }

    void checkMessages()
    {
        QFETCH(int, code);
        QFETCH(QString, partner);
        QFETCH(QString, handler);
        DocumentSet set;
        // The document has no lines, and the handler that newDocument fills in is replaced by the
        // row's value.
        Document d = newDocument(code, partner);
        d.handler = handler;
        const CheckResult r = checkDocument(set.session(), d);
        QTEST(r.message, "message");
        QTEST(int(r.focus), "focus");
    }

    // A sales bill changed from 3 to 5 units: the warehouse gets +3 back, then -5; the balance row is
    // rewritten, not duplicated.
    void resaveWithChangedQuantities()
    {
        DocumentSet set;
        set.openingStock(QStringLiteral("台灯"), QStringLiteral("100"), QStringLiteral("3"), QStringLiteral("A库"));
        Document d = newDocument(2002, QStringLiteral("客户乙"),
                                 {goodsLine(QStringLiteral("台灯"), QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("A库"))});
        // Selling 3 from 100 leaves 97.
        const QString id = set.saveOk(d);
        QCOMPARE(set.stock(QStringLiteral("A库"), QStringLiteral("台灯")), 97.0);

        Document changed = loadDocument(set.session(), 2002, id);
        changed.lines[0].quantity = QStringLiteral("5");
        changed.lines.append(goodsLine(QStringLiteral("台灯"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("B库")));
        // Mode 2 updates the bill under its own id. A库 gets the old 3 back and loses 5, so 100 + 3
        // − 5 = 95. B库, which had no stock, goes to −1. The lines are replaced (2 rows), and the
        // single balance row is rewritten with mustprice (5 + 1) × 10 = 60.
        const SaveResult r = set.save(changed, 2);
        QVERIFY2(r.ok, qPrintable(r.fullMessage()));
        QCOMPARE(r.message, QStringLiteral("数据更新成功！"));
        QCOMPARE(r.id, id);
        QCOMPARE(set.stock(QStringLiteral("A库"), QStringLiteral("台灯")), 95.0);
        QCOMPARE(set.stock(QStringLiteral("B库"), QStringLiteral("台灯")), -1.0);
        QCOMPARE(set.count(QStringLiteral("t_inoutd"), QStringLiteral("id='%1'").arg(id)), 2);
        QCOMPARE(set.count(QStringLiteral("t_balance"), QStringLiteral("id='%1'").arg(id)), 1);
        QCOMPARE(set.scalar(QStringLiteral("select mustprice from t_balance where id='%1'").arg(id)).toDouble(), 60.0);
        // t_inout holds only two headers: the opening stock's and this sale's.
        QCOMPARE(set.count(QStringLiteral("t_inout")), 2);

        // Re-saving a purchase unchanged keeps the stock.
        Document p = newDocument(2001, QStringLiteral("供应商甲"),
                                 {goodsLine(QStringLiteral("台灯"), QStringLiteral("7"), QStringLiteral("4"), QStringLiteral("A库"))});
        const QString pid = set.saveOk(p);
        // 95 + 7 = 102.
        QCOMPARE(set.stock(QStringLiteral("A库"), QStringLiteral("台灯")), 102.0);
        // Re-saving unchanged takes the old +7 back and applies it again, so the stock stays at
        // 102 and the purchase keeps a single header row.
        QVERIFY(set.save(p, 2).ok);
        QCOMPARE(set.stock(QStringLiteral("A库"), QStringLiteral("台灯")), 102.0);
        QCOMPARE(set.count(QStringLiteral("t_inout"), QStringLiteral("id='%1'").arg(pid)), 1);
    }

    // The cost of a sales line is the warehouse's unit value when the line is entered; a purchase at a
    // new price changes it in every warehouse.
    void costPriceFollowsLastPurchase()
    {
        DocumentSet set;
        // Both warehouses start at a unit value of 3, with 10 in A库 and 6 in B库.
        set.openingStock(QStringLiteral("台灯"), QStringLiteral("10"), QStringLiteral("3"), QStringLiteral("A库"));
        set.openingStock(QStringLiteral("台灯"), QStringLiteral("6"), QStringLiteral("3"), QStringLiteral("B库"));
        Document buy = newDocument(2001, QStringLiteral("供应商甲"),
                                   {goodsLine(QStringLiteral("台灯"), QStringLiteral("2"), QStringLiteral("4.5"), QStringLiteral("A库"))});
        set.saveOk(buy);
        // The purchase at 4.5 into A库 sets the unit value in B库 too, and revalues B库's stock: 6 ×
        // 4.5 = 27.
        QCOMPARE(set.stockUnitValue(QStringLiteral("B库"), QStringLiteral("台灯")), 4.5);
        QCOMPARE(set.scalar(QStringLiteral("select price from t_stock where storage='%1'").arg(set.idOf(1007, QStringLiteral("B库"))))
                     .toDouble(),
                 27.0);
        // costPriceFor gives the unit value for a sale, 0 for a purchase, and a null string for a
        // warehouse that has no stock of the goods.
        QCOMPARE(costPriceFor(set.session(), 2002, QStringLiteral("B库"), QStringLiteral("台灯")), QStringLiteral("4.5"));
        QCOMPARE(costPriceFor(set.session(), 2001, QStringLiteral("B库"), QStringLiteral("台灯")), QStringLiteral("0"));
        QVERIFY(costPriceFor(set.session(), 2002, QStringLiteral("C库"), QStringLiteral("台灯")).isNull());

        Document sale = newDocument(2002, QStringLiteral("客户乙"),
                                    {goodsLine(QStringLiteral("台灯"), QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("B库"))});
        // fillCostPrices copies that unit value into the line before the save, and it is stored as
        // the line's cost.
        fillCostPrices(set.session(), sale);
        QCOMPARE(sale.lines[0].cost, QStringLiteral("4.5"));
        const QString id = set.saveOk(sale);
        QCOMPARE(set.scalar(QStringLiteral("select cost from t_inoutd where id='%1'").arg(id)).toDouble(), 4.5);
    }

    // Sales prices are remembered per customer and goods, whatever the names hold.
    void salePricesRoundTrip()
    {
        DocumentSet set;
        // Brackets, an equals sign and a newline in both names check that the remembered price is
        // keyed on the exact pair. The goods name cut before its bracket, or the customer name cut
        // after its bracket, both find nothing.
        const QString customer = QStringLiteral("客户[乙]=A\n分店");
        const QString goods = QStringLiteral("台灯]=型号\n2");
        Document sale = newDocument(2002, customer, {goodsLine(goods, QStringLiteral("1"), QStringLiteral("12.5"), QStringLiteral("A库"))});
        QVERIFY(!set.saveOk(sale).isEmpty());
        QCOMPARE(rememberedSalePrice(set.session(), customer, goods), QStringLiteral("12.5"));
        QCOMPARE(rememberedSalePrice(set.session(), customer, QStringLiteral("台灯")), QString());
        QCOMPARE(rememberedSalePrice(set.session(), QStringLiteral("客户[乙]"), goods), QString());
    }

    // A save that fails at any point leaves the database and the number sequence as they were; the
    // typed names stay pending and the next attempt draws the same numbers.
    void failedSaveLeavesNothing_data()
    {
        // fault chooses how the save fails. With "unique", line two repeats the first goods, so
        // the test's unique index on (id, name) rejects the second insert. An empty fault with
        // quantity 2x fails while the number is read. With "unit", line two gets a unit the list
        // does not hold. detail is the exact text expected, or empty where only a non-empty detail
        // is required.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("detail");
        QTest::newRow("engine error on the second line") << "unique"
                                                         << "2"
                                                         << "";
        QTest::newRow("quantity that is no number") << ""
                                                    << "2x"
                                                    << "第2行【数量】的“2x”不是有效的数字";
        QTest::newRow("unit that is no list entry") << "unit"
                                                    << "2"
                                                    << "计量单位“箱”不在计量单位列表中";
    }

    void failedSaveLeavesNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, quantity);
        QFETCH(QString, detail);
        DocumentSet set;
        // The index exists only so the engine refuses a second line of the same goods in one bill.
        set.db().exec(QStringLiteral("create unique index ux_test_line on t_inoutd(id, name)"));
        // The footprint is taken before any name is added, as the state a failed save must return
        // to.
        const QList<int> before = set.footprint();
        Document d = newDocument(2001, QStringLiteral("新供应商"),
                                 {goodsLine(QStringLiteral("台灯"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("A库")),
                                  goodsLine(fault == QLatin1String("unique") ? QStringLiteral("台灯") : QStringLiteral("吊灯"), quantity,
                                            QStringLiteral("3"), QStringLiteral("A库"))});
        addNewNames(set.session().lists(), d);
        if (fault == QLatin1String("unit"))
            d.lines[1].unit = QStringLiteral("箱");
        // The check passes in every row, so each fault is met only while storing.
        QVERIFY(checkDocument(set.session(), d).passed());
        const SaveResult r = storeDocument(set.session(), d, 1);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("保存失败！"));
        if (!detail.isEmpty())
            QCOMPARE(r.detail, detail);
        QVERIFY(!r.detail.isEmpty());
        // The document gets no id, no transaction is left open, and the footprint is unchanged.
        QVERIFY(d.id.isEmpty());
        QVERIFY(!set.db().inTransaction());
        QCOMPARE(set.footprint(), before);
        // The new supplier is still pending in its list, ready for the next attempt.
        QVERIFY(set.session().lists().suppliers.pendingCount() == 1);

        // Mended, the same document saves with the numbers the failed attempt had drawn.
        set.db().exec(QStringLiteral("drop index ux_test_line"));
        d.lines[1].goods = QStringLiteral("吊灯");
        d.lines[1].quantity = QStringLiteral("2");
        d.lines[1].unit = QStringLiteral("个");
        addNewNames(set.session().lists(), d);
        const SaveResult ok = storeDocument(set.session(), d, 1);
        QVERIFY2(ok.ok, qPrintable(ok.fullMessage()));
        // Both ids carry counter 00001, so the failed attempt advanced no sequence; only one
        // supplier row exists.
        QCOMPARE(ok.id, QStringLiteral("RU26031500001"));
        QCOMPARE(set.idOf(1001, QStringLiteral("新供应商")), QStringLiteral("SB26031500001"));
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1001")), 1);
    }

    void computeTotals_data()
    {
        // Amounts are rounded to two decimals: 2 × 1.555 = 3.11 and 0.1 × 0.2 = 0.02, for a total
        // of 3.13. An empty cell makes the amount 0.00. A thousands separator is read, so 1,000 ×
        // 2.5 = 2500.00. A lone minus is one cell error, so that row keeps the typed amount 7 and
        // the total is 7 + 10 = 17.
        QTest::addColumn<QStringList>("quantities");
        QTest::addColumn<QStringList>("prices");
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QString>("total");
        QTest::addColumn<int>("errors");
        QTest::newRow("two decimals") << QStringList{"2", "0.1"} << QStringList{"1.555", "0.2"} << QStringList{"3.11", "0.02"} << "3.13"
                                      << 0;
        QTest::newRow("empty cells") << QStringList{"", "2"} << QStringList{"5", ""} << QStringList{"0.00", "0.00"} << "0" << 0;
        QTest::newRow("thousands") << QStringList{"1,000"} << QStringList{"2.5"} << QStringList{"2500.00"} << "2500" << 0;
        QTest::newRow("minus being typed") << QStringList{"-", "2"} << QStringList{"5", "5"} << QStringList{"7", "10.00"} << "17" << 1;
    }

    void computeTotals()
    {
        QFETCH(QStringList, quantities);
        QFETCH(QStringList, prices);
        QFETCH(QStringList, amounts);
        Document d;
        d.code = 2001;
        for (int i = 0; i < quantities.size(); ++i) {
            // The warehouse is left empty, since only quantity and price feed the amount.
            DocumentLine l = goodsLine(QStringLiteral("货%1").arg(i), quantities[i], prices[i], QString());
            l.amount = QStringLiteral("7"); // a typed amount survives only where the row cannot be computed
            d.lines << l;
        }
        d.lines << DocumentLine(); // the empty row at the end counts for nothing
        // computeTotals overwrites each amount it can compute, returns one error per cell it
        // cannot read, and sums the line amounts into d.total.
        const QList<CellError> errors = velmora::computeTotals(d);
        QTEST(int(errors.size()), "errors");
        QStringList got;
        for (int i = 0; i < quantities.size(); ++i)
            got << d.lines[i].amount;
        QTEST(got, "amounts");
        QTEST(d.total, "total");
    }
};

VELMORA_TEST(TestGoodsBills)
#include "tst_goods_bills.moc"
