/*
 * Builds the receivable and payable ledgers as ReportResult tables. runLedger sends codes 3022 and
 * 3023 to the detail path and 3024 and 3025 to the summary path. The detail path needs a partner.
 * It sums that partner's money rows dated before the period into an opening row, then walks the
 * period's statement rows and keeps a running balance of owed minus settled. The summary path runs
 * one grouped query that joins each partner's opening sum to that partner's period movements, and
 * it appends a 合计 row totalled in C++. Both paths filter on the Chinese titles 交易日期 and 往来单位, so
 * the filters only work when wrapped around the subqueries that assign those titles.
 */
#include "reports/ledger.h"

#include "app/function_registry.h"
#include "app/text_format.h"
#include "data/database.h"
#include "reports/report_catalogue.h"
#include "reports/report_sql.h"

namespace velmora::reports {

namespace {

// Column positions in a detail result, in the order of ledgerColumns for 3022 and 3023. The query
// supplies no Balance value, so period values 7 and 8 land in Partner and Voucher, one column past
// their query index.
enum DetailColumn { Date, Kind, Goods, Quantity, Price, Owed, Settled, Balance, Partner, Voucher };
// The summary query's select list, ledgerColumns and these positions share one order, so
// q.value(col) fills column col directly.
enum SummaryColumn { SPartner, SQuantity, SOpening, SOwed, SSettled, SClosing };

// Receivable ledgers count inprice as settled and payable ledgers count outprice; mustprice is the
// amount owed on both sides.
QString settledColumn(bool receivable)
{
    return receivable ? QStringLiteral("inprice") : QStringLiteral("outprice");
}

// The side's money rows with the partner's name and the date under the statement's titles.
QString openingRows(bool receivable)
{
    // The aliases 交易日期 and 往来单位 are what beforeFilter, periodFilter and partnerFilter test, so
    // these filters only apply on top of this subquery or statementRowsSql.
    return QStringLiteral("select a.makedate as 交易日期,a.mustprice,a.") + settledColumn(receivable)
           + QStringLiteral(",b.name as 往来单位 from t_balance a left join t_basedata b on a.depa=b.id where ")
           + balanceRowsOfSide(receivable);
}

QString partnerFilter(const ReportConditions &c)
{
    // An empty partner adds no condition, which lets the summary ledgers cover every partner. The
    // name is quoted into the text, not bound.
    return c.partner.isEmpty() ? QString() : QStringLiteral(" and 往来单位=") + sqlQuote(c.partner);
}

QString beforeFilter(const ReportConditions &c, const Dialect &d)
{
    // The opening takes rows strictly before from, while the period starts at >= from, so a row
    // dated on from is counted once, in the period. The leading space lets the text follow the ")
    // t" alias directly.
    return QStringLiteral(" where  交易日期<") + d.dateLiteral(formatDate(c.from)) + partnerFilter(c);
}

QString periodFilter(const ReportConditions &c, const Dialect &d)
{
    // Both ends are inclusive, so a row dated on to belongs to this period and falls in the next
    // period's opening.
    return QStringLiteral(" where  交易日期>=") + d.dateLiteral(formatDate(c.from)) + QStringLiteral(" and 交易日期<=")
           + d.dateLiteral(formatDate(c.to)) + partnerFilter(c);
}

ReportResult detailLedger(Database &db, int code, const ReportConditions &c)
{
    const bool receivable = isReceivableLedger(code);
    // Checked before any query runs, so the caller can show the message without touching its grid.
    if (c.partner.isEmpty())
        throw UserError(receivable ? QStringLiteral("请选择客户！") : QStringLiteral("请选择供应商！"));
    ReportResult r(code, reportTitle(code), ledgerColumns(code));
    r.footerLabelColumn = -1;

    Query opening(db);
    // Opening balance = sum of owed minus settled over the partner's side rows before from. The
    // sum is SQL null when no such row exists.
    opening.prepare(QStringLiteral("select sum(mustprice-") + settledColumn(receivable) + QStringLiteral(") as amount from (")
                    + openingRows(receivable) + QStringLiteral(") t") + beforeFilter(c, db.dialect()));
    opening.exec();
    // A null amount is also used when the query yields no row, which leaves the Balance cell
    // empty.
    const QVariant amount = opening.next() ? opening.value(0) : QVariant();
    int row = r.appendRow();
    r.setText(row, Kind, QStringLiteral("期初数"));
    r.setNumber(row, Owed, 0);
    r.setNumber(row, Settled, 0);
    r.setValue(row, Balance, amount); // empty when nothing came before the period
    // The running balance starts from the opening. For example, an opening of 500, then a row
    // owing 200 and a row settling 300, gives balances 700 and 400.
    double balance = amount.isNull() ? 0 : amount.toDouble();

    Query period(db);
    period.setForwardOnly(true);
    period.prepare(statementSql(receivable, periodFilter(c, db.dialect())));
    period.exec();
    while (period.next()) {
        row = r.appendRow();
        r.setValue(row, Date, period.value(0));
        r.setValue(row, Kind, period.value(1));
        r.setValue(row, Goods, period.value(2));
        r.setValue(row, Quantity, period.value(3));
        r.setValue(row, Price, period.value(4));
        r.setValue(row, Owed, period.value(5));
        r.setValue(row, Settled, period.value(6));
        // Owed and Settled are read back from the result as numbers before they are added, and the
        // balance is written as a number in the Balance column.
        balance += r.number(row, Owed) - r.number(row, Settled);
        r.setNumber(row, Balance, balance);
        r.setValue(row, Partner, period.value(7));
        r.setValue(row, Voucher, period.value(8));
    }
    return r;
}

ReportResult summaryLedger(Database &db, int code, const ReportConditions &c)
{
    const bool receivable = isReceivableLedger(code);
    ReportResult r(code, reportTitle(code), ledgerColumns(code));
    r.footerLabelColumn = -1;

    const QString owed = receivable ? QStringLiteral("应收款") : QStringLiteral("应付款");
    const QString settled = receivable ? QStringLiteral("收款金额") : QStringLiteral("支付金额");
    // The inner union gives each partner up to two rows: one with the opening sum, and one with
    // the period quantity, owed and settled, each with zeros in the other's columns. The outer
    // group adds them, and closing = opening + owed − settled. A partner with only earlier rows
    // still appears with zero movement. Rows sort by partner name, with null treated as empty, in
    // pinyin collation.
    const QString sql = QStringLiteral("select 往来单位,sum(coalesce(num,0)) as 数量,sum(amount) as 期初余额,sum(thisget) as 本期货款,"
                                       "sum(thispay) as 本期结算,(sum(amount)+sum(thisget)-sum(thispay)) as 期末结余 from ("
                                       "select 往来单位,0 as num,sum(mustprice-")
                        + settledColumn(receivable) + QStringLiteral(") as amount,0 as thisget,0 as thispay from (")
                        + openingRows(receivable) + QStringLiteral(") t") + beforeFilter(c, db.dialect())
                        + QStringLiteral(" group by 往来单位 union all select 往来单位,sum(数量),0,sum(") + owed + QStringLiteral("),sum(")
                        + settled + QStringLiteral(") from (") + statementRowsSql(receivable) + QStringLiteral(") t")
                        + periodFilter(c, db.dialect())
                        + QStringLiteral(" group by 往来单位) kk group by 往来单位 order by coalesce(往来单位,'') collate pinyin");
    Query q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    q.exec();
    // Indexed by SummaryColumn; the SPartner slot stays unused.
    double totals[SClosing + 1] = {};
    while (q.next()) {
        const int row = r.appendRow();
        for (int col = SPartner; col <= SClosing; ++col) {
            r.setValue(row, col, q.value(col));
            if (col != SPartner)
                totals[col] += r.number(row, col);
        }
    }
    // The 合计 row is appended even when no partner row came back; its figures are then all zero.
    const int total = r.appendRow();
    r.setText(total, SPartner, QStringLiteral("合计"));
    for (int col = SQuantity; col <= SClosing; ++col)
        r.setNumber(total, col, totals[col]);
    return r;
}

} // namespace

bool isLedger(int code)
{
    // Ledger codes are 3022 to 3025 inclusive.
    return code >= 3022 && code <= 3025;
}

bool isReceivableLedger(int code)
{
    // 3023 and 3025 are the receivable side; every other code is treated as payable.
    return code == 3023 || code == 3025;
}

QList<ReportColumn> ledgerColumns(int code)
{
    // The detail codes get ten columns matching DetailColumn. Any other code, including codes that
    // are not ledgers, gets the six summary columns.
    if (code == 3022 || code == 3023)
        return {{QStringLiteral("交易日期"), ColumnType::Date}, {QStringLiteral("类型"), ColumnType::Text},
                {QStringLiteral("品名"), ColumnType::Text},     {QStringLiteral("数量"), ColumnType::Quantity},
                {QStringLiteral("单价"), ColumnType::Price},    {QStringLiteral("应付"), ColumnType::Money},
                {QStringLiteral("已付"), ColumnType::Money},    {QStringLiteral("仍欠"), ColumnType::Money},
                {QStringLiteral("往来单位"), ColumnType::Text}, {QStringLiteral("凭证号"), ColumnType::Text}};
    // Only the settled column's title differs between the two summary ledgers.
    const QString settledTitle = isReceivableLedger(code) ? QStringLiteral("本期收款") : QStringLiteral("本期付款");
    return {{QStringLiteral("往来单位"), ColumnType::Text},
            {QStringLiteral("数量"), ColumnType::Quantity},
            {QStringLiteral("期初余额"), ColumnType::Money},
            {QStringLiteral("本期货款"), ColumnType::Money},
            {settledTitle, ColumnType::Money},
            {QStringLiteral("期末结余"), ColumnType::Money}};
}

ReportResult runLedger(Database &db, int code, const ReportConditions &conditions)
{
    if (code == 3022 || code == 3023)
        return detailLedger(db, code, conditions);
    if (code == 3024 || code == 3025)
        return summaryLedger(db, code, conditions);
    // Any code outside 3022 to 3025 raises a UserError naming the code.
    throw UserError(QStringLiteral("没有报表%1").arg(code));
}

QString ledgerHead(int code, const ReportConditions &c)
{
    // Uses the conditions as given; an empty partner leaves the line ending in the label.
    return QStringLiteral("开始日期：") + formatDate(c.from) + QStringLiteral(" 结束日期：") + formatDate(c.to)
           + (isReceivableLedger(code) ? QStringLiteral(" 客户：") : QStringLiteral(" 供应商：")) + c.partner;
}

} // namespace velmora::reports
