#include "data/goods_kinds.h"

#include "data/code_table.h"

#include <QStringList>

namespace velmora {

namespace {

QList<GoodsKind> buildGoodsKinds()
{
    using F = StockFlow;
    using A = AverageRule;
    using L = LastPriceRule;
    using C = BalanceColumn;
    using S = SavedCost;
    struct Entry
    {
        int code;
        F flow;
        bool postsUnitPrice;
        bool setsUnitValue;
        S savedCost;
        A average;
        L lastPrice;
        const char *balanceType;
        const char *balanceMode;
        bool balanceHasPartner;
        int balanceSign;
        C total;
        C settled;
        const char *activity;
    };
    // Purchases set the goods' unit value; opening stock and transfers also post it with the stock, so a
    // warehouse row they create starts at it. Purchases and purchase returns show no cost; a transfer
    // moves its goods at its unit price, which the stock reports take as its cost. A stock adjustment
    // moves its signed quantity at the goods' cost and posts no money.
    // code, flow, posts unit price, sets unit value, saved cost, average rule, last-price rule; the money
    // row: type, mode, partner, sign, column of the total, column of the settled amount; the caption.
    static const Entry entries[] = {
        {2001, F::In, false, true, S::None, A::InAtPrice, L::Zero, "进货", "支出", true, 1, C::MustPrice, C::OutPrice, "进货"},
        {9201, F::In, false, false, S::None, A::OutAtAverage, L::Zero, "进货退货", "收入", true, -1, C::MustPrice, C::OutPrice, "进货退回"},
        {8002, F::In, true, true, S::Typed, A::InAtPrice, L::Own, "期初库存", "支出", false, 1, C::OutPrice, C::None, "期初存货"},
        {2002, F::Out, false, false, S::Typed, A::SaleAtAverage, L::UnitValue, "销售", "收入", true, 1, C::MustPrice, C::InPrice, "销售"},
        {9202, F::Out, false, false, S::Typed, A::InAtSaleCost, L::UnitValue, "销售退货", "支出", true, -1, C::MustPrice, C::InPrice,
         "销售退回"},
        {2012, F::Transfer, true, true, S::UnitPrice, A::KeepsAverage, L::LinePrice, "", "", false, 1, C::None, C::None, "调拨"},
        {2013, F::Adjust, false, false, S::UnitValue, A::AtAverage, L::UnitValue, "", "", false, 1, C::None, C::None, "库存调整"},
    };
    QList<GoodsKind> kinds;
    for (const Entry &e : entries) {
        GoodsKind k;
        k.code = e.code;
        k.flow = e.flow;
        k.postsUnitPrice = e.postsUnitPrice;
        k.setsUnitValue = e.setsUnitValue;
        k.savedCost = e.savedCost;
        k.average = e.average;
        k.lastPrice = e.lastPrice;
        k.balanceType = QString::fromUtf8(e.balanceType);
        k.balanceMode = QString::fromUtf8(e.balanceMode);
        k.balanceHasPartner = e.balanceHasPartner;
        k.balanceSign = e.balanceSign;
        k.totalColumn = e.total;
        k.settledColumn = e.settled;
        k.activity = QString::fromUtf8(e.activity);
        kinds << k;
    }
    return kinds;
}

} // namespace

int GoodsKind::effectAt(LineSide side) const
{
    switch (flow) {
    case StockFlow::In:
    case StockFlow::Adjust: return side == LineSide::Storage ? 1 : 0;
    case StockFlow::Out: return side == LineSide::Storage ? -1 : 0;
    case StockFlow::Transfer: return side == LineSide::Storage ? -1 : 1;
    }
    return 0;
}

const QList<GoodsKind> &goodsKinds()
{
    static const QList<GoodsKind> kinds = buildGoodsKinds();
    return kinds;
}

const GoodsKind *goodsKind(int code)
{
    return entryOfCode(goodsKinds(), code);
}

QString goodsCodes(const std::function<bool(const GoodsKind &)> &which)
{
    return codeList(goodsKinds(), [&](const GoodsKind &k) { return !which || which(k); });
}

QString goodsCodes(StockFlow flow)
{
    return goodsCodes([flow](const GoodsKind &k) { return k.flow == flow; });
}

QString goodsCase(const QString &billtype, const std::function<int(const GoodsKind &)> &value, int otherwise)
{
    // One branch per value, in the order the values first occur.
    QList<int> values;
    for (const GoodsKind &k : goodsKinds()) {
        const int v = value(k);
        if (v != otherwise && !values.contains(v))
            values << v;
    }
    QString sql = QStringLiteral("case");
    for (const int v : std::as_const(values)) {
        sql +=
            QStringLiteral(" when %1 in (%2) then %3").arg(billtype, goodsCodes([&](const GoodsKind &k) { return value(k) == v; })).arg(v);
    }
    return values.isEmpty() ? QString::number(otherwise) : sql + QStringLiteral(" else %1 end").arg(otherwise);
}

QString stockEffectSql(const QString &billtype, const QString &side)
{
    return QStringLiteral("(case when %1=1 then %2 else %3 end)")
        .arg(side, goodsCase(billtype, [](const GoodsKind &k) { return k.effectAt(LineSide::Storage1); }),
             goodsCase(billtype, [](const GoodsKind &k) { return k.effectAt(LineSide::Storage); }));
}

QString goodsLineSides()
{
    return QStringLiteral("(select 0 as side union all select 1 as side) x");
}

QString goodsLineSideFilter(const QString &billtype, const QString &side)
{
    return QStringLiteral("%1 in (%2) and (%3=0 or %1 in (%4))").arg(billtype, goodsCodes(), side, goodsCodes([](const GoodsKind &k) {
                                                                         return k.effectAt(LineSide::Storage1) != 0;
                                                                     }));
}

} // namespace velmora
