#include "reports/charts.h"

#include "data/database.h"
#include "data/goods_kinds.h"
#include "reports/report_sql.h"

#include <QHash>
#include <QMap>

namespace velmora::reports {

namespace {

const QString Green = QStringLiteral("#008000");
const QString Red = QStringLiteral("#ff0000");

// Line colours for 客户销售趋势图, in the order the chart's theme gives its series.
const QStringList &linePalette()
{
    static const QStringList colors{QStringLiteral("#209fdf"), QStringLiteral("#99ca53"), QStringLiteral("#f6a625"),
                                    QStringLiteral("#6d5fd5"), QStringLiteral("#bf593e")};
    return colors;
}

QString barLabel(int year, int month)
{
    return QStringLiteral("%1年%2月").arg(year).arg(month);
}

QString lineLabel(int year, int month)
{
    return QStringLiteral("%1-%2").arg(year).arg(month);
}

// Runs a query grouped by year and month whose first two columns are the year and the month, in
// calendar order, and hands each row to `row`.
template <typename Row>
void eachMonth(Database &db, const QString &figures, const QString &from, Row row, const QString &extraKey = QString())
{
    const Dialect &d = db.dialect();
    const QString y = d.yearOf(QStringLiteral("makedate"));
    const QString m = d.monthOf(QStringLiteral("makedate"));
    const QString key = extraKey.isEmpty() ? QString() : QLatin1Char(',') + extraKey;
    Query q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select ") + y + QStringLiteral(" as y,") + m + QStringLiteral(" as m") + key + QLatin1Char(',') + figures
              + QStringLiteral(" from ") + from + QStringLiteral(" group by ") + y + QLatin1Char(',') + m + key
              + QStringLiteral(" order by 1,2"));
    q.exec();
    while (q.next())
        row(q, int(q.integer(QStringLiteral("y"))), int(q.integer(QStringLiteral("m"))));
}

ChartData twoBars(Database &db, int code, const QString &title, const QString &figures, const QString &from, const QString &firstTitle,
                  const QString &secondTitle)
{
    ChartData c;
    c.code = code;
    c.title = title;
    c.series = {{firstTitle, Green, {}}, {secondTitle, Red, {}}};
    eachMonth(db, figures, from, [&](Query &q, int y, int m) {
        const QString label = barLabel(y, m);
        c.months << label;
        c.series[0].points << ChartPoint{label, q.number(QStringLiteral("first"))};
        c.series[1].points << ChartPoint{label, q.number(QStringLiteral("second"))};
    });
    return c;
}

ChartData customerSales(Database &db)
{
    ChartData c;
    c.code = 4003;
    c.title = QStringLiteral("客户销售趋势图");
    c.lines = true;

    // Sales net of returns per customer name and month, read in one pass.
    QHash<QString, QList<ChartPoint>> byName;
    QMap<QPair<int, int>, QString> months;
    eachMonth(
        db, QStringLiteral("sum(a.mustprice) as amount"),
        QStringLiteral("t_balance a left join t_basedata b on a.depa=b.id where a.billtype in (") + goodsCodes(StockFlow::Out)
            + QLatin1Char(')'),
        [&](Query &q, int y, int m) {
            const QVariant name = q.value(QStringLiteral("name"));
            if (name.isNull())
                return;
            byName[name.toString()] << ChartPoint{lineLabel(y, m), q.number(QStringLiteral("amount"))};
            months.insert({y, m}, lineLabel(y, m));
        },
        QStringLiteral("b.name"));

    // One line per customer, in the order of the customer records, for customers with sales in more
    // than one month; a name shared by two records is drawn once.
    QSet<QString> drawn;
    QSet<QString> used;
    Query customers(db);
    customers.prepare(QStringLiteral("select name from t_basedata where billtype=1004 order by id"));
    customers.exec();
    while (customers.next()) {
        const QString name = customers.text(QStringLiteral("name"));
        if (drawn.contains(name) || byName.value(name).size() < 2)
            continue;
        drawn.insert(name);
        const QString color = linePalette().at(c.series.size() % linePalette().size());
        c.series << ChartSeries{name, color, byName.value(name)};
        for (const ChartPoint &p : byName.value(name))
            used.insert(p.label);
    }
    for (const QString &label : months) {
        if (used.contains(label))
            c.months << label;
    }
    return c;
}

ChartData expenses(Database &db)
{
    ChartData c;
    c.code = 4004;
    c.title = QStringLiteral("费用趋势图");
    c.series = {{QStringLiteral("费用支出"), Green, {}}};
    eachMonth(db, QStringLiteral("sum(outprice) as amount"), QStringLiteral("t_balance where ") + expenseRowsSql(),
              [&](Query &q, int y, int m) {
                  c.months << barLabel(y, m);
                  c.series[0].points << ChartPoint{barLabel(y, m), q.number(QStringLiteral("amount"))};
              });
    return c;
}

} // namespace

bool isChart(int code)
{
    return code >= 4001 && code <= 4004;
}

ChartData runChart(Database &db, int code)
{
    switch (code) {
    case 4001:
        // Every money movement counts: cash received (green, left) beside cash paid (red).
        return twoBars(db, code, QStringLiteral("月份现金收支图"), QStringLiteral("sum(inprice) as first,sum(outprice) as second"),
                       QStringLiteral("t_balance"), QStringLiteral("现金收入"), QStringLiteral("现金支出"));
    case 4002:
        // Amounts owed on purchases (with their returns and opening stock) and on sales (with their
        // returns); every month with either shows, a missing side as 0.
        return twoBars(
            db, code, QStringLiteral("货品进销趋势图"),
            QStringLiteral("sum(case when billtype in (%1) then mustprice else 0 end) as first,"
                           "sum(case when billtype in (%2) then mustprice else 0 end) as second")
                .arg(goodsCodes(StockFlow::In), goodsCodes(StockFlow::Out)),
            QStringLiteral("t_balance where billtype in (%1)").arg(goodsCodes([](const GoodsKind &k) { return !k.isTransfer(); })),
            QStringLiteral("进货"), QStringLiteral("销售"));
    case 4003: return customerSales(db);
    case 4004: return expenses(db);
    default: return {};
    }
}

} // namespace velmora::reports
