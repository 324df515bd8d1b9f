/*
 * Builds the monthly performance statement by caption matching. First a fixed list of captions is
 * written into column 0, with both figure columns set to zero. Then addMonth folds the grouped
 * t_balance sums of each income or expense type into the matching caption rows, for this month in
 * column 1 and last month in column 2. addStockAdjustments fills the stock gain and loss rows from
 * adjustment lines. Rows are found only by their caption text, so the captions list, the typeNames
 * results and these constants must agree.
 */
#include "reports/performance_statement.h"

#include "data/database.h"
#include "data/goods_kinds.h"
#include "data/money_kinds.h"
#include "reports/report_catalogue.h"

#include <QStringList>

namespace velmora::reports {

namespace {

// Captions of the summary rows. addMonth, addStockAdjustments and isPerformanceTotalLine find rows
// by exact comparison with these strings, so changing one changes both the printed row and every
// match on it.
const QString CashIn = QStringLiteral("现金收入");
const QString CashOut = QStringLiteral("现金支出");
const QString NetCash = QStringLiteral("净收入");
const QString NewClaims = QStringLiteral("增加债权");
const QString NewDebts = QStringLiteral("增加债务");
const QString NetClaims = QStringLiteral("净债权");
const QString StockGains = QStringLiteral("库存盘盈");
const QString StockLosses = QStringLiteral("库存盘亏");

// Names of the base data entries of one billtype, in id order. Each becomes its own caption row.
// An empty result adds no rows, and the totals still count those types.
QStringList typeNames(Database &db, int billtype)
{
    Query q(db);
    q.prepare(QStringLiteral("select name from t_basedata where billtype=:billtype order by id"));
    q.bind(QStringLiteral("billtype"), billtype).exec();
    QStringList names;
    while (q.next())
        names << q.text(QStringLiteral("name"));
    return names;
}

// Adds one month's income (sales, purchase-return refunds, receipts) or expense (purchases, sales-
// return refunds, payments) rows into column `column`. A type without a line of its own still
// counts in the totals; two lines with the same caption both show the type's figure.
void addMonth(Database &db, ReportResult &r, int column, const QDate &first, bool income)
{
    const CashFlow flow = income ? CashFlow::In : CashFlow::Out;
    // Only money kinds whose cash flow matches the direction are spliced into the billtype list,
    // so income and expense bills never mix in one pass.
    const QString kinds = moneyCodes([flow](const MoneyKind &k) { return k.cash == flow; });
    // mp is what was due beyond what was paid in either direction; price is the cash moved in this
    // flow's direction. Example for income: mustprice 150, inprice 100, outprice 0 gives price 100
    // and mp 150 − 100 − 0 = 50.
    const QString sql = QStringLiteral("select type,sum(abs(mustprice)-abs(inprice)-abs(outprice)) as mp,")
                        + (income ? QStringLiteral("sum(abs(inprice)-outprice)") : QStringLiteral("sum(abs(outprice)-inprice)"))
                        + QStringLiteral(" as price from t_balance where billtype in (") + kinds
                        + QStringLiteral(") and makedate>=:first and makedate<=:last group by type");
    Query q(db);
    q.prepare(sql);
    // The last day is the first plus one month minus one day, so the range covers the whole month
    // whatever its length.
    q.bind(QStringLiteral("first"), first).bind(QStringLiteral("last"), first.addMonths(1).addDays(-1)).exec();
    // Expense figures are subtracted from the net rows, and income figures are added.
    const double sign = income ? 1 : -1;
    while (q.next()) {
        const QString type = q.text(QStringLiteral("type"));
        const double mp = q.number(QStringLiteral("mp"));
        const double price = q.number(QStringLiteral("price"));
        // Each grouped type is checked against every row. A type's own line is set outright, while
        // the total rows accumulate across all types and across both the income and expense
        // passes.
        for (int row = 0; row < r.rowCount(); ++row) {
            const QString caption = r.text(row, 0);
            const double cell = r.number(row, column);
            if (caption == type)
                r.setNumber(row, column, price);
            else if (caption == (income ? CashIn : CashOut))
                r.setNumber(row, column, cell + price);
            else if (caption == NetCash)
                r.setNumber(row, column, cell + sign * price);
            else if (caption == (income ? NewClaims : NewDebts))
                r.setNumber(row, column, cell + mp);
            else if (caption == NetClaims)
                r.setNumber(row, column, cell + sign * mp);
        }
    }
}

// The month's gains and losses of stock found on the shelf, at the cost they were booked at: they are no
// cash, but what the business earned or lost with its goods.
void addStockAdjustments(Database &db, ReportResult &r, int column, const QDate &first)
{
    Query q(db);
    // Gains sum the positive quantities times cost, and losses sum the negated negative ones. Both
    // are coalesced to 0, so a month without adjustments still yields one row of zeros.
    q.prepare(QStringLiteral("select coalesce(sum(case when l.num>0 then l.num*l.cost else 0 end),0) as gains,"
                             "coalesce(sum(case when l.num<0 then -l.num*l.cost else 0 end),0) as losses "
                             "from t_inoutd l inner join t_inout a on a.id=l.id where a.billtype in (")
              + goodsCodes(StockFlow::Adjust) + QStringLiteral(") and a.makedate>=:first and a.makedate<=:last"));
    q.bind(QStringLiteral("first"), first).bind(QStringLiteral("last"), first.addMonths(1).addDays(-1)).exec();
    // Without a result row, the zeros written at setup stay in place.
    if (!q.next())
        return;
    for (int row = 0; row < r.rowCount(); ++row) {
        // These two rows are set outright, so their figures do not depend on the order of the
        // addMonth calls.
        if (r.text(row, 0) == StockGains)
            r.setNumber(row, column, q.number(QStringLiteral("gains")));
        else if (r.text(row, 0) == StockLosses)
            r.setNumber(row, column, q.number(QStringLiteral("losses")));
    }
}

} // namespace

QList<ReportColumn> performanceColumns()
{
    return {{QStringLiteral("条目"), ColumnType::Text},
            {QStringLiteral("本月经营业绩"), ColumnType::Money},
            {QStringLiteral("上月经营业绩"), ColumnType::Money}};
}

ReportResult runPerformanceStatement(Database &db, const QDate &today)
{
    ReportResult r(3015, reportTitle(3015), performanceColumns());
    r.footerLabelColumn = -1;
    // The row order is sales, the income types, purchase returns, the cash-in total, purchases,
    // the expense types, sales returns, the cash-out total, then the net, claim and stock rows.
    QStringList captions{QStringLiteral("销售")};
    captions << typeNames(db, 1009) << QStringLiteral("进货退货") << CashIn << QStringLiteral("进货") << typeNames(db, 1010)
             << QStringLiteral("销售退货") << CashOut << NetCash << NewClaims << NewDebts << NetClaims << StockGains << StockLosses;
    for (const QString &caption : captions) {
        const int row = r.appendRow();
        r.setText(row, 0, caption);
        // Every figure starts at 0, which gives the accumulating branches in addMonth a base and
        // makes rows without activity print 0.
        r.setNumber(row, 1, 0);
        r.setNumber(row, 2, 0);
    }
    const QDate thisMonth(today.year(), today.month(), 1);
    // addMonths(-1) on the first of January rolls back to December of the previous year.
    const QDate lastMonth = thisMonth.addMonths(-1);
    // Income runs before expense, each for both months; the cash-in and cash-out rows each receive
    // only their own direction.
    for (bool income : {true, false}) {
        addMonth(db, r, 1, thisMonth, income);
        addMonth(db, r, 2, lastMonth, income);
    }
    addStockAdjustments(db, r, 1, thisMonth);
    addStockAdjustments(db, r, 2, lastMonth);
    return r;
}

bool isPerformanceTotalLine(const QString &caption)
{
    // Only these four captions count as totals; the new-claims and new-debts rows are not among
    // them.
    return caption == CashIn || caption == CashOut || caption == NetCash || caption == NetClaims;
}

} // namespace velmora::reports
