/*
 * Turns a report code and its conditions into a filled ReportResult. emptyReportResult takes the
 * columns and footer fields from the report's layout, and runReportQuery adds the rows. When
 * reportNames marks a report as grouped, its rows are streamed through a RowCursor and added up by
 * name; otherwise all rows are read and then put in name order. drillDownFor and stockDetailStrip
 * read a finished result against the report's definition to find what a row opens and what the
 * stock strip shows.
 */
#include "reports/report_runner.h"

#include "data/costing.h"
#include "data/database.h"
#include "data/row_cursor.h"
#include "data/stock_summary.h"
#include "reports/report_sql.h"

namespace velmora::reports {

ReportResult emptyReportResult(int code, const ReportConditions &conditions)
{
    const ReportLayout layout = reportLayout(code, conditions);
    // A code whose layout has no columns counts as unknown and is reported to the user by its
    // number.
    if (layout.columns.isEmpty())
        throw UserError(QStringLiteral("没有报表%1").arg(code));
    ReportResult result(code, reportTitle(code), layout.columns);
    result.hiddenColumns = layout.hidden;
    result.footerSumColumns = layout.footerSums;
    result.footerLabelColumn = layout.footerLabel;
    return result;
}

ReportResult runReportQuery(Database &db, int code, const ReportConditions &conditions)
{
    ReportResult result = emptyReportResult(code, conditions);
    const QString sql = reportSql(code, conditions, db.dialect());
    const ReportNames shaping = reportNames(code);
    QList<int> names;
    // columnIndex gives -1 for a title that is not among the columns, so names holds column
    // positions in the order of shaping.order.
    for (const QString &title : shaping.order)
        names << result.columnIndex(title);
    if (shaping.grouped) {
        ReportResult::NamesOfIds namesOfIds;
        // The id-to-name map is built only when the name columns give ids; for a repeated id the
        // first row's name is kept. The contains check wraps the cursor's bytes without copying
        // them, and only a new id is copied.
        if (shaping.ids) {
            RowCursor records(db, QStringLiteral("select id,name from t_basedata"));
            while (records.next()) {
                const QByteArrayView id = records.utf8(0);
                if (!namesOfIds.contains(QByteArray::fromRawData(id.data(), id.size())))
                    namesOfIds.insert(id.toByteArray(), QString::fromUtf8(records.utf8(1)));
            }
        }
        RowCursor rows(db, sql);
        result.readGrouped(rows, names, shaping.counted, shaping.ids ? &namesOfIds : nullptr);
    } else {
        Query q(db);
        q.setForwardOnly(true);
        q.prepare(sql);
        q.exec();
        result.readAll(q);
        // Here the query sorts nothing, so the program orders the rows by the name columns.
        result.orderByNames(names);
    }
    const ReportDefinition *def = findReport(code);
    // Only strip reports under moving average carry a held value; in every other case
    // stockDetailStrip falls back to the footer sums.
    if (def && def->info == InfoRule::StockStrip && costingMethod(db) == CostingMethod::MovingAverage)
        result.heldStockValue = heldStockValue(db, conditions.goods);
    return result;
}

QString partnerDrillDownFilter(bool receivable, const QString &partner)
{
    const QStringList types =
        receivable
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
    const ReportDefinition *def = findReport(result.code());
    // An unknown code or a row outside the result gives a default DrillDown, whose kind is None.
    if (!def || row < 0 || row >= result.rowCount())
        return {};
    const DrillRule &rule = def->drill;
    switch (rule.filter) {
    case DrillFilter::PayablePartner:
    case DrillFilter::ReceivablePartner:
        // The partner's name is taken from column 0.
        return {rule.kind, rule.target, partnerDrillDownFilter(rule.filter == DrillFilter::ReceivablePartner, result.text(row, 0))};
    case DrillFilter::KeyText: return {rule.kind, rule.target, result.text(row, result.columnIndex(rule.keyColumn))};
    // For a document row, column 0's number gives the document kind and column 1's text gives the
    // document number.
    case DrillFilter::DocumentNumber: return {rule.kind, int(result.number(row, 0)), documentDrillDownFilter(result.text(row, 1))};
    case DrillFilter::None: break;
    }
    return {};
}

StockDetailStrip stockDetailStrip(const ReportResult &result, const QString &goods)
{
    StockDetailStrip s;
    s.goods = goods;
    const ReportDefinition *def = findReport(result.code());
    if (!def || def->info != InfoRule::StockStrip)
        return s;
    auto sum = [&](const QString &title) { return result.footerSum(result.columnIndex(title)); };
    s.quantity = sum(QStringLiteral("进货数量")) - sum(QStringLiteral("销售数量"));
    // For example, 进货金额 500 and 销售金额 200 give a value of 300 unless the run stored a held value.
    s.value = result.heldStockValue.value_or(sum(QStringLiteral("进货金额")) - sum(QStringLiteral("销售金额")));
    return s;
}

} // namespace velmora::reports
