#include "documents/browser.h"

#include "app/session.h"
#include "app/text_format.h"
#include "data/database.h"
#include "security/rights.h"

namespace velmora {

bool isBrowserCode(int code)
{
    switch (code) {
    case 2001: case 9201: case 2002: case 9202: case 2003: case 2004: case 2012: case 8002: case 8003: case 8004:
        return true;
    default:
        return false;
    }
}

QStringList browserCaptions(int code)
{
    switch (code) {
    case 2001:
        return {"单号", "凭证编号", "交易日期", "供货单位", "金额合计", "本次支付", "经手人", "用途", "说明", "操作员"};
    case 9201:
        return {"单号", "凭证编号", "交易日期", "供货单位", "金额合计", "本次收入", "经手人", "用途", "说明", "操作员"};
    case 2002:
        return {"单号", "凭证编号", "交易日期", "购货单位", "金额合计", "本次收入", "业务员", "用途", "说明", "操作员"};
    case 9202:
        return {"单号", "凭证编号", "交易日期", "购货单位", "金额合计", "本次支付", "业务员", "用途", "说明", "操作员"};
    case 2003:
        return {"单号", "交易日期", "往来单位", "收入类型", "实收金额", "经手人", "说明", "操作员"};
    case 2004:
        return {"单号", "交易日期", "往来单位", "支出类型", "实付金额", "经手人", "说明", "操作员"};
    case 2012: case 8002:
        return {"单号", "交易日期", "金额合计", "经手人", "用途", "说明", "操作员"};
    case 8003:
        return {"单号", "交易日期", "往来单位", "债权金额", "经手人", "说明", "操作员"};
    case 8004:
        return {"单号", "交易日期", "往来单位", "债务金额", "经手人", "说明", "操作员"};
    default:
        return {};
    }
}

QString browserSelect(int code)
{
    const QString c = QString::number(code);
    switch (code) {
    case 2001: case 9201: case 2002: case 9202: {
        const bool purchase = code == 2001 || code == 9201;
        return QStringLiteral(
                   "select * from (select a.id as \"单号\",a.billid as \"凭证编号\",a.makedate as \"交易日期\",b.name as \"%1\","
                   "a.total as \"金额合计\",a.give as \"本次支付\",c.name as \"经手人\",a.usages as \"用途\",a.remark as \"备注\","
                   "a.operator as \"操作员\" from ((select * from t_inout where billtype=%2) a "
                   "left join (select * from t_basedata where billtype=%3) b on a.depa=b.id) "
                   "left join (select * from t_basedata where billtype=1008) c on a.maker=c.id) t ")
            .arg(purchase ? QStringLiteral("供货单位") : QStringLiteral("购货单位"), c,
                 purchase ? QStringLiteral("1001") : QStringLiteral("1004"));
    }
    case 2003: case 2004:
        return QStringLiteral(
                   "select * from (select a.id as \"单号\",a.makedate as \"交易日期\",b.name as \"往来单位\",a.type as \"%1\","
                   "a.%2 as \"%3\",e.name as \"经手人\",a.remark as \"说明\",a.operator as \"操作员\" "
                   "from ((select * from t_balance where billtype=%4) a left join (select * from t_basedata) b on a.depa=b.id) "
                   "left join (select * from t_basedata) e on a.maker=e.id) t ")
            .arg(code == 2003 ? QStringLiteral("收入类型") : QStringLiteral("支出类型"),
                 code == 2003 ? QStringLiteral("inprice") : QStringLiteral("outprice"),
                 code == 2003 ? QStringLiteral("实收金额") : QStringLiteral("实付金额"), c);
    case 2012: case 8002:
        return QStringLiteral(
                   "select * from (select a.id as \"单号\",a.makedate as \"交易日期\",a.total as \"金额合计\",c.name as \"经手人\","
                   "a.usages as \"用途\",a.remark as \"备注\",a.operator as \"操作员\" "
                   "from (select * from t_inout where billtype=%1) a "
                   "left join (select * from t_basedata where billtype=1008) c on a.maker=c.id) t ")
            .arg(c);
    case 8003: case 8004:
        return QStringLiteral(
                   "select * from (select a.id as \"单号\",a.makedate as \"交易日期\",b.name as \"往来单位\",a.mustprice as \"%1\","
                   "e.name as \"经手人\",a.remark as \"说明\",a.operator as \"操作员\" "
                   "from ((select * from t_balance where billtype=%2) a left join (select * from t_basedata) b on a.depa=b.id) "
                   "left join (select * from t_basedata) e on a.maker=e.id) t ")
            .arg(code == 8003 ? QStringLiteral("债权金额") : QStringLiteral("债务金额"), c);
    default:
        return QString();
    }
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
    case QMetaType::Float:
        return formatNumber(v.toDouble());
    case QMetaType::QDate:
        return formatDate(v.toDate());
    case QMetaType::QDateTime:
        return formatDate(v.toDateTime().date());
    default:
        return v.toString();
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
