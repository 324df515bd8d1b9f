/*
 * Reads the stock warning report and turns its short rows into shortage records, which feed both
 * the login notice text and a proposed purchase bill. stockShortages is the one place that runs
 * the report. lowStockNoticeText summarizes its list. purchaseProposal filters that list by
 * supplier and fills each line from the goods catalogue and the latest purchase document,
 * returning the bill unsaved for the caller to show or store.
 */
#include "reports/stock_warning.h"

#include "app/clock.h"
#include "app/session.h"
#include "app/text_format.h"
#include "data/database.h"
#include "data/goods_kinds.h"
#include "documents/goods_catalogue.h"
#include "reports/report_conditions.h"
#include "reports/report_runner.h"

namespace velmora::reports {

namespace {

const int StockWarningCode = 3027;

// How many names the notice lists before it only counts.
const int namesShown = 8;

} // namespace

QList<StockShortage> stockShortages(Database &db)
{
    // Columns are found by their titles, so this code follows the report's column names rather
    // than their positions.
    const ReportResult r = runReportQuery(db, StockWarningCode, ReportConditions::defaults());
    const int goods = r.columnIndex(QStringLiteral("品名"));
    const int unit = r.columnIndex(QStringLiteral("单位"));
    const int held = r.columnIndex(QStringLiteral("库存数量"));
    const int minimum = r.columnIndex(QStringLiteral("最低库存"));
    const int shortage = r.columnIndex(QStringLiteral("短缺数量"));
    const int suggested = r.columnIndex(QStringLiteral("建议进货数量"));
    const int supplier = r.columnIndex(QStringLiteral("供货单位"));
    QList<StockShortage> out;
    for (int row = 0; row < r.rowCount(); ++row) {
        // The report may list goods that are not short; only a positive 短缺数量 makes an entry.
        if (r.number(row, shortage) <= 0)
            continue;
        out.append({r.text(row, goods), r.text(row, unit), r.number(row, held), r.number(row, minimum), r.number(row, suggested),
                    r.text(row, supplier)});
    }
    return out;
}

QString lowStockNoticeText(Database &db)
{
    const QList<StockShortage> shortages = stockShortages(db);
    if (shortages.isEmpty())
        return QString();
    QStringList names;
    // With 11 short goods the heading says 11, eight names follow, and the ellipsis line stands
    // for the three left out.
    for (int i = 0; i < shortages.size() && i < namesShown; ++i)
        names << QStringLiteral("%1（库存 %2，最低 %3）")
                     .arg(shortages[i].goods, formatNumber(shortages[i].held), formatNumber(shortages[i].minimum));
    QString text = QStringLiteral("有 %1 种货品的库存低于最低库存：\n").arg(shortages.size()) + names.join(QLatin1Char('\n'));
    if (shortages.size() > namesShown)
        text += QStringLiteral("\n……");
    return text + QStringLiteral("\n\n请查看“经营报告 → 库存预警表”，可从那里生成进货单。");
}

Document purchaseProposal(Session &s, const QString &supplier)
{
    // Only purchase kinds decide the latest warehouse: incoming, balanced against a partner, and
    // not returns.
    const QString purchases = goodsCodes([](const GoodsKind &k) { return k.isIncoming() && k.balanceHasPartner && !k.isReturn(); });
    // Prepared once and re-bound for each line; the newest bill by date, then by id on a tie,
    // gives the warehouse.
    Query lastWarehouse(
        s.AdoConn, QStringLiteral("select w.name from t_inoutd d inner join t_inout a on a.id=d.id inner join t_basedata g on g.id=d.name "
                                  "left join t_basedata w on w.id=d.storage where g.name=:goods and g.billtype=1005 and a.billtype in (%1) "
                                  "order by a.makedate desc,a.id desc limit 1")
                       .arg(purchases));
    Document d;
    d.code = 2001;
    d.date = today();
    d.partner = supplier;
    for (const StockShortage &shortage : stockShortages(s.AdoConn)) {
        // The supplier must match exactly, so an empty supplier picks the goods never bought;
        // goods with no positive suggested quantity get no line.
        if (shortage.supplier != supplier || shortage.suggested <= 0)
            continue;
        DocumentLine l;
        l.goods = shortage.goods;
        l.unit = shortage.unit;
        l.quantity = formatNumber(shortage.suggested);
        // The price stays unset when the goods has no catalogue record.
        if (const std::optional<GoodsRecord> r = findGoodsRecord(s.AdoConn, shortage.goods))
            l.unitPrice = r->purchasePrice;
        lastWarehouse.bind(QStringLiteral("goods"), shortage.goods).exec();
        if (lastWarehouse.next())
            l.warehouse = lastWarehouse.value(0).toString();
        d.lines << l;
    }
    return d;
}

} // namespace velmora::reports
