/*
 * Builds a report test data set by appending rows straight into a Database, in the tables the
 * document saves use: t_basedata for master records, t_inout and t_inoutd for goods documents,
 * t_balance for money documents, and t_goodsinfo for catalogue records. ReportFixture keeps only a
 * reference to the database, so the Database must outlive it. masterData seeds the shared base
 * records, and business calls masterData before writing three months of documents. goodsDocument
 * also posts a balance row through BalanceRowFor and PostBalance whenever BalanceRowFor accepts
 * the bill type. Because business already calls masterData, calling both on one database appends
 * every master record twice.
 */
#pragma once

// A small account set written the way the document saves write it: heads, signed lines and the
// balance rows of the posting service.

#include "data/database.h"
#include "data/posting.h"

#include <QDate>
#include <QList>
#include <QString>

namespace velmora::test {

// One typed document line. It is aggregate-initialised in declaration order (goods, storage, num,
// unitprice, cost, storage1), so a brace list like {GB1, TB1, 30, 15, 10} sets cost to 10 and
// leaves storage1 empty. unit defaults to UB1, which masterData registers under 1006.
struct FixtureLine
{
    QString goods;   // goods id
    QString storage; // warehouse id
    double num = 0;  // as typed (positive); returns are stored negative
    double unitprice = 0;
    double cost = 0;  // unit cost of sales lines; the unit value a transfer line moves
    QString storage1; // destination of a transfer
    QString unit = QStringLiteral("UB1");
};

class ReportFixture
{
public:
    // Only the reference is stored, and nothing is written until a seeding method is called.
    explicit ReportFixture(Database &db) : m_db(db) {}

    Database &db() { return m_db; }

    // Appends one t_basedata row. type is empty unless given; masterData passes TY1 (a 1013
    // record) for GB1 and GB2 to link them to it.
    void base(int billtype, const QString &id, const QString &name, const QString &type = QString())
    {
        appendRow(m_db, QStringLiteral("t_basedata"),
                  {{QStringLiteral("billtype"), billtype},
                   {QStringLiteral("id"), id},
                   {QStringLiteral("name"), name},
                   {QStringLiteral("type"), type}});
    }

    // A goods document (2001, 9201, 2002, 9202, 2012, 8002) with its lines and balance row.
    void goodsDocument(int billtype, const QString &id, const QDate &date, const QString &partner, const QList<FixtureLine> &lines,
                       double give = 0, const QString &maker = QStringLiteral("HB1"))
    {
        // For 9201 and 9202, num and price are stored negated, but the head total stays positive.
        // For example, RT1 (20 × 10) writes num -20 and price -200 on its line, and total 200 on
        // its head.
        const double sign = (billtype == 9201 || billtype == 9202) ? -1 : 1;
        double total = 0;
        for (const FixtureLine &l : lines) {
            // amount uses the typed positive values, so total is the sum of unsigned line amounts
            // whatever the sign.
            const double amount = l.num * l.unitprice;
            total += amount;
            // cost is written unsigned even on negated return lines.
            appendRow(m_db, QStringLiteral("t_inoutd"),
                      {{QStringLiteral("id"), id},
                       {QStringLiteral("name"), l.goods},
                       {QStringLiteral("unit"), l.unit},
                       {QStringLiteral("storage"), l.storage},
                       {QStringLiteral("storage1"), l.storage1},
                       {QStringLiteral("unitprice"), l.unitprice},
                       {QStringLiteral("num"), l.num * sign},
                       {QStringLiteral("price"), amount * sign},
                       {QStringLiteral("cost"), l.cost},
                       {QStringLiteral("remark"), QString()}});
        }
        // The head is written after the lines so it can carry their summed total; give and maker
        // are stored exactly as passed.
        appendRow(m_db, QStringLiteral("t_inout"),
                  {{QStringLiteral("billtype"), billtype},
                   {QStringLiteral("id"), id},
                   {QStringLiteral("makedate"), date},
                   {QStringLiteral("depa"), partner},
                   {QStringLiteral("total"), total},
                   {QStringLiteral("give"), give},
                   {QStringLiteral("maker"), maker},
                   {QStringLiteral("usages"), QString()}});
        BalanceRow row;
        // BalanceRowFor decides from the bill type whether a balance row exists and fills it from
        // partner, total and give. Only when it returns true are the document's id, date and maker
        // copied in and the row inserted.
        if (BalanceRowFor(billtype, row, partner, total, give)) {
            row.id = id;
            row.makedate = date;
            row.maker = maker;
            PostBalance(m_db, BalanceAction::Insert, row);
        }
    }

    // A receipt (2003), payment (2004), opening claim (8003) or opening debt (8004).
    void money(int billtype, const QString &id, const QDate &date, const QString &partner, const QString &type, double amount,
               const QString &maker = QStringLiteral("HB1"))
    {
        // Money documents write a single t_balance row, with no lines, no t_inout head and no
        // BalanceRowFor call.
        QVariantMap f{{QStringLiteral("billtype"), billtype}, {QStringLiteral("id"), id},     {QStringLiteral("makedate"), date},
                      {QStringLiteral("depa"), partner},      {QStringLiteral("type"), type}, {QStringLiteral("maker"), maker},
                      {QStringLiteral("remark"), QString()}};
        switch (billtype) {
        // A receipt records the amount as inprice.
        case 2003:
            f.insert(QStringLiteral("mode"), QStringLiteral("收入"));
            f.insert(QStringLiteral("inprice"), amount);
            f.insert(QStringLiteral("outprice"), 0.0);
            break;
        // A payment records the amount as outprice.
        case 2004:
            f.insert(QStringLiteral("mode"), QStringLiteral("支出"));
            f.insert(QStringLiteral("inprice"), 0.0);
            f.insert(QStringLiteral("outprice"), amount);
            break;
        // Every other bill type lands here. 8003 takes the receipt mode and all others, including
        // 8004, take the payment mode. The amount goes to mustprice, with inprice and outprice
        // left at zero.
        default:
            f.insert(QStringLiteral("mode"), billtype == 8003 ? QStringLiteral("收入") : QStringLiteral("支出"));
            f.insert(QStringLiteral("mustprice"), amount);
            f.insert(QStringLiteral("inprice"), 0.0);
            f.insert(QStringLiteral("outprice"), 0.0);
            break;
        }
        appendRow(m_db, QStringLiteral("t_balance"), f);
    }

    // The master data every case shares. Within each kind the names' pinyin order is also their
    // code-point order, so name sorting reads the same whatever collation an engine applies.
    // A goods catalogue record: its stock limits (0: none), spec, default unit, 停用.
    void goodsRecord(const QString &goods, double minStock, double maxStock, const QString &spec = QString(),
                     const QString &unit = QString(), bool disabled = false)
    {
        // disabled is stored as the integer 1 or 0, and limits of 0 mean no limit.
        appendRow(m_db, QStringLiteral("t_goodsinfo"),
                  {{QStringLiteral("goods"), goods},
                   {QStringLiteral("spec"), spec},
                   {QStringLiteral("unit"), unit},
                   {QStringLiteral("minstock"), minStock},
                   {QStringLiteral("maxstock"), maxStock},
                   {QStringLiteral("disabled"), disabled ? 1 : 0}});
    }

    void masterData()
    {
        base(1001, QStringLiteral("SB1"), QStringLiteral("华丰公司"));
        base(1001, QStringLiteral("SB2"), QStringLiteral("王'记商行"));
        base(1004, QStringLiteral("CB1"), QStringLiteral("东方商场"));
        base(1004, QStringLiteral("CB2"), QStringLiteral("李四超市"));
        base(1004, QStringLiteral("CB3"), QStringLiteral("王家小店"));
        base(1013, QStringLiteral("TY1"), QStringLiteral("水果"));
        base(1005, QStringLiteral("GB1"), QStringLiteral("苹果"), QStringLiteral("TY1"));
        base(1005, QStringLiteral("GB2"), QStringLiteral("香蕉"), QStringLiteral("TY1"));
        // GB3 gets no type, so unlike GB1 and GB2 it belongs to no 1013 record.
        base(1005, QStringLiteral("GB3"), QStringLiteral("大米"));
        base(1006, QStringLiteral("UB1"), QStringLiteral("个"));
        base(1007, QStringLiteral("TB1"), QStringLiteral("东库"));
        base(1007, QStringLiteral("TB2"), QStringLiteral("西库"));
        base(1008, QStringLiteral("HB1"), QStringLiteral("张三"));
        base(1008, QStringLiteral("HB2"), QStringLiteral("赵明"));
        base(1009, QStringLiteral("IT01"), QStringLiteral("收入货款"));
        base(1009, QStringLiteral("IT02"), QStringLiteral("其他收入"));
        base(1010, QStringLiteral("OT01"), QStringLiteral("支付货款"));
        base(1010, QStringLiteral("OT02"), QStringLiteral("运费"));
        base(1010, QStringLiteral("OT03"), QStringLiteral("房租"));
    }

    // Three months of business over the master data: opening balances, purchases and a return,
    // sales and a return, receipts, payments for goods and expenses, and a transfer.
    void business()
    {
        // The master data is seeded here, so callers of business must not call masterData as well.
        masterData();
        const auto d = [](int y, int m, int day) { return QDate(y, m, day); };
        // Opening stock with an empty partner: 10 × 5 = 50 plus 100 × 0.5 = 50, so the total is
        // 100.
        goodsDocument(8002, QStringLiteral("QC1"), d(2025, 11, 20), QString(),
                      {{QStringLiteral("GB1"), QStringLiteral("TB1"), 10, 5}, {QStringLiteral("GB3"), QStringLiteral("TB2"), 100, 0.5}});
        money(8004, QStringLiteral("QW1"), d(2025, 11, 20), QStringLiteral("SB1"), QStringLiteral("期初债务"), 500);
        money(8003, QStringLiteral("QR1"), d(2025, 11, 20), QStringLiteral("CB1"), QStringLiteral("期初债权"), 300);
        // RU1 totals 100 × 10 = 1000, with 300 given.
        goodsDocument(2001, QStringLiteral("RU1"), d(2025, 12, 5), QStringLiteral("SB1"),
                      {{QStringLiteral("GB1"), QStringLiteral("TB1"), 100, 10}}, 300);
        goodsDocument(9201, QStringLiteral("RT1"), d(2025, 12, 10), QStringLiteral("SB1"),
                      {{QStringLiteral("GB1"), QStringLiteral("TB1"), 20, 10}});
        money(2004, QStringLiteral("PV1"), d(2025, 12, 15), QStringLiteral("SB1"), QStringLiteral("支付货款"), 500);
        // SU1 totals 30 × 15 + 10 × 1 = 460 with 200 given, is made by HB2, and carries unit costs
        // 10 and 0.5.
        goodsDocument(
            2002, QStringLiteral("SU1"), d(2025, 12, 18), QStringLiteral("CB1"),
            {{QStringLiteral("GB1"), QStringLiteral("TB1"), 30, 15, 10}, {QStringLiteral("GB3"), QStringLiteral("TB2"), 10, 1, 0.5}}, 200,
            QStringLiteral("HB2"));
        money(2004, QStringLiteral("PV2"), d(2025, 12, 20), QStringLiteral("SB1"), QStringLiteral("运费"), 80);
        // The sales return is stored as num -5 and price -75, while its head keeps total 75 with
        // give 75.
        goodsDocument(9202, QStringLiteral("ST1"), d(2026, 1, 5), QStringLiteral("CB1"),
                      {{QStringLiteral("GB1"), QStringLiteral("TB1"), 5, 15, 10}}, 75);
        goodsDocument(2001, QStringLiteral("RU2"), d(2026, 1, 8), QStringLiteral("SB2"),
                      {{QStringLiteral("GB2"), QStringLiteral("TB2"), 50, 4}}, 200);
        money(2003, QStringLiteral("RC1"), d(2026, 1, 10), QStringLiteral("CB1"), QStringLiteral("收入货款"), 150);
        money(2003, QStringLiteral("RC2"), d(2026, 1, 12), QStringLiteral("CB2"), QStringLiteral("其他收入"), 40);
        goodsDocument(2002, QStringLiteral("SU2"), d(2026, 1, 15), QStringLiteral("CB2"),
                      {{QStringLiteral("GB2"), QStringLiteral("TB2"), 8, 6.5, 4}});
        // A transfer of 20 GB1 from TB1 to TB2 with an empty partner: unitprice and cost are both
        // 10, so the total is 200.
        goodsDocument(2012, QStringLiteral("MV1"), d(2026, 1, 20), QString(),
                      {{QStringLiteral("GB1"), QStringLiteral("TB1"), 20, 10, 10, QStringLiteral("TB2")}});
        goodsDocument(2002, QStringLiteral("SU5"), d(2026, 1, 25), QStringLiteral("CB3"),
                      {{QStringLiteral("GB3"), QStringLiteral("TB2"), 20, 1.25, 0.5}});
        // SU3 sells GB1 out of TB2, which holds GB1 only through the MV1 transfer.
        goodsDocument(2002, QStringLiteral("SU3"), d(2026, 2, 3), QStringLiteral("CB1"),
                      {{QStringLiteral("GB1"), QStringLiteral("TB2"), 10, 16, 10}}, 160);
        goodsDocument(2002, QStringLiteral("SU4"), d(2026, 2, 10), QStringLiteral("CB2"),
                      {{QStringLiteral("GB2"), QStringLiteral("TB2"), 10, 6.5, 4}}, 65, QStringLiteral("HB2"));
        money(2004, QStringLiteral("PV3"), d(2026, 2, 14), QStringLiteral("SB2"), QStringLiteral("房租"), 1000);
    }

private:
    // Non-owning, and it must stay valid for the fixture's lifetime.
    Database &m_db;
};

} // namespace velmora::test
