/*
 * Builds and runs the document browser's list query from the document-kind table. Each header
 * column becomes one aliased select item, the kind's family picks the joined tables, and the whole
 * is wrapped as derived table t so that a condition written against the aliases can follow it.
 * Results come back as rows of texts, and the totals are summed back from those texts. Each
 * browser command maps to a right kind that is checked for the session's operator.
 */
#include "documents/browser.h"

#include "app/session.h"
#include "app/text_format.h"
#include "data/database.h"
#include "documents/document_kinds.h"
#include "security/rights.h"

namespace velmora {

bool isBrowserCode(int code)
{
    // A code is served exactly when the kind table knows it.
    return documentKind(code) != nullptr;
}

QStringList browserCaptions(int code)
{
    QStringList captions;
    // An unknown code gives an empty caption list.
    if (const DocumentKind *kind = documentKind(code)) {
        for (const HeaderColumn &c : kind->header)
            captions.append(c.caption);
    }
    return captions;
}

namespace {

// One column of the list's query. The names are the ones conditions and drill-down filters use: the
// partner, type and amount are named by their captions, the others by the value whatever the kind
// calls it (the settled amount is always "本次支付", the handler "经手人").
QString selectItem(const DocumentKind &kind, const HeaderColumn &column)
{
    // Kinds without lines are balance rows: their handler is joined as e rather than c, and their
    // remark is titled "说明".
    const bool balanceRow = !hasLines(kind.code);
    // Builds expression as "name", for example a.id as "单号"; quoting lets the Chinese alias be
    // used by conditions.
    auto item = [](const QString &expression, const QString &name) -> QString {
        return expression + QStringLiteral(" as \"") + name + QLatin1Char('"');
    };
    switch (column.field) {
    case HeaderField::Id: return item(QStringLiteral("a.id"), QStringLiteral("单号"));
    case HeaderField::Voucher: return item(QStringLiteral("a.billid"), QStringLiteral("凭证编号"));
    case HeaderField::Date: return item(QStringLiteral("a.makedate"), QStringLiteral("交易日期"));
    case HeaderField::Partner: return item(QStringLiteral("b.name"), column.caption);
    case HeaderField::Type: return item(QStringLiteral("a.type"), column.caption);
    // The amount's column comes from the kind, so each kind can store it in a column of its own.
    case HeaderField::Amount: return item(QStringLiteral("a.") + kind.amountColumn, column.caption);
    case HeaderField::Total: return item(QStringLiteral("a.total"), QStringLiteral("金额合计"));
    case HeaderField::Settled: return item(QStringLiteral("a.give"), QStringLiteral("本次支付"));
    case HeaderField::Handler: return item(balanceRow ? QStringLiteral("e.name") : QStringLiteral("c.name"), QStringLiteral("经手人"));
    case HeaderField::Purpose: return item(QStringLiteral("a.usages"), QStringLiteral("用途"));
    case HeaderField::Remark: return item(QStringLiteral("a.remark"), balanceRow ? QStringLiteral("说明") : QStringLiteral("备注"));
    case HeaderField::Operator: return item(QStringLiteral("a.operator"), QStringLiteral("操作员"));
    case HeaderField::Warehouse: return item(QStringLiteral("w.name"), column.caption);
    case HeaderField::Reason: return item(QStringLiteral("r.name"), column.caption);
    }
    return QString();
}

// The tables the list reads: the head row, the partner's and the handler's master data.
QString browserFrom(const DocumentKind &kind)
{
    const QString c = QString::number(kind.code);
    switch (kind.family) {
    case DocumentFamily::GoodsBill:
        // %1 is the kind's code, %2 the partner list's billtype: 1001 for supplier-side kinds,
        // 1004 for the others; handlers always come from list 1008.
        return QStringLiteral("from ((select * from t_inout where billtype=%1) a "
                              "left join (select * from t_basedata where billtype=%2) b on a.depa=b.id) "
                              "left join (select * from t_basedata where billtype=1008) c on a.maker=c.id")
            .arg(c, kind.partner == PartnerSide::Supplier ? QStringLiteral("1001") : QStringLiteral("1004"));
    case DocumentFamily::MoneyVoucher:
    case DocumentFamily::OpeningBalance:
        // No billtype filter on the joined master data, so partner and handler ids are found in
        // whichever list holds them.
        return QStringLiteral("from ((select * from t_balance where billtype=%1) a left join (select * from t_basedata) b on a.depa=b.id) "
                              "left join (select * from t_basedata) e on a.maker=e.id")
            .arg(c);
    case DocumentFamily::Transfer:
    case DocumentFamily::OpeningStock:
        // These families have no partner, so only the handler is joined.
        return QStringLiteral("from (select * from t_inout where billtype=%1) a "
                              "left join (select * from t_basedata where billtype=1008) c on a.maker=c.id")
            .arg(c);
    case DocumentFamily::Adjustment:
        // Adds the warehouse (list 1007, via storage) and the reason (list 1014, via reason) under
        // the aliases w and r that selectItem reads.
        return QStringLiteral("from (select * from t_inout where billtype=%1) a "
                              "left join (select * from t_basedata where billtype=1008) c on a.maker=c.id "
                              "left join (select * from t_basedata where billtype=1007) w on a.storage=w.id "
                              "left join (select * from t_basedata where billtype=1014) r on a.reason=r.id")
            .arg(c);
    // No family yields an empty from part.
    case DocumentFamily::None: break;
    }
    return QString();
}

} // namespace

QString browserSelect(int code)
{
    const DocumentKind *kind = documentKind(code);
    if (!kind)
        return QString();
    QStringList items;
    for (const HeaderColumn &column : kind->header)
        items.append(selectItem(*kind, column));
    // The outer select makes the quoted aliases usable in the condition, which a where clause
    // inside the inner select could not see; the trailing space lets the condition be appended
    // directly.
    return QStringLiteral("select * from (select ") + items.join(QLatin1Char(',')) + QLatin1Char(' ') + browserFrom(*kind)
           + QStringLiteral(") t ");
}

QString browserListSql(int code, const QString &condition)
{
    // The condition goes between the select and the order, so it must be empty or begin with its
    // own where.
    return browserSelect(code) + condition + QStringLiteral(" order by \"交易日期\"");
}

namespace {

QString cellText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    // Floating values go through formatNumber, so the browser shows the same number form as the
    // rest of the program.
    case QMetaType::Float: return formatNumber(v.toDouble());
    case QMetaType::QDate: return formatDate(v.toDate());
    // Only the date part of a timestamp is kept.
    case QMetaType::QDateTime: return formatDate(v.toDateTime().date());
    default: return v.toString();
    }
}

} // namespace

QList<QStringList> runBrowserList(Session &s, int code, const QString &condition)
{
    QList<QStringList> rows;
    // An unknown code returns no rows without touching the database.
    if (!isBrowserCode(code))
        return rows;
    Query q(s.AdoConn, browserListSql(code, condition));
    // Each row is read once in order, so the query need not keep rows for scrolling back.
    q.setForwardOnly(true);
    q.exec();
    const int columns = q.columnCount();
    while (q.next()) {
        QStringList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << cellText(q.value(c));
        rows.append(row);
    }
    return rows;
}

QString browserCondition(Session &s, const QString &conditionWindowText)
{
    // A drill-down filter set by a report wins over whatever the condition window holds.
    return s.DrillDownFilter.isEmpty() ? conditionWindowText : s.DrillDownFilter;
}

BrowserTotals browserTotals(int code, const QList<QStringList> &rows)
{
    BrowserTotals t;
    const DocumentFamily family = familyOf(code);
    // Only goods bills and money vouchers have totals; any other family returns with touched
    // false.
    if (family != DocumentFamily::GoodsBill && family != DocumentFamily::MoneyVoucher)
        return t;
    t.touched = true;
    // The row holds the header's columns 1.. at indexes 0..
    const int amountIndex = qMax(headerColumnOf(code, HeaderField::Total), headerColumnOf(code, HeaderField::Amount)) - 1;
    const int settledIndex = headerColumnOf(code, HeaderField::Settled) - 1;
    double amount = 0;
    double settled = 0;
    for (const QStringList &row : rows) {
        // Missing columns, short rows and empty cells add nothing; text that fails to parse is not
        // reported.
        if (amountIndex >= 0 && row.size() > amountIndex && !row[amountIndex].isEmpty())
            amount += parseNumber(row[amountIndex], nullptr);
        if (settledIndex >= 0 && row.size() > settledIndex && !row[settledIndex].isEmpty())
            settled += parseNumber(row[settledIndex], nullptr);
    }
    // Both sums are written even when zero, so the boxes never keep an earlier list's totals.
    t.amount = formatNumber(amount);
    t.settled = formatNumber(settled);
    return t;
}

int rightKindFor(BrowserCommand command)
{
    switch (command) {
    // The right kinds are 1 to 4; TBaseFrm::allowed maps the same numbers back to commands.
    case BrowserCommand::New: return 1;
    case BrowserCommand::Modify: return 2;
    case BrowserCommand::Delete: return 3;
    case BrowserCommand::Search: return 4;
    }
    return 0;
}

bool browserCommandAllowed(Session &s, int code, BrowserCommand command)
{
    return HasRight(s.AdoConn, s.CurrentOperator, code, rightKindFor(command));
}

bool costColumnVisible(Session &s, int code)
{
    // Only codes 2002 and 9202 can show the column.
    if (code != 2002 && code != 9202)
        return false;
    // A cost-price right on either of the two kinds is enough for both.
    return HasRight(s.AdoConn, s.CurrentOperator, 2002, RightCostPrice) || HasRight(s.AdoConn, s.CurrentOperator, 9202, RightCostPrice);
}

} // namespace velmora
