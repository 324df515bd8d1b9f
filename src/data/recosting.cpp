#include "data/recosting.h"

#include "app/text_format.h"
#include "data/database.h"
#include "data/posting.h"

#include <QHash>
#include <cmath>

namespace velmora {

namespace {

struct Line
{
    qlonglong seq = 0;
    QString doc;
    costing::Movement move;
    double cost = 0;
};

// Lines of goods documents of one goods (or of all goods, `goods` empty), grouped by goods in trade-date
// order and then in the order they were written.
QString sequenceSql(const Database &db, bool oneGoods)
{
    return QStringLiteral("select ") + db.dialect().lineSequence(QStringLiteral("l"))
        + QStringLiteral(" as seq,l.id,l.name,l.num,l.unitprice,l.cost,a.billtype,a.depa from t_inoutd l "
                         "inner join t_inout a on a.id=l.id where a.billtype in (2001,9201,8002,2002,9202,2012)")
        + (oneGoods ? QStringLiteral(" and l.name=:name") : QString())
        + QStringLiteral(" order by l.name,a.makedate,") + db.dialect().lineSequence(QStringLiteral("l"));
}

// Reads rows of sequenceSql; calls take(goods, lines) once per goods.
void readGoods(Query &q, const std::function<void(const QString &, const QList<Line> &)> &take)
{
    QString goods;
    QList<Line> lines;
    bool any = false;
    while (q.next()) {
        const QString name = q.text(QStringLiteral("name"));
        if (any && name != goods) {
            take(goods, lines);
            lines.clear();
        }
        any = true;
        goods = name;
        Line l;
        l.seq = q.integer(QStringLiteral("seq"));
        l.doc = q.text(QStringLiteral("id"));
        l.move.billtype = int(q.integer(QStringLiteral("billtype")));
        l.move.num = q.number(QStringLiteral("num"));
        l.move.unitPrice = q.number(QStringLiteral("unitprice"));
        l.move.partner = q.text(QStringLiteral("depa"));
        l.cost = q.number(QStringLiteral("cost"));
        lines << l;
    }
    if (any)
        take(goods, lines);
}

QList<double> costsOf(CostingMethod method, const QList<Line> &lines, costing::Holding &end)
{
    QList<costing::Movement> moves;
    QList<double> current;
    moves.reserve(lines.size());
    current.reserve(lines.size());
    for (const Line &l : lines) {
        moves << l.move;
        current << l.cost;
    }
    return method == CostingMethod::MovingAverage ? costing::movingAverageCosts(moves, &end)
                                                   : costing::lastPriceCosts(moves, current, &end);
}

bool sameCost(double a, double b)
{
    return std::fabs(a - b) < 5e-7;
}

class Writer
{
public:
    Writer(Database &db, CostingMethod method)
        : m_db(db), m_method(method),
          m_update(db, QStringLiteral("update t_inoutd set cost=:cost where ") + db.dialect().lineSequence(QStringLiteral("t_inoutd"))
                           + QStringLiteral("=:seq"))
    {
    }

    void apply(const QString &goods, const QList<Line> &lines)
    {
        costing::Holding end;
        const QList<double> costs = costsOf(m_method, lines, end);
        for (int i = 0; i < lines.size(); ++i) {
            if (sameCost(costs[i], lines[i].cost))
                continue;
            m_update.bind(QStringLiteral("cost"), costs[i]).bind(QStringLiteral("seq"), lines[i].seq).exec();
            ++changed;
        }
        UpdateGoodsValue(m_db, goods, end.unitCost);
    }

    int changed = 0;

private:
    Database &m_db;
    CostingMethod m_method;
    Query m_update;
};

} // namespace

QSet<QString> goodsOfDocument(Database &db, const QString &id)
{
    Query q(db, QStringLiteral("select distinct name from t_inoutd where id=:id"));
    q.bind(QStringLiteral("id"), id).exec();
    QSet<QString> out;
    while (q.next())
        out.insert(q.text(QStringLiteral("name")));
    return out;
}

int recostGoods(Database &db, CostingMethod method, const QSet<QString> &goodsIds)
{
    Writer w(db, method);
    Query q(db, sequenceSql(db, true));
    q.setForwardOnly(true);
    for (const QString &goods : goodsIds) {
        q.bind(QStringLiteral("name"), goods).exec();
        QList<Line> lines;
        readGoods(q, [&](const QString &, const QList<Line> &found) { lines = found; });
        // A goods whose last line is gone keeps no unit value of its own lines.
        w.apply(goods, lines);
    }
    return w.changed;
}

int recostAllGoods(Database &db, CostingMethod method, const std::function<void(int, int)> &progress)
{
    Query count(db, QStringLiteral("select count(distinct name) from t_inoutd"));
    count.exec();
    const int total = count.next() ? int(count.value(0).toLongLong()) : 0;
    Writer w(db, method);
    // The lines are read whole first: the updates run on the same connection.
    QHash<QString, QList<Line>> all;
    QStringList order;
    {
        Query q(db, sequenceSql(db, false));
        q.setForwardOnly(true);
        q.exec();
        readGoods(q, [&](const QString &goods, const QList<Line> &lines) {
            all.insert(goods, lines);
            order << goods;
        });
    }
    int done = 0;
    for (const QString &goods : order) {
        w.apply(goods, all.take(goods));
        if (progress)
            progress(++done, total);
    }
    return w.changed;
}

QStringList costingMismatches(Database &db)
{
    QStringList found;
    if (costingMethod(db) != CostingMethod::MovingAverage)
        return found;
    QHash<QString, QString> names;
    {
        Query n(db, QStringLiteral("select id,name from t_basedata where billtype=1005"));
        n.setForwardOnly(true);
        n.exec();
        while (n.next())
            names.insert(n.text(QStringLiteral("id")), n.text(QStringLiteral("name")));
    }
    Query q(db, sequenceSql(db, false));
    q.setForwardOnly(true);
    q.exec();
    readGoods(q, [&](const QString &goods, const QList<Line> &lines) {
        costing::Holding end;
        const QList<double> costs = costsOf(CostingMethod::MovingAverage, lines, end);
        for (int i = 0; i < lines.size(); ++i) {
            if (!sameCost(costs[i], lines[i].cost)) {
                found << QStringLiteral("单据“%1”中货品“%2”的成本为 %3，按移动加权平均应为 %4")
                             .arg(lines[i].doc, names.value(goods, goods), formatNumber(lines[i].cost), formatNumber(costs[i]));
            }
        }
    });
    Query zero(db, QStringLiteral("select name,sum(num) as num,sum(stockvalue) as v from t_stocksum group by name "
                                  "having abs(sum(num))<0.000001 and abs(sum(stockvalue))>=0.005"));
    zero.setForwardOnly(true);
    zero.exec();
    while (zero.next()) {
        const QString goods = zero.text(QStringLiteral("name"));
        found << QStringLiteral("货品“%1”的存货数量为 0，存货金额却为 %2")
                     .arg(names.value(goods, goods), formatNumber(zero.number(QStringLiteral("v"))));
    }
    return found;
}

} // namespace velmora
