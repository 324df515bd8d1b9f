/*
 * Turns ReportConditions into the SQL condition text and the readable condition line of a report,
 * both chosen by its code. conditionSql builds its own where clause for the one-list and five-list
 * windows from the filter and dateRange helpers, and hands the date-range reports to the
 * BuildCondition the document browser shares. resolveListEntries rewrites typed names of 3009 and
 * 3026 to the spelling of their list entries.
 */
#include "reports/report_conditions.h"

#include "app/clock.h"
#include "app/session.h"
#include "app/text_format.h"
#include "data/dialect.h"
#include "data/lookup_lists.h"
#include "documents/date_condition.h"

namespace velmora::reports {

ReportConditions ReportConditions::defaults()
{
    ReportConditions c;
    // On the 17th of a month, for example, from is the 1st of that month and to is the 17th.
    const QDate now = today();
    c.from = QDate(now.year(), now.month(), 1);
    c.to = now;
    return c;
}

QStringList salesRankingKinds()
{
    return {QStringLiteral("按货品"), QStringLiteral("按经手人"), QStringLiteral("按货位"), QStringLiteral("按货品货位"),
            QStringLiteral("按类别")};
}

QString salesRankingKind(const QString &typed)
{
    // An empty or unknown text reads as 按货品, the first kind.
    return salesRankingKinds().contains(typed) ? typed : salesRankingKinds().constFirst();
}

namespace {

QString dateRange(const QString &column, const ReportConditions &c, const Dialect &d)
{
    // Both ends are inclusive; the column fills both %1 places.
    return QStringLiteral(" and %1>=%2 and %1<=%3").arg(column, d.dateLiteral(formatDate(c.from)), d.dateLiteral(formatDate(c.to)));
}

QString filter(const QString &column, const QString &value)
{
    // An empty value adds no filter at all; a filled one is compared for equality after sqlQuote.
    return value.isEmpty() ? QString() : QStringLiteral(" and %1=%2").arg(column, sqlQuote(value));
}

} // namespace

QString conditionSql(int code, const ReportConditions &c, const Dialect &d)
{
    // 1=1 lets every filter begin with " and " even when none comes before it; with all boxes
    // empty, 3004 gives just " where 1=1 ".
    const QString where = QStringLiteral(" where 1=1 ");
    switch (code) {
    // The one-list window: goods, warehouse or category.
    case 3004: return where + filter(QStringLiteral("name"), c.goods);
    case 3005: return where + filter(QStringLiteral("storage"), c.warehouse);
    case 3016: return where + filter(QStringLiteral("typename"), c.category);
    // The five-list window of 货品进销明细表.
    case 3021:
        return where + dateRange(QStringLiteral("交易日期"), c, d) + filter(QStringLiteral("品名"), c.goods)
               + filter(QStringLiteral("活动类型"), c.activity) + filter(QStringLiteral("客户"), c.customer)
               + filter(QStringLiteral("供应商"), c.supplier) + filter(QStringLiteral("货位"), c.warehouse);
    // The date-range window the reports share with the document browser.
    case 3006:
    case 3010:
    case 3011:
    case 3018:
    case 3019:
    case 3020:
    case 9310:
    case 9311: {
        // 3006 passes its query kind and category into the shared condition; the other codes pass
        // the partner and no category.
        ConditionInput input{c.from, c.to, code == 3006 ? c.kind : c.partner, code == 3006 ? c.category : QString()};
        return BuildCondition(session(), code, input);
    }
    default: return QString();
    }
}

void resolveListEntries(int code, ReportConditions &c, LookupLists &lists)
{
    // Every other code keeps its names as typed.
    if (code != 3009 && code != 3026)
        return;
    // An empty name stays empty; a filled one becomes the entry's spelling, or empty when no entry
    // matches.
    c.warehouse = c.warehouse.isEmpty() ? QString() : matchingEntry(lists.warehouses.names(), c.warehouse);
    c.goods = c.goods.isEmpty() ? QString() : matchingEntry(lists.goods.names(), c.goods);
}

QString describeConditions(int code, const ReportConditions &c)
{
    QStringList parts;
    auto dates = [&] { parts << QStringLiteral("开始日期:") + formatDate(c.from) << QStringLiteral("结束日期:") + formatDate(c.to); };
    auto box = [&](const char *label, const QString &value) {
        if (!value.isEmpty())
            parts << QString::fromUtf8(label) + value;
    };
    switch (code) {
    case 3004: box("品名:", c.goods); break;
    case 3005: box("货位:", c.warehouse); break;
    case 3016: box("商品类别:", c.category); break;
    case 3012: box("品名:", c.goods); break;
    case 3006:
        dates();
        parts << QStringLiteral("查询种类:") + salesRankingKind(c.kind);
        // The category is described only for 按类别, the one kind that uses it.
        if (salesRankingKind(c.kind) == QStringLiteral("按类别"))
            box("商品类别:", c.category);
        break;
    case 3009:
    case 3026:
        dates();
        box("仓库:", c.warehouse);
        box("品名:", c.goods);
        break;
    case 3018: dates(); break;
    case 3010:
    case 3020:
    case 9310:
    case 3022:
    case 3024:
        dates();
        box("供应商:", c.partner);
        break;
    case 3011:
    case 3019:
    case 9311:
    case 3023:
    case 3025:
        dates();
        box("客户:", c.partner);
        break;
    case 3021:
        dates();
        box("品名:", c.goods);
        box("活动类型:", c.activity);
        box("客户:", c.customer);
        box("供应商:", c.supplier);
        box("货位:", c.warehouse);
        break;
    default: break;
    }
    // Parts are joined by two spaces; an unlisted code, or one whose boxes are all empty and that
    // has no dates, gives an empty line.
    return parts.join(QStringLiteral("  "));
}

} // namespace velmora::reports
