/*
 * Builds the SQL text for the money reports, keyed by report code, together with the shared row
 * selectors the ledgers use. Most builders rename columns to Chinese titles inside a subquery
 * aliased t. Filters written against those titles, such as drill-down filters and conditionSql,
 * can then be appended after ") t". Which money kinds count as goods bills, vouchers, openings or
 * cash-free rows comes from the MoneyKind table through moneyCodes and accountKind;
 * partnerBalances alone names its types literally. moneyReportSql returns an empty string for any
 * code it does not handle.
 */
#include "reports/report_conditions.h"
#include "reports/report_sql.h"

#include "data/dialect.h"
#include "data/money_kinds.h"

namespace velmora::reports {

namespace {

QString byName(const QString &column)
{
    // Null names sort as empty strings, in pinyin order, wherever a name column orders a report.
    return QStringLiteral("coalesce(") + column + QStringLiteral(",'') collate pinyin");
}

// What the business owes each supplier (payable) or each customer owes (receivable).
QString partnerBalances(bool receivable)
{
    const QString settled = receivable ? QStringLiteral("inprice") : QStringLiteral("outprice");
    const QString title = receivable ? QStringLiteral("债权金额") : QStringLiteral("债务金额");
    const QString types =
        receivable ? QStringLiteral("'销售','销售退货','收入货款','期初债权'") : QStringLiteral("'进货','进货退货','支付货款','期初债务'");
    const QString kind = receivable ? QStringLiteral("1004") : QStringLiteral("1001");
    // Balance per partner = sum of mustprice minus the settled column over the listed types. The
    // billtype test is in the join, not the where clause, so a row whose depa matches a base
    // record of another billtype still counts, under a null partner name.
    return QStringLiteral("select b.name as 往来单位,sum(a.mustprice-a.") + settled + QStringLiteral(") as ") + title
           + QStringLiteral(" from t_balance a left join t_basedata b on a.depa=b.id and b.billtype=") + kind
           + QStringLiteral(" where a.type in (") + types + QStringLiteral(") group by b.name order by ")
           + byName(QStringLiteral("b.name"));
}

// The money rows behind the summaries, selected by the drill-down filter on the Chinese columns.
QString partnerMovements(bool receivable, const QString &filter)
{
    const QString settled = receivable ? QStringLiteral("inprice") : QStringLiteral("outprice");
    const QString title = receivable ? QStringLiteral("债权金额") : QStringLiteral("债务金额");
    // The filter is appended as it stands after the alias, so it must start with its own where
    // clause and use the Chinese titles.
    return QStringLiteral("select billtype,id,日期,活动类型,往来单位,") + title
           + QStringLiteral(",经手人,说明 from (select a.billtype,a.id,a.makedate as 日期,a.type as 活动类型,b.name as 往来单位,"
                            "(a.mustprice-a.")
           + settled + QStringLiteral(") as ") + title
           + QStringLiteral(",c.name as 经手人,a.remark as 说明 from t_balance a left join t_basedata b on a.depa=b.id "
                            "left join t_basedata c on a.maker=c.id) t")
           + filter + QStringLiteral(" order by 日期,id,billtype");
}

// Every money movement with cash received or paid; opening stock, whose row records its value as paid
// out, is none.
QString cashMovements(const QString &filter)
{
    const QString noCash = moneyCodes([](const MoneyKind &k) { return k.cash == CashFlow::None && k.account == PartnerAccount::None; });
    // Rows where both inprice and outprice are zero never appear. Rows of kinds that have neither
    // a cash flow nor a partner account are excluded even when a price is nonzero.
    return QStringLiteral("select billtype,id,日期,活动类型,往来单位,收入金额,支出金额,经手人,说明 from ("
                          "select a.billtype,a.id,a.makedate as 日期,a.type as 活动类型,b.name as 往来单位,a.inprice as 收入金额,"
                          "a.outprice as 支出金额,c.name as 经手人,a.remark as 说明 from t_balance a "
                          "left join t_basedata b on a.depa=b.id left join t_basedata c on a.maker=c.id "
                          "where (a.inprice<>0 or a.outprice<>0) and a.billtype not in (")
           + noCash + QStringLiteral(")) t") + filter + QStringLiteral(" order by 日期,id,billtype");
}

// Money received and paid per calendar month; the label is year-month without a leading zero.
QString monthlyCash(const Dialect &d)
{
    const QString y = d.yearOf(QStringLiteral("makedate"));
    const QString m = d.monthOf(QStringLiteral("makedate"));
    // The label joins the dialect's year and month expressions with ||, but rows sort by the y and
    // m values, so month 10 follows month 9. Months whose income and spending are both zero are
    // dropped.
    return QStringLiteral("select 月份,收入金额,支出金额,收支净额 from (select ") + y + QStringLiteral(" as y,") + m
           + QStringLiteral(" as m,") + y + QStringLiteral("||'-'||") + m
           + QStringLiteral(" as 月份,sum(inprice) as 收入金额,sum(outprice) as 支出金额,sum(inprice)-sum(outprice) as 收支净额 "
                            "from t_balance group by ")
           + y + QLatin1Char(',') + m + QStringLiteral(") t where not (收入金额=0 and 支出金额=0) order by y,m");
}

// Expenses (payment vouchers not for goods) per type: within the period and ever.
QString expenses(const QString &condition)
{
    const QString base = QStringLiteral("select type,sum(outprice) as outprice1 from t_balance where ") + expenseRowsSql();
    // a sums every expense row per type and b sums the same rows narrowed by condition. condition
    // is appended straight after the where clause's last term, so it must begin with its own
    // connector. A type with no rows in the period gets a null 本期费用 from the left join.
    return QStringLiteral("select a.type as 费用名称,b.outprice1 as 本期费用,a.outprice1 as 累计费用 from (") + base
           + QStringLiteral(" group by type) a left join (") + base + condition
           + QStringLiteral(" group by type) b on a.type=b.type order by ") + byName(QStringLiteral("a.type"));
}

// Within one day a statement lists opening claims or debts first, then the goods lines, the money
// settled on the bills, and the receipts or payments.
QString kindRank()
{
    // Rank 0 is 期初欠款, 1 is goods lines (销售 or 进货), 2 is 退货, 3 is 现款交易, 4 is refunds, and 5 is
    // everything else, such as the 收款 or 付款 vouchers.
    return QStringLiteral(
        "case 类型 when '期初欠款' then 0 when '销售' then 1 when '进货' then 1 when '退货' then 2 when '现款交易' then 3 "
        "when '销售退款' then 4 when '进货退款' then 4 else 5 end");
}

} // namespace

QString balanceRowsOfSide(bool receivable)
{
    // The receivable side takes the Receivable account's rows and the payable side takes the
    // Payable account's rows.
    return accountRowsSql(receivable ? PartnerAccount::Receivable : PartnerAccount::Payable);
}

QString expenseRowsSql()
{
    // Expenses are the payable voucher kind's rows whose type differs from that kind's settling
    // type, that is, payments that settle no goods.
    const MoneyKind &payment = accountKind(PartnerAccount::Payable, [](const MoneyKind &k) { return k.isVoucher(); });
    return QStringLiteral("billtype=%1 and type<>%2").arg(payment.code).arg(sqlQuote(payment.settlingType));
}

QString statementRowsSql(bool receivable)
{
    const PartnerAccount account = receivable ? PartnerAccount::Receivable : PartnerAccount::Payable;
    // Every goods-bill code of the side, returns included, as an in-list.
    const QString bills =
        QLatin1Char('(') + moneyCodes([account](const MoneyKind &k) { return k.account == account && k.isGoodsBill(); }) + QLatin1Char(')');
    // The side's non-return goods bill. Lines of any other code in bills are labelled 退货, and
    // their settled money is labelled with the refund type.
    const QString bill = QString::number(accountKind(account, [](const MoneyKind &k) { return k.isGoodsBill() && !k.isReturn; }).code);
    const MoneyKind &voucherKind = accountKind(account, [](const MoneyKind &k) { return k.isVoucher(); });
    const QString sale = receivable ? QStringLiteral("'销售'") : QStringLiteral("'进货'");
    const QString refund = receivable ? QStringLiteral("'销售退款'") : QStringLiteral("'进货退款'");
    const QString price = receivable ? QStringLiteral("售价") : QStringLiteral("进价");
    const QString owed = receivable ? QStringLiteral("应收款") : QStringLiteral("应付款");
    const QString settledTitle = receivable ? QStringLiteral("收款金额") : QStringLiteral("支付金额");
    const QString settled = receivable ? QStringLiteral("a.inprice") : QStringLiteral("a.outprice");
    const QString voucher = settlingRowsSql(voucherKind);
    const QString voucherType = receivable ? QStringLiteral("'收款'") : QStringLiteral("'付款'");
    const QString opening = QString::number(accountKind(account, [](const MoneyKind &k) { return k.isOpening; }).code);
    const QString partner = QStringLiteral(" from t_balance a left join t_basedata b on a.depa=b.id where ");
    // Four branches give the same nine columns, titled by the first. Goods lines from t_inout and
    // t_inoutd owe the line price and settle 0. Money settled on those bills appears only when
    // nonzero. The side's vouchers settle the settled column. Opening rows owe mustprice. In the
    // first branch b is the bill line and c the partner; in the others b is the partner.
    return QStringLiteral("select a.makedate as 交易日期,case when a.billtype=") + bill + QStringLiteral(" then ") + sale
           + QStringLiteral(" else '退货' end as 类型,d.name as 品名,b.num as 数量,b.unitprice as ") + price
           + QStringLiteral(",b.price as ") + owed + QStringLiteral(",0 as ") + settledTitle
           + QStringLiteral(",c.name as 往来单位,a.id as 凭证号 from t_inout a left join t_inoutd b on a.id=b.id "
                            "left join t_basedata c on a.depa=c.id left join t_basedata d on b.name=d.id where a.billtype in ")
           + bills + QStringLiteral(" union all select a.makedate,case when a.billtype=") + bill + QStringLiteral(" then '现款交易' else ")
           + refund + QStringLiteral(" end,'',0,0,0,") + settled + QStringLiteral(",b.name,a.id") + partner
           + QStringLiteral("a.billtype in ") + bills + QStringLiteral(" and ") + settled
           + QStringLiteral("<>0 union all select a.makedate,") + voucherType + QStringLiteral(",'',0,0,0,") + settled
           + QStringLiteral(",b.name,a.id") + partner + voucher
           + QStringLiteral(" union all select a.makedate,'期初欠款','',0,0,a.mustprice,0,b.name,a.id") + partner
           + QStringLiteral("a.billtype=") + opening;
}

QString statementSql(bool receivable, const QString &condition)
{
    // The condition goes after ") t", so it must begin with its own where clause and test the
    // Chinese titles.
    const QString price = receivable ? QStringLiteral("售价") : QStringLiteral("进价");
    const QString owed = receivable ? QStringLiteral("应收款") : QStringLiteral("应付款");
    const QString settled = receivable ? QStringLiteral("收款金额") : QStringLiteral("支付金额");
    return QStringLiteral("select 交易日期,类型,品名,数量,") + price + QLatin1Char(',') + owed + QLatin1Char(',') + settled
           + QStringLiteral(",往来单位,凭证号 from (") + statementRowsSql(receivable) + QStringLiteral(") t") + condition
           + QStringLiteral(" order by 交易日期,") + kindRank() + QStringLiteral(",凭证号,") + byName(QStringLiteral("品名"))
           + QStringLiteral(",数量,") + owed;
}

QString moneyReportSql(int code, const ReportConditions &c, const Dialect &d)
{
    // 3001, 3002, 3013, 3014 and 3007 take their filter from drillDownFilter. 3008 ignores the
    // conditions. 3018 to 3020 pass conditionSql's output on unchanged.
    switch (code) {
    case 3001: return partnerBalances(false);
    case 3002: return partnerBalances(true);
    case 3013: return partnerMovements(false, c.drillDownFilter);
    case 3014: return partnerMovements(true, c.drillDownFilter);
    case 3007: return cashMovements(c.drillDownFilter);
    case 3008: return monthlyCash(d);
    case 3018: return expenses(conditionSql(code, c, d));
    case 3019: return statementSql(true, conditionSql(code, c, d));
    case 3020: return statementSql(false, conditionSql(code, c, d));
    default: return QString();
    }
}

} // namespace velmora::reports
