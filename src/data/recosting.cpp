#include "data/recosting.h"

#include "app/text_format.h"
#include "data/database.h"
#include "data/goods_kinds.h"
#include "data/posting.h"
#include "data/statement_batch.h"
#include "data/stock_summary.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <QHash>
#include <QPair>
#include <QSqlRecord>
#include <algorithm>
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
// With `someGoods`, only the goods of the JSON array bound as :goods.
QString sequenceSql(const Database &db, bool someGoods)
{
    return QStringLiteral("select ") + db.dialect().lineSequence(QStringLiteral("l"))
           + QStringLiteral(" as seq,l.id,l.name,l.num,l.unitprice,l.cost,a.billtype,a.depa from t_inoutd l "
                            "inner join t_inout a on a.id=l.id where a.billtype in (")
           + goodsCodes() + QLatin1Char(')')
           + (someGoods ? QStringLiteral(" and l.name in (select g.name from %1 g)")
                              .arg(db.dialect().jsonRows(QStringLiteral(":goods"), {QStringLiteral("name")}))
                        : QString())
           + QStringLiteral(" order by l.name,a.makedate,") + db.dialect().lineSequence(QStringLiteral("l"));
}

// Reads rows of sequenceSql; calls take(goods, lines) once per goods. Fields are read by position (found
// once): re-costing reads every line of a busy goods on each back-dated save.
void readGoods(Query &q, const std::function<void(const QString &, const QList<Line> &)> &take)
{
    const QSqlRecord fields = q.raw().record();
    const int seq = fields.indexOf(QStringLiteral("seq")), id = fields.indexOf(QStringLiteral("id")),
              name = fields.indexOf(QStringLiteral("name")), num = fields.indexOf(QStringLiteral("num")),
              unitPrice = fields.indexOf(QStringLiteral("unitprice")), cost = fields.indexOf(QStringLiteral("cost")),
              billtype = fields.indexOf(QStringLiteral("billtype")), depa = fields.indexOf(QStringLiteral("depa"));
    QString goods;
    QList<Line> lines;
    bool any = false;
    while (q.next()) {
        const QString lineGoods = q.value(name).toString();
        if (any && lineGoods != goods) {
            take(goods, lines);
            lines.clear();
        }
        any = true;
        goods = lineGoods;
        Line l;
        l.seq = q.value(seq).toLongLong();
        l.doc = q.value(id).toString();
        l.move.billtype = q.value(billtype).toInt();
        l.move.num = q.value(num).toDouble();
        l.move.unitPrice = q.value(unitPrice).toDouble();
        l.move.partner = q.value(depa).toString();
        l.cost = q.value(cost).toDouble();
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

// Changed costs are written kChunk at a time: one statement joins the lines by their sequence to a list
// of (sequence, cost) values. A short last chunk repeats its last pair, so one prepared text serves.
constexpr int kChunk = 200;
// The writes are sent in batches of up to this many statements (one round trip each on PostgreSQL;
// the server's answers to a batch wait unread until it is sent whole, so a batch is kept well below
// what the socket buffers hold).
constexpr int kBatch = 1000;

QString costUpdateSql(const Database &db)
{
    const Dialect &d = db.dialect();
    QStringList rows;
    rows.reserve(kChunk);
    for (int i = 0; i < kChunk; ++i)
        rows << QStringLiteral("(cast(:s%1 as bigint),cast(:c%1 as %2))").arg(i).arg(d.doubleType());
    return QStringLiteral("update t_inoutd set cost=v.column2 from (values ") + rows.join(QLatin1Char(',')) + QStringLiteral(") v where ")
           + d.lineSequence(QStringLiteral("t_inoutd")) + QStringLiteral("=v.column1");
}

class Writer
{
public:
    // `correctSummary`: correct the stock summary of every goods written (a caller that rebuilds the
    // whole summary afterwards passes false).
    Writer(Database &db, CostingMethod method, bool correctSummary)
        : m_db(db), m_method(method), m_correctSummary(correctSummary), m_updateSql(costUpdateSql(db)), m_batch(db)
    {
        for (int i = 0; i < kChunk; ++i) {
            m_seqNames << QStringLiteral(":s%1").arg(i);
            m_costNames << QStringLiteral(":c%1").arg(i);
        }
    }

    void apply(const QString &goods, const QList<Line> &lines)
    {
        costing::Holding end;
        const QList<double> costs = costsOf(m_method, lines, end);
        int changedHere = 0;
        for (int i = 0; i < lines.size(); ++i) {
            if (sameCost(costs[i], lines[i].cost))
                continue;
            m_pending << qMakePair(lines[i].seq, costs[i]);
            if (m_pending.size() == kChunk)
                flushCosts();
            ++changedHere;
        }
        // A cost change fires no summary trigger: the goods' value sums are corrected here, once its
        // costs are written.
        if (changedHere > 0 && m_correctSummary) {
            flushCosts();
            addStockValueCorrection(m_batch, m_db, goods);
        }
        changed += changedHere;
        m_batch.append(goodsValueUpdateSql(),
                    {{QStringLiteral("unitprice"), end.unitCost}, {QStringLiteral("unit1"), end.unitCost}, {QStringLiteral("name"), goods}});
        if (m_batch.size() >= kBatch)
            sendBatch();
    }

    // Writes everything still pending.
    void flush()
    {
        flushCosts();
        sendBatch();
    }

    int changed = 0;

private:
    Database &m_db;
    CostingMethod m_method;
    bool m_correctSummary;
    QString m_updateSql;
    QStringList m_seqNames, m_costNames;
    QList<QPair<qlonglong, double>> m_pending;
    StatementBatch m_batch;

    // The pending costs as one statement of the batch.
    void flushCosts()
    {
        if (m_pending.isEmpty())
            return;
        QVariantMap values;
        for (int i = 0; i < kChunk; ++i) {
            const QPair<qlonglong, double> &p = m_pending.at(std::min(i, int(m_pending.size()) - 1));
            values.insert(m_seqNames.at(i).mid(1), p.first);
            values.insert(m_costNames.at(i).mid(1), p.second);
        }
        m_batch.append(m_updateSql, values);
        m_pending.clear();
    }

    void sendBatch()
    {
        m_batch.run();
        m_batch.clear();
    }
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
    if (goodsIds.isEmpty())
        return 0;
    // The lines of all the goods are read by one query, then their costs written in batches.
    QHash<QString, QList<Line>> lines;
    {
        QJsonArray names;
        for (const QString &goods : goodsIds)
            names.append(QJsonArray{goods});
        Query q(db, sequenceSql(db, true), Query::Cached);
        q.setForwardOnly(true);
        q.bind(QStringLiteral("goods"), QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact))).exec();
        readGoods(q, [&](const QString &goods, const QList<Line> &found) { lines.insert(goods, found); });
    }
    Writer w(db, method, true);
    for (const QString &goods : goodsIds) {
        // A goods whose last line is gone keeps no unit value of its own lines.
        w.apply(goods, lines.value(goods));
    }
    w.flush();
    return w.changed;
}

int recostAllGoods(Database &db, CostingMethod method, const std::function<void(int, int)> &progress)
{
    Query count(db, QStringLiteral("select count(distinct name) from t_inoutd"));
    count.exec();
    const int total = count.next() ? int(count.value(0).toLongLong()) : 0;
    // Every goods is written: the summary is refilled once at the end rather than per goods.
    Writer w(db, method, false);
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
    w.flush();
    rebuildStockSummary(db);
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
    QStringList valueFindings;
    Query q(db, sequenceSql(db, false));
    q.setForwardOnly(true);
    q.exec();
    readGoods(q, [&](const QString &goods, const QList<Line> &lines) {
        costing::Holding end;
        const QList<double> costs = costsOf(CostingMethod::MovingAverage, lines, end);
        QList<costing::Movement> moves;
        QList<double> stored;
        for (int i = 0; i < lines.size(); ++i) {
            if (!sameCost(costs[i], lines[i].cost)) {
                found << QStringLiteral("单据“%1”中货品“%2”的成本为 %3，按移动加权平均应为 %4")
                             .arg(lines[i].doc, names.value(goods, goods), formatNumber(lines[i].cost), formatNumber(costs[i]));
            }
            moves << lines[i].move;
            stored << lines[i].cost;
        }
        // The stock value the stored costs give (the summary is checked against the same lines).
        const costing::Holding held = costing::heldAt(moves, stored);
        if (std::fabs(held.quantity) < 0.000001 && std::fabs(held.value) >= 0.005) {
            valueFindings << QStringLiteral("货品“%1”的存货数量为 0，存货金额却为 %2")
                                 .arg(names.value(goods, goods), formatNumber(std::round(held.value * 100) / 100));
        }
    });
    return found + valueFindings;
}

} // namespace velmora
