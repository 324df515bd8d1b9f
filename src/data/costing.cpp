#include "data/costing.h"

#include "data/account_params.h"
#include "data/database.h"
#include "data/goods_kinds.h"

#include <QHash>
#include <cmath>

namespace velmora {

const QList<CostingMethodInfo> &costingMethods()
{
    static const QList<CostingMethodInfo> methods{
        {CostingMethod::LastPrice, "last-price", "最近进价"},
        {CostingMethod::MovingAverage, "moving-average", "移动加权平均"},
    };
    return methods;
}

const CostingMethodInfo &costingMethodInfo(CostingMethod method)
{
    for (const CostingMethodInfo &m : costingMethods()) {
        if (m.method == method)
            return m;
    }
    return costingMethods().first();
}

bool costingMethodOf(const QString &word, CostingMethod &method)
{
    for (const CostingMethodInfo &m : costingMethods()) {
        if (word == QLatin1String(m.stored) || word == QString::fromUtf8(m.caption)) {
            method = m.method;
            return true;
        }
    }
    return false;
}

QString costingParamName()
{
    return QStringLiteral("costing");
}

CostingMethod costingMethod(Database &db)
{
    return costingMethodFromStored(accountParam(db, costingParamName(), QString()));
}

QString costingMethodQuery()
{
    return QStringLiteral("select value from t_param where name=:name");
}

QVariantMap costingMethodParams()
{
    return {{QStringLiteral("name"), costingParamName()}};
}

CostingMethod costingMethodFromStored(const QString &stored)
{
    CostingMethod m = CostingMethod::LastPrice;
    costingMethodOf(stored.isNull() ? QString::fromLatin1(costingMethodInfo(m).stored) : stored, m);
    return m;
}

namespace costing {

namespace {

double round6(double v)
{
    return std::round(v * 1e6) / 1e6;
}

// Quantities below this are no stock (quantities are typed with a few decimals at most).
bool isZero(double q)
{
    return std::fabs(q) < 1e-9;
}

} // namespace

QList<double> movingAverageCosts(const QList<Movement> &lines, Holding *end)
{
    QList<double> costs;
    costs.reserve(lines.size());
    double q0 = 0; // quantity on hand
    double v0 = 0; // its value, summed exactly as the stock reports sum it
    double avg = 0;
    QHash<QString, double> lastSaleCost; // per customer
    auto comeIn = [&](double q, double p) -> double {
        // Returns the unit value the line brings in.
        if (q0 > 0 && !isZero(q0)) {
            v0 += q * p;
            q0 += q;
            avg = isZero(q0) ? avg : round6(v0 / q0);
            return p;
        }
        // Nothing (or less than nothing) on hand: everything held afterwards is worth p.
        const double after = (q0 + q) * p;
        const double unit = isZero(q) ? p : (after - v0) / q;
        q0 += q;
        v0 = isZero(q0) ? 0.0 : after;
        avg = p;
        return unit;
    };
    auto goOut = [&](double q) -> double {
        // Returns the unit cost the line takes out.
        if (q0 > 0 && isZero(q0 - q) && !isZero(q)) {
            const double unit = v0 / q;
            q0 = 0;
            v0 = 0;
            return unit;
        }
        q0 -= q;
        v0 -= q * avg;
        return avg;
    };
    for (const Movement &m : lines) {
        double cost = 0;
        const GoodsKind *kind = goodsKind(m.billtype);
        // The quantity the line moves into stock: returns are stored negative.
        const double in = kind ? kind->netEffect() * m.num : 0.0;
        switch (kind ? kind->average : AverageRule::KeepsAverage) {
        case AverageRule::InAtPrice: cost = comeIn(in, m.unitPrice); break;
        case AverageRule::OutAtAverage: cost = goOut(-in); break;
        case AverageRule::SaleAtAverage:
            cost = goOut(-in);
            lastSaleCost.insert(m.partner, cost);
            break;
        case AverageRule::InAtSaleCost: {
            const double back = lastSaleCost.contains(m.partner) ? lastSaleCost.value(m.partner) : avg;
            cost = comeIn(in, back);
            break;
        }
        case AverageRule::KeepsAverage: cost = kind ? avg : 0.0; break;
        case AverageRule::AtAverage:
            if (in < 0) {
                cost = goOut(-in);
            } else if (q0 > 0 && !isZero(q0)) {
                // A gain is worth what the goods on hand are worth apiece: the average stays.
                cost = avg;
                q0 += in;
                v0 += in * avg;
            } else {
                cost = comeIn(in, avg);
            }
            break;
        }
        costs << cost;
    }
    if (end)
        *end = Holding{q0, v0, avg};
    return costs;
}

QList<double> lastPriceCosts(const QList<Movement> &lines, const QList<double> &current, Holding *end)
{
    QList<double> costs;
    costs.reserve(lines.size());
    double unit = 0;
    double q0 = 0;
    double v0 = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const Movement &m = lines[i];
        double cost = i < current.size() ? current[i] : 0.0;
        const GoodsKind *kind = goodsKind(m.billtype);
        if (!kind) {
            costs << cost;
            continue;
        }
        switch (kind->lastPrice) {
        case LastPriceRule::Zero: cost = 0; break;
        case LastPriceRule::Own: break;
        case LastPriceRule::LinePrice: cost = m.unitPrice; break;
        case LastPriceRule::UnitValue: cost = unit; break;
        }
        // Incoming lines bring their price into the stock value, outgoing ones take their cost out;
        // adjustments move it at their cost either way.
        if (kind->isAdjustment()) {
            q0 += m.num;
            v0 += m.num * cost;
        } else if (kind->netEffect() > 0) {
            q0 += m.num;
            v0 += m.num * m.unitPrice;
        } else if (kind->netEffect() < 0) {
            q0 -= m.num;
            v0 -= m.num * cost;
        }
        if (kind->setsUnitValue)
            unit = m.unitPrice;
        costs << cost;
    }
    if (end)
        *end = Holding{q0, v0, unit};
    return costs;
}

Holding heldAt(const QList<Movement> &lines, const QList<double> &costs)
{
    Holding h;
    for (int i = 0; i < lines.size() && i < costs.size(); ++i) {
        const Movement &m = lines[i];
        // Returns are stored negative, so a purchase return takes away and a sales return brings back.
        const GoodsKind *kind = goodsKind(m.billtype);
        const int direction = kind ? kind->netEffect() : 0;
        h.quantity += direction * m.num;
        h.value += direction * m.num * costs[i];
    }
    return h;
}

} // namespace costing

} // namespace velmora
