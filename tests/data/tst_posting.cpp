/*
 * Checks how saving and deleting goods documents move quantities and unit values in t_stock, write
 * and remove the t_balance row, and appear in the reporting views. saveGoodsDocument and
 * deleteGoodsDocument call the posting functions inside one Transaction: head, then the take-back
 * of stored lines on a re-save, then each line with its stock and value effect. Each test builds a
 * fresh TestAccountSet, usually seeds it with putOpeningStock, and reads results back through
 * stockOf, balanceRows and rowsOf. Further tests cover re-saves, rows that do not exist, a save
 * abandoned before commit, two concurrent clients and the columns of three views.
 */
#include "test_support.h"

#include "data/posting.h"

#include <QTest>
#include <QThread>
#include <atomic>
#include <cmath>

using namespace velmora;
using namespace velmora::test;

namespace {

// One line of a goods document as the user typed it (quantity and price positive).
struct LineIn
{
    // Entered positive; saveGoodsDocument applies the sign for returns.
    double q = 3;
    double p = 8;
    // Per-unit cost, only stored on the line. The views are expected to show it times the signed
    // quantity, as 6 × -2 = -12 for a return.
    double cost = 0;
    QString goods = QStringLiteral("GB1");
    QString storage = QStringLiteral("TB1");
    QString storage1 = QStringLiteral("TB2"); // transfers only
};

// One t_stock row as stockOf reads it. It is compared with exact ==, so expected values must be
// exactly what the database returns.
struct StockRow
{
    double num = 0;
    double unitPrice = 0;
    double price = 0;
    bool operator==(const StockRow &o) const { return num == o.num && unitPrice == o.unitPrice && price == o.price; }
};

// QTest finds this overload by argument lookup and uses it to print both sides when a QCOMPARE of
// two StockRow values fails.
char *toString(const StockRow &r)
{
    return QTest::toString(QStringLiteral("num %1, unitprice %2, price %3").arg(r.num).arg(r.unitPrice).arg(r.price));
}

// 9201 is the purchase return and 9202 the sales return, as the postingTable rows name them; their
// lines are stored with negative quantity and amount.
bool isReturn(int billtype)
{
    return billtype == 9201 || billtype == 9202;
}

// Purchases and purchase returns go to SB1, sales and sales returns to CB1. Opening stock and
// transfers get an empty partner.
QString partnerOf(int billtype)
{
    if (billtype == 2001 || billtype == 9201)
        return QStringLiteral("SB1");
    if (billtype == 2002 || billtype == 9202)
        return QStringLiteral("CB1");
    return QString();
}

// Saves a goods document the way the document forms do, in one transaction: the balance row and the
// head, then (on a re-save) the take-back of the stored lines, then each line with its stock effect
// and the unit-value update its kind calls for.
void saveGoodsDocument(Database &db, int billtype, const QString &id, const QList<LineIn> &lines, double give, bool isNew)
{
    // A return stores its lines negated, so 3 at 8 is kept as num -3 and price -24.
    const double sign = isReturn(billtype) ? -1 : 1;
    // The head total is summed from unsigned quantities, so a return's head keeps a positive total
    // (18 for 2 at 9) while its lines are negative.
    double total = 0;
    for (const LineIn &l : lines)
        total += l.q * l.p;
    const QString depa = partnerOf(billtype);
    Transaction t(db);
    BalanceRow row;
    // BalanceRowFor fills the row from kind, partner, total and payment, and returns false for
    // kinds without a balance entry such as the transfer 2012; then no balance row is written.
    if (BalanceRowFor(billtype, row, depa, total, give)) {
        row.id = id;
        row.maker = QStringLiteral("HB1");
        row.makedate = QDate(2026, 5, 20);
        row.remark = QStringLiteral("备注");
        // A first save inserts the balance row; a re-save updates the one already there.
        PostBalance(db, isNew ? BalanceAction::Insert : BalanceAction::Update, row);
    }
    if (isNew) {
        appendRow(db, QStringLiteral("t_inout"),
                  {{QStringLiteral("billtype"), billtype},
                   {QStringLiteral("id"), id},
                   {QStringLiteral("billid"), QStringLiteral("V001")},
                   {QStringLiteral("makedate"), QDate(2026, 5, 20)},
                   {QStringLiteral("depa"), depa},
                   {QStringLiteral("total"), total},
                   {QStringLiteral("give"), give},
                   {QStringLiteral("maker"), QStringLiteral("HB1")}});
    } else {
        // On a re-save the head row is kept and only its amounts change.
        Query(db, QStringLiteral("update t_inout set total=:total, give=:give where id=:id"))
            .bind(QStringLiteral("total"), total)
            .bind(QStringLiteral("give"), give)
            .bind(QStringLiteral("id"), id)
            .exec();
        // The stock effect of the lines still stored is undone before they are deleted and
        // rewritten. Without it a sales return of 3 re-saved as 5 would leave 10 + 3 + 5 = 18
        // instead of 15.
        TakeBackStoredLines(db, billtype, id);
        Query(db, QStringLiteral("delete from t_inoutd where id=:id")).bind(QStringLiteral("id"), id).exec();
    }
    for (const LineIn &l : lines) {
        appendRow(db, QStringLiteral("t_inoutd"),
                  {{QStringLiteral("id"), id},
                   {QStringLiteral("name"), l.goods},
                   {QStringLiteral("unit"), QStringLiteral("UB1")},
                   {QStringLiteral("storage"), l.storage},
                   {QStringLiteral("storage1"), billtype == 2012 ? l.storage1 : QString()},
                   {QStringLiteral("unitprice"), l.p},
                   {QStringLiteral("num"), l.q * sign},
                   {QStringLiteral("price"), l.q * l.p * sign},
                   {QStringLiteral("cost"), l.cost}});
        // A purchase adds the quantity and then sets the goods' unit value everywhere to its
        // price. A sale or purchase return takes the quantity away, and a sales return adds it
        // back, all with price 0. Opening stock adds at the line's price, and a transfer moves
        // from storage to storage1. For example, a purchase of 3 at 8 on 10 at 5 leaves 13 at 8.
        switch (billtype) {
        case 2001:
            PostStock(db, l.storage, l.goods, l.q, 0);
            // The value update runs after the quantity is posted, so the new quantity is the one
            // valued.
            UpdateGoodsValue(db, l.goods, l.p);
            break;
        case 9201:
        case 2002: PostStock(db, l.storage, l.goods, -l.q, 0); break;
        case 9202: PostStock(db, l.storage, l.goods, l.q, 0); break;
        case 8002:
            PostStock(db, l.storage, l.goods, l.q, l.p);
            UpdateGoodsValue(db, l.goods, l.p);
            break;
        case 2012:
            PostStock(db, l.storage, l.goods, -l.q, l.p);
            // The outgoing side is posted first, then the incoming side, both at the line price,
            // before one value update for the goods.
            PostStock(db, l.storage1, l.goods, l.q, l.p);
            UpdateGoodsValue(db, l.goods, l.p);
            break;
        }
    }
    // Nothing is kept unless commit is reached; failedSaveLeavesStockAndBalanceUnchanged checks
    // that leaving the scope without it leaves the tables as they were.
    t.commit();
}

// Deletes a goods document as the browser does.
void deleteGoodsDocument(Database &db, int billtype, const QString &id)
{
    Transaction t(db);
    // The take-back reads the stored lines, so it must run before they are deleted.
    TakeBackStoredLines(db, billtype, id);
    Query(db, QStringLiteral("delete from t_inoutd where id=:id")).bind(QStringLiteral("id"), id).exec();
    Query(db, QStringLiteral("delete from t_inout where id=:id")).bind(QStringLiteral("id"), id).exec();
    // A transfer never had a balance row; for other kinds the row to delete is given by billtype
    // and id alone.
    if (billtype != 2012) {
        BalanceRow row;
        row.billtype = billtype;
        row.id = id;
        PostBalance(db, BalanceAction::Delete, row);
    }
    t.commit();
}

// Writes a t_stock row directly, without posting, to set up a known starting stock.
void putStock(Database &db, const QString &storage, const QString &goods, const StockRow &r)
{
    appendRow(db, QStringLiteral("t_stock"),
              {{QStringLiteral("storage"), storage},
               {QStringLiteral("name"), goods},
               {QStringLiteral("num"), r.num},
               {QStringLiteral("unitprice"), r.unitPrice},
               {QStringLiteral("price"), r.price}});
}

// Goods GB1 held in two warehouses, and other goods GB2 that no posting below touches.
void putOpeningStock(Database &db)
{
    // GB1 at unit value 5: 10 in TB1 and 4 in TB2. GB2 in TB1 is the control that a value update
    // of GB1 must leave alone.
    putStock(db, QStringLiteral("TB1"), QStringLiteral("GB1"), {10, 5, 50});
    putStock(db, QStringLiteral("TB2"), QStringLiteral("GB1"), {4, 5, 20});
    putStock(db, QStringLiteral("TB1"), QStringLiteral("GB2"), {1, 7, 7});
}

// Every field is NaN when there is no row. NaN equals nothing, so a missing row fails any QCOMPARE
// against a StockRow or a number.
StockRow stockOf(Database &db, const QString &storage, const QString &goods)
{
    Query q(db, QStringLiteral("select num,unitprice,price from t_stock where storage=:s and name=:n"));
    q.bind(QStringLiteral("s"), storage).bind(QStringLiteral("n"), goods).exec();
    if (!q.next())
        return {std::nan(""), std::nan(""), std::nan("")};
    return {q.number(QStringLiteral("num")), q.number(QStringLiteral("unitprice")), q.number(QStringLiteral("price"))};
}

QStringList balanceRows(Database &db)
{
    // Ordered by id so the list compares stably when there are several rows.
    Query q(db, QStringLiteral("select billtype,id,type,mode,depa,mustprice,inprice,outprice,maker,remark from t_balance order by id"));
    q.exec();
    QStringList rows;
    while (q.next()) {
        QStringList r;
        for (const char *f : {"billtype", "id", "type", "mode", "depa"})
            r << q.text(QLatin1String(f));
        // Amounts go through QString::number, so -24.0 appears as -24 in the expected strings.
        for (const char *f : {"mustprice", "inprice", "outprice"})
            r << QString::number(q.number(QLatin1String(f)));
        r << q.text(QStringLiteral("maker")) << q.text(QStringLiteral("remark"));
        rows << r.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList columnsOf(Database &db, const QString &view)
{
    // 1<>1 returns no rows but still yields the view's columns, so the names can be read without
    // any data.
    Query q(db, QStringLiteral("select * from %1 where 1<>1").arg(view));
    q.exec();
    QStringList names;
    for (int i = 0; i < q.columnCount(); ++i)
        names << q.columnName(i);
    return names;
}

// Rows of a query, each as its fields joined by "|"; numbers in their shortest form.
QStringList rowsOf(Database &db, const QString &sql)
{
    Query q(db, sql);
    q.exec();
    QStringList rows;
    while (q.next()) {
        QStringList r;
        for (int i = 0; i < q.columnCount(); ++i) {
            const QVariant v = q.value(i);
            // Numbers of any of these types print in shortest form (24.0 as 24), so expected
            // strings do not depend on the type the driver returns; NULL prints as an empty field.
            const bool numeric = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
                                 || v.typeId() == QMetaType::Float;
            r << (v.isNull() ? QString() : numeric ? QString::number(v.toDouble()) : v.toString());
        }
        rows << r.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

// Lets StockRow be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(StockRow)

class TestPosting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every kind of goods document: one line of 3 at 8 from warehouse TB1 (to TB2 for a transfer),
    // saved, saved again unchanged, and deleted.
    void postingTable_data()
    {
        QTest::addColumn<int>("billtype");
        QTest::addColumn<double>("give");
        QTest::addColumn<StockRow>("leaving"); // TB1 after the save
        QTest::addColumn<StockRow>("other");   // TB2 after the save
        QTest::addColumn<QString>("balance");  // the T_Balance row, empty for none
        QTest::addColumn<double>("storedNum");
        QTest::addColumn<double>("storedPrice");

        // 3 at 8 on 10 at 5 leaves 13 in TB1. The value update at 8 then gives 13 × 8 = 104 there
        // and 4 × 8 = 32 in TB2. The balance row holds the total 24 and the payment 10 as
        // outprice.
        QTest::newRow("2001 purchase") << 2001 << 10.0 << StockRow{13, 8, 104} << StockRow{4, 8, 32}
                                       << QStringLiteral("2001|D1|进货|支出|SB1|24|0|10|HB1|备注") << 3.0 << 24.0;
        // A purchase return takes 3 from TB1, 10 to 7, with unit value 5 and amount 50 left as
        // opened. The balance and stored line carry -24, and the payment -10 goes to outprice.
        QTest::newRow("9201 purchase return") << 9201 << 10.0 << StockRow{7, 5, 50} << StockRow{4, 5, 20}
                                              << QStringLiteral("9201|D1|进货退货|收入|SB1|-24|0|-10|HB1|备注") << -3.0 << -24.0;
        // A sale also takes 3 from TB1 without touching value or amount; its payment 10 goes to
        // inprice.
        QTest::newRow("2002 sale") << 2002 << 10.0 << StockRow{7, 5, 50} << StockRow{4, 5, 20}
                                   << QStringLiteral("2002|D1|销售|收入|CB1|24|10|0|HB1|备注") << 3.0 << 24.0;
        // A sales return puts 3 back, 10 to 13; the balance carries -24 and -10 as inprice.
        QTest::newRow("9202 sales return") << 9202 << 10.0 << StockRow{13, 5, 50} << StockRow{4, 5, 20}
                                           << QStringLiteral("9202|D1|销售退货|支出|CB1|-24|-10|0|HB1|备注") << -3.0 << -24.0;
        // Opening stock adds 3 at 8 as a purchase does. Its balance row has no partner, owes
        // nothing, and puts the total 24 in outprice.
        QTest::newRow("8002 opening stock") << 8002 << 0.0 << StockRow{13, 8, 104} << StockRow{4, 8, 32}
                                            << QStringLiteral("8002|D1|期初库存|支出||0|0|24|HB1|备注") << 3.0 << 24.0;
        // A transfer moves 3 from TB1 (10 to 7) to TB2 (4 to 7). The value update at 8 gives 7 × 8
        // = 56 in each, and no balance row is expected.
        QTest::newRow("2012 transfer") << 2012 << 0.0 << StockRow{7, 8, 56} << StockRow{7, 8, 56} << QString() << 3.0 << 24.0;
    }
    void postingTable()
    {
        QFETCH(int, billtype);
        QFETCH(double, give);
        QFETCH(StockRow, leaving);
        QFETCH(StockRow, other);
        QFETCH(QString, balance);
        QFETCH(double, storedNum);
        QFETCH(double, storedPrice);
        TestAccountSet set;
        Database &db = set.db();
        putOpeningStock(db);
        const QStringList balanceAfterSave = balance.isEmpty() ? QStringList() : QStringList{balance};

        saveGoodsDocument(db, billtype, QStringLiteral("D1"), {LineIn()}, give, true);
        QCOMPARE(stockOf(db, QStringLiteral("TB1"), QStringLiteral("GB1")), leaving);
        QCOMPARE(stockOf(db, QStringLiteral("TB2"), QStringLiteral("GB1")), other);
        QCOMPARE(balanceRows(db), balanceAfterSave);
        QCOMPARE(set.scalar(QStringLiteral("select num from t_inoutd where id='D1'")).toDouble(), storedNum);
        QCOMPARE(set.scalar(QStringLiteral("select price from t_inoutd where id='D1'")).toDouble(), storedPrice);

        // Saved again unchanged: the take-back and the new posting cancel out.
        saveGoodsDocument(db, billtype, QStringLiteral("D1"), {LineIn()}, give, false);
        // After the unchanged re-save the quantities and TB1's unit value must match the first
        // save, the balance row must be identical, and the line must not be duplicated.
        QCOMPARE(stockOf(db, QStringLiteral("TB1"), QStringLiteral("GB1")).num, leaving.num);
        QCOMPARE(stockOf(db, QStringLiteral("TB2"), QStringLiteral("GB1")).num, other.num);
        QCOMPARE(stockOf(db, QStringLiteral("TB1"), QStringLiteral("GB1")).unitPrice, leaving.unitPrice);
        QCOMPARE(balanceRows(db), balanceAfterSave);
        QCOMPARE(set.count(QStringLiteral("t_inoutd")), 1);

        // Deleted: the quantities are back where they were, the balance row is gone.
        deleteGoodsDocument(db, billtype, QStringLiteral("D1"));
        // Deleting must bring every kind back to the opening quantities 10 and 4, returns and
        // transfers included.
        QCOMPARE(stockOf(db, QStringLiteral("TB1"), QStringLiteral("GB1")).num, 10.0);
        QCOMPARE(stockOf(db, QStringLiteral("TB2"), QStringLiteral("GB1")).num, 4.0);
        QCOMPARE(balanceRows(db), QStringList());
        QCOMPARE(set.count(QStringLiteral("t_inout")), 0);
        QCOMPARE(set.count(QStringLiteral("t_inoutd")), 0);
        // GB2 was never posted to and must keep every field, and no stock row may be added or
        // removed.
        QCOMPARE(stockOf(db, QStringLiteral("TB1"), QStringLiteral("GB2")), (StockRow{1, 7, 7}));
        QCOMPARE(set.count(QStringLiteral("t_stock")), 3);
    }

    void salesReturnResavedWithAnotherQuantity()
    {
        TestAccountSet set;
        putOpeningStock(set.db());
        LineIn line;
        line.q = 3;
        // A sales return of 3 at 8 adds 3: 10 to 13.
        saveGoodsDocument(set.db(), 9202, QStringLiteral("SR1"), {line}, 0, true);
        QCOMPARE(stockOf(set.db(), QStringLiteral("TB1"), QStringLiteral("GB1")).num, 13.0);
        line.q = 5;
        // The re-save takes back the 3 and posts 5: 13 - 3 + 5 = 15. The balance becomes -(5 × 8)
        // = -40.
        saveGoodsDocument(set.db(), 9202, QStringLiteral("SR1"), {line}, 0, false);
        QCOMPARE(stockOf(set.db(), QStringLiteral("TB1"), QStringLiteral("GB1")).num, 15.0);
        QCOMPARE(set.scalar(QStringLiteral("select mustprice from t_balance where id='SR1'")).toDouble(), -40.0);
    }

    void firstSaleOfGoodsNeverBought()
    {
        TestAccountSet set;
        LineIn line;
        line.goods = QStringLiteral("GB9");
        line.q = 2;
        line.p = 9;
        // With no opening stock, the sale is expected to create the TB1 row for GB9 with -2 and
        // zero value.
        saveGoodsDocument(set.db(), 2002, QStringLiteral("SU1"), {line}, 18, true);
        QCOMPARE(stockOf(set.db(), QStringLiteral("TB1"), QStringLiteral("GB9")), (StockRow{-2, 0, 0}));
        QCOMPARE(set.count(QStringLiteral("t_stock")), 1);
    }

    // A line that names no warehouse posts to the row whose storage is empty, and is taken back from it.
    void lineWithoutWarehouse()
    {
        TestAccountSet set;
        LineIn line;
        // The line names no warehouse; the test expects its stock row to be found by an empty
        // storage and never stored as SQL NULL.
        line.storage = QString();
        saveGoodsDocument(set.db(), 2001, QStringLiteral("RU1"), {line}, 0, true);
        QCOMPARE(stockOf(set.db(), QString(), QStringLiteral("GB1")), (StockRow{3, 8, 24}));
        QCOMPARE(set.count(QStringLiteral("t_stock"), QStringLiteral("storage is null")), 0);
        // The re-save takes back 3 and posts 3, leaving 3.
        saveGoodsDocument(set.db(), 2001, QStringLiteral("RU1"), {line}, 0, false);
        QCOMPARE(stockOf(set.db(), QString(), QStringLiteral("GB1")).num, 3.0);
        deleteGoodsDocument(set.db(), 2001, QStringLiteral("RU1"));
        // The delete takes the quantity back to 0 but keeps the row, so one row remains.
        QCOMPARE(stockOf(set.db(), QString(), QStringLiteral("GB1")).num, 0.0);
        QCOMPARE(set.count(QStringLiteral("t_stock")), 1);
    }

    // Two lines of the same goods: the unit value ends at the last line's price, on every save.
    void purchaseResavedUnchanged()
    {
        TestAccountSet set;
        putOpeningStock(set.db());
        LineIn first;
        first.q = 2;
        first.p = 6;
        LineIn last;
        last.q = 1;
        last.p = 9;
        // 2 at 6 then 1 at 9 on top of 10 gives 13 in TB1. Each line's value update runs in turn,
        // so the last price wins: 13 × 9 = 117, and TB2 gets 4 × 9 = 36.
        saveGoodsDocument(set.db(), 2001, QStringLiteral("RU1"), {first, last}, 0, true);
        QCOMPARE(stockOf(set.db(), QStringLiteral("TB1"), QStringLiteral("GB1")), (StockRow{13, 9, 117}));
        // The take-back and re-post of both lines leave 13, and the value again ends at the last
        // line's 9.
        saveGoodsDocument(set.db(), 2001, QStringLiteral("RU1"), {first, last}, 0, false);
        QCOMPARE(stockOf(set.db(), QStringLiteral("TB1"), QStringLiteral("GB1")), (StockRow{13, 9, 117}));
        QCOMPARE(stockOf(set.db(), QStringLiteral("TB2"), QStringLiteral("GB1")), (StockRow{4, 9, 36}));
    }

    void updateGoodsValueSetsEveryWarehouseOfTheGoods()
    {
        TestAccountSet set;
        putOpeningStock(set.db());
        // 6.5 on 10 and 4 gives 65 and 26, each amount from its own row's quantity; GB2 is
        // untouched.
        UpdateGoodsValue(set.db(), QStringLiteral("GB1"), 6.5);
        QCOMPARE(stockOf(set.db(), QStringLiteral("TB1"), QStringLiteral("GB1")), (StockRow{10, 6.5, 65}));
        QCOMPARE(stockOf(set.db(), QStringLiteral("TB2"), QStringLiteral("GB1")), (StockRow{4, 6.5, 26}));
        QCOMPARE(stockOf(set.db(), QStringLiteral("TB1"), QStringLiteral("GB2")), (StockRow{1, 7, 7}));
    }

    // PostStock keeps the stored unit value for a price of 0; the value update then sets 0 everywhere.
    void transferAtPriceZero()
    {
        TestAccountSet set;
        putOpeningStock(set.db());
        // Price 0 moves only the quantity: 10 to 9 and 4 to 5, with unit value 5 and amounts 50
        // and 20 as they were.
        PostStock(set.db(), QStringLiteral("TB1"), QStringLiteral("GB1"), -1, 0);
        PostStock(set.db(), QStringLiteral("TB2"), QStringLiteral("GB1"), 1, 0);
        QCOMPARE(stockOf(set.db(), QStringLiteral("TB1"), QStringLiteral("GB1")), (StockRow{9, 5, 50}));
        QCOMPARE(stockOf(set.db(), QStringLiteral("TB2"), QStringLiteral("GB1")), (StockRow{5, 5, 20}));

        LineIn line;
        line.q = 2;
        line.p = 0;
        // A transfer at price 0 still calls the value update with 0, so both warehouses end at 7
        // with value and amount 0.
        saveGoodsDocument(set.db(), 2012, QStringLiteral("DB1"), {line}, 0, true);
        QCOMPARE(stockOf(set.db(), QStringLiteral("TB1"), QStringLiteral("GB1")), (StockRow{7, 0, 0}));
        QCOMPARE(stockOf(set.db(), QStringLiteral("TB2"), QStringLiteral("GB1")), (StockRow{7, 0, 0}));
    }

    void balanceUpdateOrDeleteOfAMissingRowDoesNothing()
    {
        TestAccountSet set;
        BalanceRow row;
        QVERIFY(BalanceRowFor(2001, row, QStringLiteral("SB1"), 100, 40));
        row.id = QStringLiteral("RU404");
        row.makedate = QDate(2026, 5, 20);
        // Neither an update nor a delete of a row never inserted may create one.
        PostBalance(set.db(), BalanceAction::Update, row);
        PostBalance(set.db(), BalanceAction::Delete, row);
        QCOMPARE(set.count(QStringLiteral("t_balance")), 0);
        // No balance row is built for a transfer or for 2003.
        QVERIFY(!BalanceRowFor(2012, row, QString(), 100, 0));
        QVERIFY(!BalanceRowFor(2003, row, QStringLiteral("CB1"), 100, 0));
    }

    // The postings open no transaction of their own: a save that fails leaves both tables as they were.
    void failedSaveLeavesStockAndBalanceUnchanged()
    {
        TestAccountSet set;
        putOpeningStock(set.db());
        const QStringList stockBefore =
            rowsOf(set.db(), QStringLiteral("select storage,name,num,unitprice,price from t_stock order by storage,name"));
        try {
            // Every posting kind runs here, including a first row for TB3, and then the throw
            // leaves this scope without commit.
            Transaction t(set.db());
            BalanceRow row;
            BalanceRowFor(2001, row, QStringLiteral("SB1"), 24, 0);
            row.id = QStringLiteral("RU1");
            row.makedate = QDate(2026, 5, 20);
            PostBalance(set.db(), BalanceAction::Insert, row);
            PostStock(set.db(), QStringLiteral("TB1"), QStringLiteral("GB1"), 3, 0);
            PostStock(set.db(), QStringLiteral("TB3"), QStringLiteral("GB1"), 3, 0);
            UpdateGoodsValue(set.db(), QStringLiteral("GB1"), 8);
            TakeBackStoredLines(set.db(), 2001, QStringLiteral("RU1"));
            throw DbError(QStringLiteral("the line could not be written"));
        } catch (const DbError &) {
        }
        // All stock rows, with no TB3 row left, and the empty balance table are expected to be
        // back as before.
        QCOMPARE(rowsOf(set.db(), QStringLiteral("select storage,name,num,unitprice,price from t_stock order by storage,name")),
                 stockBefore);
        QCOMPARE(set.count(QStringLiteral("t_balance")), 0);
    }

    // Two clients posting to the same, not yet existing, warehouse and goods: no update is lost.
    void concurrentClientsPostTheExactSum()
    {
        TestAccountSet set;
        // Each thread opens its own Database from these settings rather than sharing set's
        // connection.
        const ConnectionSettings settings = set.settings();
        const int perClient = 40;
        std::atomic<int> failures{0};
        auto client = [&](double quantity) {
            Database db;
            db.open(settings);
            for (int i = 0; i < perClient; ++i) {
                try {
                    Transaction t(db);
                    // Neither client finds a row for TB7 and GB7 at the start, so their first
                    // postings both try to create it.
                    PostStock(db, QStringLiteral("TB7"), QStringLiteral("GB7"), quantity, 0);
                    t.commit();
                } catch (const DbError &) {
                    ++failures;
                }
            }
        };
        std::unique_ptr<QThread> a(QThread::create(client, 1.0));
        std::unique_ptr<QThread> b(QThread::create(client, 2.0));
        a->start();
        b->start();
        a->wait();
        b->wait();
        // 40 postings of 1 and 40 of 2 must give 3 × 40 = 120 in a single row, with no failure.
        QCOMPARE(failures.load(), 0);
        QCOMPARE(set.count(QStringLiteral("t_stock")), 1);
        QCOMPARE(stockOf(set.db(), QStringLiteral("TB7"), QStringLiteral("GB7")).num, 3.0 * perClient);
    }

    void viewsHaveTheirColumns_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("P_InOut") << QStringLiteral("P_InOut")
                                 << QStringList{QStringLiteral("单据类型"), QStringLiteral("凭证编号"), QStringLiteral("交易日期"),
                                                QStringLiteral("品名"),     QStringLiteral("单位"),     QStringLiteral("单价"),
                                                QStringLiteral("数量"),     QStringLiteral("金额"),     QStringLiteral("成本"),
                                                QStringLiteral("备注"),     QStringLiteral("往来单位"), QStringLiteral("货位"),
                                                QStringLiteral("目的货位"), QStringLiteral("经手人")};
        QTest::newRow("Q_inout") << QStringLiteral("Q_inout")
                                 << QStringList{QStringLiteral("凭证编号"), QStringLiteral("品名"),     QStringLiteral("单位"),
                                                QStringLiteral("数量"),     QStringLiteral("单价"),     QStringLiteral("金额"),
                                                QStringLiteral("备注"),     QStringLiteral("总金额"),   QStringLiteral("经手人"),
                                                QStringLiteral("往来单位"), QStringLiteral("交易日期"), QStringLiteral("自定义编号")};
        QTest::newRow("P_goodsdetail") << QStringLiteral("P_goodsdetail")
                                       << QStringList{QStringLiteral("交易日期"), QStringLiteral("货位"),   QStringLiteral("品名"),
                                                      QStringLiteral("单位"),     QStringLiteral("进货数"), QStringLiteral("销售数"),
                                                      QStringLiteral("调入数"),   QStringLiteral("调出数"), QStringLiteral("进货额"),
                                                      QStringLiteral("销售额"),   QStringLiteral("调入额"), QStringLiteral("调出额")};
    }
    // Only presence is checked, so a view may have more columns or a different order.
    void viewsHaveTheirColumns()
    {
        QFETCH(QString, view);
        QFETCH(QStringList, columns);
        TestAccountSet set;
        const QStringList found = columnsOf(set.db(), view);
        for (const QString &c : columns)
            QVERIFY2(found.contains(c),
                     qPrintable(view + QStringLiteral(" lacks ") + c + QStringLiteral(": ") + found.join(QLatin1Char(','))));
    }

    // A purchase, a sale, a sales return and a transfer, read back through the three views: returns
    // are negative in quantity, amount and cost, a transfer is one movement out and one in.
    void viewsFollowTheSignRules()
    {
        TestAccountSet set;
        Database &db = set.db();
        // Base data gives each code a name, so the views show names in place of codes.
        const QList<std::pair<const char *, const char *>> names = {{"GB1", "笔记本"}, {"UB1", "本"},       {"TB1", "一号库"},
                                                                    {"TB2", "二号库"}, {"SB1", "文具批发"}, {"CB1", "张三商店"},
                                                                    {"HB1", "李四"}};
        for (const auto &[id, name] : names)
            appendRow(db, QStringLiteral("t_basedata"),
                      {{QStringLiteral("id"), QString::fromUtf8(id)}, {QStringLiteral("name"), QString::fromUtf8(name)}});
        LineIn purchase;
        // Purchase of 3 at 8 into TB1.
        saveGoodsDocument(db, 2001, QStringLiteral("D1"), {purchase}, 0, true);
        LineIn sale;
        sale.q = 4;
        sale.p = 9;
        sale.cost = 6;
        // Sale of 4 at 9 with cost 6.
        saveGoodsDocument(db, 2002, QStringLiteral("D2"), {sale}, 0, true);
        LineIn back = sale;
        back.q = 2;
        // Sales return of 2 at 9 with cost 6.
        saveGoodsDocument(db, 9202, QStringLiteral("D3"), {back}, 0, true);
        LineIn move;
        move.q = 1;
        // Transfer of 1 at 8 from TB1 to TB2.
        saveGoodsDocument(db, 2012, QStringLiteral("D4"), {move}, 0, true);

        // The sale's cost shows 4 × 6 = 24, and the return shows -2, -18 and -2 × 6 = -12. The
        // transfer has no partner and names its destination.
        QCOMPARE(rowsOf(db, QStringLiteral("select \"单据类型\",\"凭证编号\",\"品名\",\"单位\",\"单价\",\"数量\",\"金额\",\"成本\","
                                           "\"往来单位\",\"货位\",\"目的货位\",\"经手人\" from p_inout order by \"凭证编号\"")),
                 (QStringList{QStringLiteral("2001|D1|笔记本|本|8|3|24|0|文具批发|一号库||李四"),
                              QStringLiteral("2002|D2|笔记本|本|9|4|36|24|张三商店|一号库||李四"),
                              QStringLiteral("9202|D3|笔记本|本|9|-2|-18|-12|张三商店|一号库||李四"),
                              QStringLiteral("2012|D4|笔记本|本|8|1|8|0||一号库|二号库|李四")}));
        // Each movement is split by kind. The transfer gives an out row for TB1 and an in row for
        // TB2, ordered by 调入数 so the out row with 0 comes first.
        QCOMPARE(
            rowsOf(db, QStringLiteral("select \"凭证编号\",\"货位\",\"品名\",\"单位\",\"进货数\",\"销售数\",\"调入数\",\"调出数\","
                                      "\"进货额\",\"销售额\",\"调入额\",\"调出额\" from p_goodsdetail order by \"凭证编号\",\"调入数\"")),
            (QStringList{QStringLiteral("D1|一号库|笔记本|本|3|0|0|0|24|0|0|0"), QStringLiteral("D2|一号库|笔记本|本|0|4|0|0|0|36|0|0"),
                         QStringLiteral("D3|一号库|笔记本|本|0|-2|0|0|0|-18|0|0"), QStringLiteral("D4|一号库|笔记本|本|0|0|0|1|0|0|0|8"),
                         QStringLiteral("D4|二号库|笔记本|本|0|0|1|0|0|0|8|0")}));
        // The head's total 18 stays positive beside the return line's -2 and -18, and the head's
        // billid V001 appears as 自定义编号.
        QCOMPARE(rowsOf(db, QStringLiteral("select \"品名\",\"单位\",\"数量\",\"单价\",\"金额\",\"总金额\",\"经手人\",\"往来单位\","
                                           "\"自定义编号\" from q_inout where \"凭证编号\"='D3'")),
                 QStringList{QStringLiteral("笔记本|本|-2|9|-18|18|李四|张三商店|V001")});
        // The date column must read back as the head's makedate.
        const QDate date = toDate(set.scalar(QStringLiteral("select \"交易日期\" from p_goodsdetail where \"凭证编号\"='D1'")));
        QCOMPARE(date, QDate(2026, 5, 20));
    }
};

// The test class is declared in this .cpp, so its moc output is included here after the class.
VELMORA_TEST(TestPosting)
#include "tst_posting.moc"
