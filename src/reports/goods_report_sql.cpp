#include "reports/report_catalogue.h"
#include "reports/report_conditions.h"
#include "reports/report_sql.h"

#include "app/text_format.h"
#include "data/dialect.h"
#include "data/goods_kinds.h"
#include "data/stock_summary.h"

#include <QStringList>

namespace velmora::reports {

namespace {

// Sorting for names: pinyin order, an empty or missing name first (the same on both engines).
QString byName(const QString &column)
{
    return QStringLiteral("coalesce(") + column + QStringLiteral(",'') collate pinyin");
}

// Name columns that are grouped and listed in pinyin order. An inner select gives each name as a key
// (a missing name as empty). Either the outer select groups by those keys and shows a missing name
// (master data never has an empty one) as NULL, or it lists the keys ungrouped and the program adds up
// the rows of equal names (reportNames). The pinyin order is the program's: it ranks each distinct name
// once, where the engine would compare names by the collation for every row it sorts. The collation
// never holds two different names equal, so grouping by the plain names is the same.
struct NameKeys
{
    QStringList sources;
    QStringList keys;
    QStringList shown;
    QStringList aliases;
    QStringList titles;

    NameKeys &add(const QString &column, const QString &alias, const QString &title)
    {
        sources << column;
        keys << QStringLiteral("coalesce(") + column + QStringLiteral(",'') as ") + alias;
        shown << QStringLiteral("nullif(%1,'') as %2").arg(alias, title);
        aliases << alias;
        titles << title;
        return *this;
    }
    QString keyColumns() const { return keys.join(QLatin1Char(',')); }
    QString columns() const { return shown.join(QLatin1Char(',')); }
    // The keys under their titles, for the program to group.
    QString listed() const
    {
        QStringList l;
        for (int i = 0; i < aliases.size(); ++i)
            l << aliases[i] + QStringLiteral(" as ") + titles[i];
        return l.join(QLatin1Char(','));
    }
    QString group() const { return QStringLiteral(" group by ") + aliases.join(QLatin1Char(',')); }
    // The columns themselves under their titles (ids, whose names the program looks up).
    QString idsListed() const
    {
        QStringList l;
        for (int i = 0; i < sources.size(); ++i)
            l << sources[i] + QStringLiteral(" as ") + titles[i];
        return l.join(QLatin1Char(','));
    }
};

// The names of the stock reports, from the outermost grouping in.
NameKeys stockOnHandNames()
{
    return NameKeys().add(QStringLiteral("c.name"), QStringLiteral("goodsname"), QStringLiteral("品名"));
}

NameKeys stockByWarehouseNames()
{
    return NameKeys()
        .add(QStringLiteral("c.name"), QStringLiteral("name"), QStringLiteral("品名"))
        .add(QStringLiteral("d.name"), QStringLiteral("storage"), QStringLiteral("货位"));
}

NameKeys stockByCategoryNames()
{
    return NameKeys()
        .add(QStringLiteral("e.name"), QStringLiteral("typename"), QStringLiteral("商品类别"))
        .add(QStringLiteral("c.name"), QStringLiteral("name"), QStringLiteral("品名"))
        .add(QStringLiteral("d.name"), QStringLiteral("storage"), QStringLiteral("货位"));
}

// 货品进销一览表 lists the ids of warehouse, goods and unit (never NULL: its keys are coalesced).
NameKeys goodsInOutNames()
{
    return NameKeys()
        .add(QStringLiteral("t.storage"), QStringLiteral("storage"), QStringLiteral("仓库"))
        .add(QStringLiteral("t.name"), QStringLiteral("name"), QStringLiteral("品名"))
        .add(QStringLiteral("t.unit"), QStringLiteral("unit"), QStringLiteral("单位"));
}

QString quoted(const QString &value)
{
    return sqlQuote(value);
}

// A goods document stored without lines shows as one row without a name and with zeros.
// The incoming goods kinds whose documents have a partner (purchases and their returns), or have none
// (opening stock).
QString incomingCodes(bool withPartner)
{
    return goodsCodes([withPartner](const GoodsKind &k) { return k.isIncoming() && k.balanceHasPartner == withPartner; });
}

QString documentsWithoutLines(const QString &kinds)
{
    return QStringLiteral(" where exists(select 1 from t_inout a where a.billtype in (") + kinds
           + QStringLiteral(") and not exists(select 1 from t_inoutd b where b.id=a.id))");
}

// Stock per goods id and warehouse id from the stock summary: incoming lines (purchases, purchase
// returns, opening stock) valued at the purchase price, sales and sales returns taken away at cost,
// transfers moved at cost from the warehouse they leave to the one they enter. A key counts while a
// stored line touches it. A goods, warehouse or category chosen in the condition window narrows the
// keys read (the outer condition still decides); `goods`, `warehouse` and `category` are names.
QString stockByKeys(const QString &goods = QString(), const QString &warehouse = QString(), const QString &category = QString())
{
    QString sql = QStringLiteral("select name as goods,storage as store,num+tnum as num,stockvalue+tstockvalue as price "
                                 "from t_stocksum where lines+tlines>0");
    if (!goods.isEmpty())
        sql += QStringLiteral(" and name in (select id from t_basedata where name=") + quoted(goods) + QLatin1Char(')');
    if (!warehouse.isEmpty())
        sql += QStringLiteral(" and storage in (select id from t_basedata where name=") + quoted(warehouse) + QLatin1Char(')');
    if (!category.isEmpty()) {
        sql += QStringLiteral(" and name in (select id from t_basedata where type in (select id from t_basedata where name=")
               + quoted(category) + QStringLiteral("))");
    }
    if (goods.isEmpty() && warehouse.isEmpty() && category.isEmpty()) {
        sql += QStringLiteral(" union all select null,null,0,0") + documentsWithoutLines(goodsCodes());
    }
    return sql;
}

QString stockOnHand(const Dialect &d)
{
    // Transfers only move stock between warehouses: the goods-document columns alone give the total.
    const NameKeys keys = stockOnHandNames();
    return QStringLiteral("select ") + keys.columns() + QStringLiteral(",sum(num) as 存货数量,") + d.round(QStringLiteral("sum(price)"), 7)
           + QStringLiteral(" as 存货金额 from (select ") + keys.keyColumns()
           + QStringLiteral(",t.num,t.price from (select name as goods,sum(num) as num,sum(stockvalue) as price from t_stocksum "
                            "group by name having sum(lines)>0 union all select null,0,0")
           + documentsWithoutLines(goodsCodes([](const GoodsKind &k) { return !k.isTransfer(); }))
           + QStringLiteral(") t left join t_basedata c on t.goods=c.id) u") + keys.group();
}

// 库存预警表: the goods of the catalogue (not 停用) whose stock over every warehouse is below their 最低库存
// or above their 最高库存 (a limit of 0 is none); the shortage, the excess, the quantity that brings the
// stock up to 最高库存 (to 最低库存 when no maximum is kept), and the supplier of the latest purchase.
QString stockWarnings()
{
    const QString purchases = goodsCodes([](const GoodsKind &k) { return k.isIncoming() && k.balanceHasPartner && !k.isReturn(); });
    const QString held = QStringLiteral("coalesce(s.num,0)");
    return QStringLiteral("select g.name as 品名,i.spec as 规格,i.unit as 单位,%1 as 库存数量,i.minstock as 最低库存,"
                          "i.maxstock as 最高库存,"
                          "case when %1<i.minstock then i.minstock-%1 else 0 end as 短缺数量,"
                          "case when i.maxstock>0 and %1>i.maxstock then %1-i.maxstock else 0 end as 超储数量,"
                          "case when %1<i.minstock then (case when i.maxstock>0 then i.maxstock else i.minstock end)-%1 else 0 end "
                          "as 建议进货数量,"
                          "(select p.name from t_inoutd d inner join t_inout a on a.id=d.id inner join t_basedata p on p.id=a.depa "
                          "where d.name=i.goods and a.billtype in (%2) order by a.makedate desc,a.id desc limit 1) as 供货单位 "
                          "from t_goodsinfo i inner join t_basedata g on g.id=i.goods and g.billtype=1005 "
                          "left join (select name,sum(num) as num from t_stocksum group by name) s on s.name=i.goods "
                          "where i.disabled=0 and ((i.minstock>0 and %1<i.minstock) or (i.maxstock>0 and %1>i.maxstock)) "
                          "order by ")
               .arg(held, purchases)
           + byName(QStringLiteral("g.name"));
}

// The condition window's text filters the inner names `name`, `storage` and `typename`.
// The rows per key, ungrouped: the program adds up the rows of equal names.
QString stockByWarehouse(const QString &condition, const ReportConditions &c)
{
    const NameKeys keys = stockByWarehouseNames();
    return QStringLiteral("select ") + keys.listed() + QStringLiteral(",num as 存货数量,price as 存货金额 from (select ")
           + keys.keyColumns() + QStringLiteral(",t.num,t.price from (") + stockByKeys(c.goods, c.warehouse)
           + QStringLiteral(") t left join t_basedata c on t.goods=c.id left join t_basedata d on t.store=d.id) u") + condition;
}

QString stockByCategory(const QString &condition, const QString &category)
{
    const NameKeys keys = stockByCategoryNames();
    return QStringLiteral("select ") + keys.listed() + QStringLiteral(",num as 存货数量,price as 存货金额 from (select ")
           + keys.keyColumns() + QStringLiteral(",t.num,t.price from (") + stockByKeys(QString(), QString(), category)
           + QStringLiteral(") t left join t_basedata c on t.goods=c.id left join t_basedata d on t.store=d.id "
                            "left join t_basedata e on c.type=e.id) u")
           + condition;
}

// Every movement of one goods: opening stock, purchases and their returns at the purchase price,
// sales and their returns at cost, then gains (as incoming) and losses (as outgoing) at cost, in that order.
QString stockDetail(const QString &goods)
{
    const QString f = goods.isEmpty()
                          ? QString()
                          : QStringLiteral(" and b.name in (select id from t_basedata where name=") + quoted(goods) + QLatin1Char(')');
    // For one goods the lines lead, found through the goods index.
    const QString joins = (goods.isEmpty() ? QStringLiteral(" from t_inout a left join t_inoutd b on a.id=b.id ")
                                           : QStringLiteral(" from t_inoutd b join t_inout a on a.id=b.id "))
                          + QStringLiteral("left join t_balance d on a.id=d.id left join t_basedata f on d.depa=f.id where ");
    return QStringLiteral("select 交易日期,交易类型,往来单位,进货单价,进货数量,进货金额,销售单价,销售数量,销售金额 from ("
                          "select 1 as k,a.id as sid,a.makedate as 交易日期,'期初存货' as 交易类型,f.name as 往来单位,"
                          "b.unitprice as 进货单价,b.num as 进货数量,b.price as 进货金额,0 as 销售单价,(b.num-b.num) as 销售数量,"
                          "(b.num-b.num) as 销售金额")
           + joins + QStringLiteral("a.billtype in (") + incomingCodes(false) + QLatin1Char(')') + f
           + QStringLiteral(" union all select 2,a.id,a.makedate,d.type,f.name,b.unitprice,b.num,b.price,0,(b.num-b.num),(b.num-b.num)")
           + joins + QStringLiteral("a.billtype in (") + incomingCodes(true) + QLatin1Char(')') + f
           + QStringLiteral(" union all select 3,a.id,a.makedate,d.type,f.name,0,(b.num-b.num),(b.num-b.num),b.cost,b.num,b.num*b.cost")
           + joins + QStringLiteral("a.billtype in (") + goodsCodes(StockFlow::Out) + QLatin1Char(')') + f
           + QStringLiteral(" union all select 4,a.id,a.makedate,case when b.num>=0 then '盘盈' else '盘亏' end,f.name,"
                            "case when b.num>=0 then b.cost else 0 end,case when b.num>=0 then b.num else 0 end,"
                            "case when b.num>=0 then b.num*b.cost else 0 end,case when b.num<0 then b.cost else 0 end,"
                            "case when b.num<0 then -b.num else 0 end,case when b.num<0 then -b.num*b.cost else 0 end")
           + joins + QStringLiteral("a.billtype in (") + goodsCodes(StockFlow::Adjust) + QLatin1Char(')') + f
           + QStringLiteral(") t order by k,交易日期,sid,进货数量,销售数量");
}

// Opening, period purchases (with transfers in and out), period sales, gains and losses found on the
// shelf (at cost) and closing per warehouse, goods and unit. Opening and closing amounts are stock values, as the stock lists value them:
// incoming lines at their unit price, sales and sales returns at their cost, transfers at their cost
// from the warehouse they leave to the one they enter; so the closing amounts add up to the stock
// value of 存货一览表. The period's 进货金额 are the line amounts and 销售金额 what was sold for.
// The opening is the stock summary's all-time net less every movement from the first day on, and the
// closing the same less every movement after the last day, so only the lines of the period and after
// are read; a key shows when a movement up to the last day touches it (the count column k, which the
// program adds up with the figures of equal names).
QString goodsInOut(const ReportConditions &c, const Dialect &d)
{
    const QString from = d.dateLiteral(formatDate(c.from));
    const QString to = d.dateLiteral(formatDate(c.to));
    // One row per movement since the first day: its net quantity and stock value (sales and transfers
    // out negative), and, inside the period, its purchase or sales columns. Side 1 is the entering
    // warehouse of a transfer.
    const QString inPeriod = QStringLiteral("a.makedate<=") + to;
    const QString sign = stockEffectSql(QStringLiteral("a.billtype"), QStringLiteral("x.side"));
    const QString sale = QStringLiteral("a.billtype in (") + goodsCodes(StockFlow::Out) + QLatin1Char(')');
    // Gains and losses found on the shelf have columns of their own: they are neither bought nor sold.
    const QString adjusted = QStringLiteral("a.billtype in (") + goodsCodes(StockFlow::Adjust) + QLatin1Char(')');
    const QString stockValue = QStringLiteral("(case when a.billtype in (%3) then coalesce(l.num,0)*%2 "
                                              "else %1*coalesce(l.num,0)*coalesce(l.cost,0) end)")
                                   .arg(sign, incomingUnitValue(QStringLiteral("l")), goodsCodes(StockFlow::In));
    const QString later =
        QStringLiteral("select case when x.side=1 then coalesce(l.storage1,'') else coalesce(l.storage,'') end as storage,"
                       "coalesce(l.name,'') as name,coalesce(l.unit,'') as unit,")
        + QStringLiteral("-%1*coalesce(l.num,0) as n0,-%2 as v0,").arg(sign, stockValue)
        + QStringLiteral("case when %1 and not %2 and not %4 then %3*coalesce(l.num,0) else 0 end as n1,")
              .arg(inPeriod, sale, sign, adjusted)
        + QStringLiteral("case when %1 and not %2 and not %4 then %3*coalesce(l.price,0) else 0 end as v1,")
              .arg(inPeriod, sale, sign, adjusted)
        + QStringLiteral("case when %1 and %2 then coalesce(l.num,0) else 0 end as n2,").arg(inPeriod, sale)
        + QStringLiteral("case when %1 and %2 then coalesce(l.price,0) else 0 end as v2,").arg(inPeriod, sale)
        + QStringLiteral("case when %1 and %2 and l.num>0 then l.num else 0 end as n3,").arg(inPeriod, adjusted)
        + QStringLiteral("case when %1 and %2 and l.num>0 then l.num*coalesce(l.cost,0) else 0 end as v4,").arg(inPeriod, adjusted)
        + QStringLiteral("case when %1 and %2 and l.num<0 then -l.num else 0 end as n5,").arg(inPeriod, adjusted)
        + QStringLiteral("case when %1 and %2 and l.num<0 then -l.num*coalesce(l.cost,0) else 0 end as v5,").arg(inPeriod, adjusted)
        + QStringLiteral("case when %1 then 0 else -%2 end as v3,").arg(inPeriod, stockValue)
        + QStringLiteral("case when %1 then 0 else -1 end as k ").arg(inPeriod)
        + QStringLiteral("from t_inout a inner join t_inoutd l on l.id=a.id, ") + goodsLineSides() + QStringLiteral(" where ")
        + goodsLineSideFilter(QStringLiteral("a.billtype"), QStringLiteral("x.side")) + QStringLiteral(" and a.makedate>=") + from;
    // Per key: the summary's all-time net, less the movements since the first day (opening) or after
    // the last day (closing value v3), plus the period's figures. The names' grouping adds them up.
    QString keys =
        QStringLiteral("select storage,name,unit,num+tnum as n0,stockvalue+tstockvalue as v0,0 as n1,0 as v1,0 as n2,0 as v2,"
                       "0 as n3,0 as v4,0 as n5,0 as v5,stockvalue+tstockvalue as v3,lines+tlines as k from t_stocksum union all ")
        + later;
    QStringList narrow;
    if (!c.warehouse.isEmpty())
        narrow << QStringLiteral("t.storage in (select id from t_basedata where name=") + quoted(c.warehouse) + QLatin1Char(')');
    if (!c.goods.isEmpty())
        narrow << QStringLiteral("t.name in (select id from t_basedata where name=") + quoted(c.goods) + QLatin1Char(')');
    // The keys are the ids: the program looks up each distinct id's name once (reportNames).
    return QStringLiteral("select ") + goodsInOutNames().idsListed()
           + QStringLiteral(",t.n0 as 期初数量,t.v0 as 期初金额,t.n1 as 进货数量,t.v1 as 进货金额,t.n2 as 销售数量,t.v2 as 销售金额,"
                            "t.n3 as 盘盈数量,t.v4 as 盘盈金额,t.n5 as 盘亏数量,t.v5 as 盘亏金额,t.n0+t.n1-t.n2+t.n3-t.n5 as 期末数量,"
                            "t.v3 as 期末金额,t.k from (")
           + keys + QStringLiteral(") t") + (narrow.isEmpty() ? QString() : QStringLiteral(" where ") + narrow.join(QStringLiteral(" and ")));
}

// Every goods movement line with its activity; a transfer line shows twice, leaving (negated) and
// entering.
QString goodsMovementDetail(const QString &condition)
{
    const QString cols = QStringLiteral("凭证编号,交易日期,品名,单位,单价");
    // The kinds that move goods in or out of stock, each with its caption.
    const QString moving = goodsCodes([](const GoodsKind &k) { return !k.isTransfer(); });
    const QString transfers = goodsCodes(StockFlow::Transfer);
    QString activity = QStringLiteral("case 单据类型");
    for (const GoodsKind &k : goodsKinds()) {
        if (!k.isTransfer())
            activity += QStringLiteral(" when %1 then %2").arg(k.code).arg(sqlQuote(k.activity));
    }
    activity += QStringLiteral(" end");
    return QStringLiteral("select 凭证编号,交易日期,品名,单位,单价,数量,金额,备注,活动类型,客户,供应商,货位,经手人 from (select ") + cols
           + QStringLiteral(",数量,金额,备注,") + activity
           + QStringLiteral(" as 活动类型,case when 单据类型 in (%1) then '' else 往来单位 end as 客户,"
                            "case when 单据类型 in (%1) then 往来单位 else '' end as 供应商,货位,经手人,1 as k "
                            "from p_inout where 单据类型 in (%2) union all select ")
                 .arg(incomingCodes(true), moving)
           + cols
           + QStringLiteral(",-1*数量,-1*金额,备注,'调出','','',货位,经手人,2 from p_inout where 单据类型 in (%1) union all select ")
                 .arg(transfers)
           + cols + QStringLiteral(",数量,金额,备注,'调入','','',目的货位,经手人,3 from p_inout where 单据类型 in (%1)) t").arg(transfers)
           + condition + QStringLiteral(" order by 交易日期,凭证编号,k,") + byName(QStringLiteral("品名")) + QStringLiteral(",数量,单价");
}

// The lines of the goods kind a line list lists (purchases, purchase returns, sales, sales returns);
// returns, stored negative, are negated so they read as positive figures.
QString documentLines(int code, const QString &condition)
{
    const ReportDefinition *report = findReport(code);
    const GoodsKind *kind = report ? goodsKind(report->linesOf) : nullptr;
    if (!kind)
        return QString();
    const bool sales = kind->isOutgoing();
    const QString billtype = QString::number(kind->code);
    const QString sign = kind->isReturn() ? QStringLiteral("-1*") : QString();
    const QString priceTitle = sales ? QStringLiteral("售价") : QStringLiteral("进价");
    return QStringLiteral("select 交易日期,品名,数量,") + priceTitle
           + QStringLiteral(",金额,往来单位,经手人,货位 from (select a.makedate as 交易日期,e.name as 品名,") + sign
           + QStringLiteral("b.num as 数量,b.unitprice as ") + priceTitle + QLatin1Char(',') + sign
           + QStringLiteral("b.price as 金额,c.name as 往来单位,d.name as 经手人,f.name as 货位,a.id as sid "
                            "from t_inout a left join t_inoutd b on a.id=b.id left join t_basedata c on a.depa=c.id "
                            "left join t_basedata d on a.maker=d.id left join t_basedata e on b.name=e.id "
                            "left join t_basedata f on b.storage=f.id where a.billtype=")
           + billtype + QStringLiteral(") t") + condition + QStringLiteral(" order by 交易日期,sid,") + byName(QStringLiteral("品名"))
           + QStringLiteral(",数量,金额");
}

QString transfers()
{
    return QStringLiteral("select 交易日期,品名,\"从(调出)\",\"到(调入)\",数量,进价,金额,经手人 from ("
                          "select a.makedate as 交易日期,e.name as 品名,f.name as \"从(调出)\",c.name as \"到(调入)\",b.num as 数量,"
                          "b.unitprice as 进价,b.price as 金额,d.name as 经手人,a.id as sid "
                          "from t_inout a left join t_inoutd b on a.id=b.id left join t_basedata c on b.storage1=c.id "
                          "left join t_basedata d on a.maker=d.id left join t_basedata e on b.name=e.id "
                          "left join t_basedata f on b.storage=f.id where a.billtype in (")
           + goodsCodes(StockFlow::Transfer) + QStringLiteral(")) t order by 交易日期,sid,") + byName(QStringLiteral("品名"))
           + QStringLiteral(",数量,金额");
}

// Sales grouped by the chosen kind, with cost, gross profit and margin; returns enter with their
// negative figures.
QString salesRanking(const ReportConditions &c, const QString &condition, const Dialect &d)
{
    const QString kind = salesRankingKind(c.kind);
    const QString figures = QStringLiteral("sum(数量) as 销售数量,sum(金额) as 销售金额,sum(成本) as 销售成本,sum(金额-成本) as 销售毛利,"
                                           "case when sum(金额)=0 then 0 else ")
                            + d.round(QStringLiteral("(sum(金额)-sum(成本))/sum(金额)*100"), 0) + QStringLiteral(" end as \"毛利率%\"");
    const QString lines = QStringLiteral("(select * from p_inout where 单据类型 in (") + goodsCodes(StockFlow::Out) + QLatin1Char(')')
                          + condition + QStringLiteral(") t");
    if (kind == QStringLiteral("按类别")) {
        QString sql = QStringLiteral("select c.name as 商品种类,t.品名,") + figures + QStringLiteral(" from ") + lines
                      + QStringLiteral(" left join t_basedata c on t.type=c.id");
        if (!c.category.isEmpty())
            sql += QStringLiteral(" where c.name=") + quoted(c.category);
        return sql + QStringLiteral(" group by c.name,t.品名 order by ") + byName(QStringLiteral("c.name")) + QLatin1Char(',')
               + byName(QStringLiteral("t.品名"));
    }
    QStringList keys;
    if (kind == QStringLiteral("按经手人"))
        keys = {QStringLiteral("经手人")};
    else if (kind == QStringLiteral("按货位"))
        keys = {QStringLiteral("货位")};
    else if (kind == QStringLiteral("按货品货位"))
        keys = {QStringLiteral("货位"), QStringLiteral("品名")};
    else
        keys = {QStringLiteral("品名")};
    QStringList order;
    for (const QString &k : keys)
        order << byName(k);
    return QStringLiteral("select ") + keys.join(QLatin1Char(',')) + QLatin1Char(',') + figures + QStringLiteral(" from ") + lines
           + QStringLiteral(" group by ") + keys.join(QLatin1Char(',')) + QStringLiteral(" order by ") + order.join(QLatin1Char(','));
}

// Gains and losses of the adjustments in the period, one row per line with its document (a double-click
// opens it), ordered by goods, warehouse and reason; values at the cost each line was booked at.
QString stockTakeGainsAndLosses(const ReportConditions &c, const Dialect &d)
{
    QString sql =
        QStringLiteral("select a.billtype as billtype,a.id as id,a.makedate as 交易日期,g.name as 品名,w.name as 货位,r.name as 调整原因,"
                       "u.name as 单位,case when l.num>0 then l.num else 0 end as 盘盈数量,"
                       "case when l.num>0 then l.num*l.cost else 0 end as 盘盈金额,case when l.num<0 then -l.num else 0 end as 盘亏数量,"
                       "case when l.num<0 then -l.num*l.cost else 0 end as 盘亏金额,l.num*l.cost as 盈亏金额 "
                       "from t_inoutd l inner join t_inout a on a.id=l.id left join t_basedata g on g.id=l.name "
                       "left join t_basedata w on w.id=l.storage left join t_basedata r on r.id=a.reason "
                       "left join t_basedata u on u.id=l.unit where a.billtype in (")
        + goodsCodes(StockFlow::Adjust) + QStringLiteral(") and a.makedate>=") + d.dateLiteral(formatDate(c.from))
        + QStringLiteral(" and a.makedate<=") + d.dateLiteral(formatDate(c.to));
    if (!c.warehouse.isEmpty())
        sql += QStringLiteral(" and l.storage in (select id from t_basedata where name=") + quoted(c.warehouse) + QLatin1Char(')');
    if (!c.goods.isEmpty())
        sql += QStringLiteral(" and l.name in (select id from t_basedata where name=") + quoted(c.goods) + QLatin1Char(')');
    return sql + QStringLiteral(" order by ") + byName(QStringLiteral("g.name")) + QLatin1Char(',') + byName(QStringLiteral("w.name"))
           + QLatin1Char(',') + byName(QStringLiteral("r.name")) + QStringLiteral(",a.makedate,a.id");
}

} // namespace

ReportNames goodsReportNames(int code)
{
    switch (code) {
    case 3003: return {stockOnHandNames().titles};
    case 3004:
    case 3005: return {stockByWarehouseNames().titles, true};
    case 3016: return {stockByCategoryNames().titles, true};
    case 3009: return {goodsInOutNames().titles, true, true, true};
    default: return {};
    }
}

QString goodsReportSql(int code, const ReportConditions &c, const Dialect &d)
{
    const QString condition = conditionSql(code, c, d);
    switch (code) {
    case 3003: return stockOnHand(d);
    case 3004:
    case 3005: {
        // The box of each window: goods for 3004, warehouse for 3005.
        ReportConditions narrowed;
        (code == 3004 ? narrowed.goods : narrowed.warehouse) = code == 3004 ? c.goods : c.warehouse;
        return stockByWarehouse(condition, narrowed);
    }
    case 3016: return stockByCategory(condition, c.category);
    case 3012: return stockDetail(c.goods);
    case 3009: return goodsInOut(c, d);
    case 3021: return goodsMovementDetail(condition);
    case 3010:
    case 9310:
    case 3011:
    case 9311: return documentLines(code, condition);
    case 3017: return transfers();
    case 3006: return salesRanking(c, condition, d);
    case 3026: return stockTakeGainsAndLosses(c, d);
    case 3027: return stockWarnings();
    default: return QString();
    }
}

} // namespace velmora::reports
