#include "reports/report_runner.h"

#include "data/database.h"
#include "reports/report_sql.h"

namespace velmora::reports {

ReportResult runReport(Database &db, int code, const ReportConditions &conditions)
{
    const ReportLayout layout = reportLayout(code, conditions);
    if (layout.columns.isEmpty())
        throw UserError(QStringLiteral("没有报表%1").arg(code));
    ReportResult result(code, reportTitle(code), layout.columns);
    result.hiddenColumns = layout.hidden;
    result.footerSumColumns = layout.footerSums;
    result.footerLabelColumn = layout.footerLabel;
    Query q(db);
    q.setForwardOnly(true);
    q.prepare(reportSql(code, conditions, db.dialect()));
    q.exec();
    result.readAll(q);
    return result;
}

QString partnerDrillDownFilter(bool receivable, const QString &partner)
{
    const QStringList types = receivable
        ? QStringList{QStringLiteral("销售"), QStringLiteral("销售退货"), QStringLiteral("收入货款"), QStringLiteral("期初债权")}
        : QStringList{QStringLiteral("进货"), QStringLiteral("进货退货"), QStringLiteral("支付货款"), QStringLiteral("期初债务")};
    QStringList alternatives;
    for (const QString &t : types)
        alternatives << QStringLiteral("活动类型=") + sqlQuote(t);
    return QStringLiteral(" where 往来单位=") + sqlQuote(partner) + QStringLiteral(" and (") + alternatives.join(QStringLiteral(" or "))
        + QLatin1Char(')');
}

QString documentDrillDownFilter(const QString &id)
{
    return QStringLiteral(" where 单号=") + sqlQuote(id);
}

DrillDown drillDownFor(const ReportResult &result, int row)
{
    DrillDown d;
    const ReportDefinition *def = findReport(result.code());
    if (!def || row < 0 || row >= result.rowCount())
        return d;
    switch (result.code()) {
    case 3001:
    case 3002:
        d = {DrillKind::Report, def->drillTarget, partnerDrillDownFilter(result.code() == 3002, result.text(row, 0))};
        break;
    case 3003:
    case 3004:
    case 3005:
        d = {DrillKind::Report, 3012, result.text(row, result.columnIndex(QStringLiteral("品名")))};
        break;
    case 3007:
    case 3013:
    case 3014:
        d = {DrillKind::Document, int(result.number(row, 0)), documentDrillDownFilter(result.text(row, 1))};
        break;
    default: break;
    }
    return d;
}

StockDetailStrip stockDetailStrip(const ReportResult &result, const QString &goods)
{
    StockDetailStrip s;
    s.goods = goods;
    if (result.code() != 3012)
        return s;
    s.quantity = result.footerSum(4) - result.footerSum(7);
    s.value = result.footerSum(5) - result.footerSum(8);
    return s;
}

} // namespace velmora::reports
