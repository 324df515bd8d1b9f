#include "documents/browser.h"

#include "app/session.h"
#include "app/text_format.h"
#include "data/database.h"
#include "documents/document_kinds.h"
#include "security/rights.h"

namespace velmora {

bool isBrowserCode(int code)
{
    switch (code) {
    case 2001:
    case 9201:
    case 2002:
    case 9202:
    case 2003:
    case 2004:
    case 2012:
    case 8002:
    case 8003:
    case 8004: return true;
    default: return false;
    }
}

QStringList browserCaptions(int code)
{
    const DocumentKind *kind = documentKind(code);
    return kind ? kind->browserColumns : QStringList();
}

QString browserSelect(int code)
{
    const QString c = QString::number(code);
    const DocumentKind *kind = documentKind(code);
    switch (kind ? kind->family : DocumentFamily::None) {
    case DocumentFamily::GoodsBill: {
        const bool purchase = kind->partner == PartnerSide::Supplier;
        return QStringLiteral(
                   "select * from (select a.id as \"单号\",a.billid as \"凭证编号\",a.makedate as \"交易日期\",b.name as \"%1\","
                   "a.total as \"金额合计\",a.give as \"本次支付\",c.name as \"经手人\",a.usages as \"用途\",a.remark as \"备注\","
                   "a.operator as \"操作员\" from ((select * from t_inout where billtype=%2) a "
                   "left join (select * from t_basedata where billtype=%3) b on a.depa=b.id) "
                   "left join (select * from t_basedata where billtype=1008) c on a.maker=c.id) t ")
            .arg(kind->partnerTitle, c, purchase ? QStringLiteral("1001") : QStringLiteral("1004"));
    }
    case DocumentFamily::MoneyVoucher:
        return QStringLiteral("select * from (select a.id as \"单号\",a.makedate as \"交易日期\",b.name as \"往来单位\",a.type as \"%1\","
                              "a.%2 as \"%3\",e.name as \"经手人\",a.remark as \"说明\",a.operator as \"操作员\" "
                              "from ((select * from t_balance where billtype=%4) a left join (select * from t_basedata) b on a.depa=b.id) "
                              "left join (select * from t_basedata) e on a.maker=e.id) t ")
            .arg(kind->typeTitle, kind->amountColumn, kind->amountTitle, c);
    case DocumentFamily::Transfer:
    case DocumentFamily::OpeningStock:
        return QStringLiteral(
                   "select * from (select a.id as \"单号\",a.makedate as \"交易日期\",a.total as \"金额合计\",c.name as \"经手人\","
                   "a.usages as \"用途\",a.remark as \"备注\",a.operator as \"操作员\" "
                   "from (select * from t_inout where billtype=%1) a "
                   "left join (select * from t_basedata where billtype=1008) c on a.maker=c.id) t ")
            .arg(c);
    case DocumentFamily::OpeningBalance:
        return QStringLiteral("select * from (select a.id as \"单号\",a.makedate as \"交易日期\",b.name as \"往来单位\",a.%1 as \"%2\","
                              "e.name as \"经手人\",a.remark as \"说明\",a.operator as \"操作员\" "
                              "from ((select * from t_balance where billtype=%3) a left join (select * from t_basedata) b on a.depa=b.id) "
                              "left join (select * from t_basedata) e on a.maker=e.id) t ")
            .arg(kind->amountColumn, kind->amountTitle, c);
    case DocumentFamily::None: break;
    }
    return QString();
}

QString browserListSql(int code, const QString &condition)
{
    return browserSelect(code) + condition + QStringLiteral(" order by \"交易日期\"");
}

namespace {

QString cellText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return formatNumber(v.toDouble());
    case QMetaType::QDate: return formatDate(v.toDate());
    case QMetaType::QDateTime: return formatDate(v.toDateTime().date());
    default: return v.toString();
    }
}

} // namespace

QList<QStringList> runBrowserList(Session &s, int code, const QString &condition)
{
    QList<QStringList> rows;
    if (!isBrowserCode(code))
        return rows;
    Query q(s.AdoConn, browserListSql(code, condition));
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
    return s.DrillDownFilter.isEmpty() ? conditionWindowText : s.DrillDownFilter;
}

BrowserTotals browserTotals(int code, const QList<QStringList> &rows)
{
    BrowserTotals t;
    const bool bill = code == 2001 || code == 9201 || code == 2002 || code == 9202;
    const bool money = code == 2003 || code == 2004;
    if (!bill && !money)
        return t;
    t.touched = true;
    double amount = 0;
    double settled = 0;
    for (const QStringList &row : rows) {
        // Columns 5 and 6 of the grid: indexes 4 and 5 of the row.
        if (row.size() > 4 && !row[4].isEmpty())
            amount += parseNumber(row[4], nullptr);
        if (bill && row.size() > 5 && !row[5].isEmpty())
            settled += parseNumber(row[5], nullptr);
    }
    t.amount = formatNumber(amount);
    t.settled = formatNumber(settled);
    return t;
}

int rightKindFor(BrowserCommand command)
{
    switch (command) {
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
    if (code != 2002 && code != 9202)
        return false;
    return HasRight(s.AdoConn, s.CurrentOperator, 2002, RightCostPrice) || HasRight(s.AdoConn, s.CurrentOperator, 9202, RightCostPrice);
}

} // namespace velmora
