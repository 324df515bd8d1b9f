#include "reports/stock_value_check.h"

#include "app/text_format.h"
#include "reports/report_runner.h"

#include <QHash>
#include <QtMath>

namespace velmora::reports {

namespace {

// Values are sums of amounts kept to 7 places; anything below a thousandth of a cent is rounding.
bool differs(double a, double b)
{
    return qAbs(a - b) > 0.00001;
}

// Sum of one figure per goods name (a missing name counts under the empty one).
QHash<QString, double> perGoods(const ReportResult &r, const QString &figure)
{
    QHash<QString, double> sums;
    const int goods = r.columnIndex(QStringLiteral("品名"));
    const int value = r.columnIndex(figure);
    for (int row = 0; row < r.rowCount(); ++row)
        sums[r.text(row, goods)] += r.number(row, value);
    return sums;
}

} // namespace

QStringList stockValueMismatches(Database &db)
{
    QStringList found;
    const ReportResult onHand = runReportQuery(db, 3003, ReportConditions());
    const ReportResult byWarehouse = runReportQuery(db, 3005, ReportConditions());
    const QHash<QString, double> total = perGoods(onHand, QStringLiteral("存货金额"));
    const QHash<QString, double> split = perGoods(byWarehouse, QStringLiteral("存货金额"));
    QStringList names = total.keys();
    for (auto it = split.begin(); it != split.end(); ++it) {
        if (!total.contains(it.key()))
            names << it.key();
    }
    names.sort();
    for (const QString &name : names) {
        const double a = total.value(name), b = split.value(name);
        if (differs(a, b)) {
            found << QStringLiteral("存货查询(按货位)中货品“%1”各货位的存货金额合计为 %2，存货一览表为 %3")
                         .arg(name, formatNumber(b), formatNumber(a));
        }
    }

    // Over every day there is no opening stock and the closing amounts are the stock value.
    ReportConditions everything;
    everything.from = QDate(1900, 1, 1);
    everything.to = QDate(9999, 12, 31);
    const ReportResult inOut = runReportQuery(db, 3009, everything);
    const double closing = inOut.footerSum(inOut.columnIndex(QStringLiteral("期末金额")));
    const double value = onHand.footerSum(onHand.columnIndex(QStringLiteral("存货金额")));
    if (differs(closing, value)) {
        found << QStringLiteral("货品进销一览表的期末金额合计为 %1，存货一览表的存货金额合计为 %2")
                     .arg(formatNumber(closing), formatNumber(value));
    }
    return found;
}

} // namespace velmora::reports
