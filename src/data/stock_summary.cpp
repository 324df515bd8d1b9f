#include "data/stock_summary.h"

#include "data/costing.h"
#include "data/database.h"
#include "data/goods_kinds.h"
#include "data/schema.h"
#include "data/statement_batch.h"

namespace velmora {

namespace {

const QString kColumns = QStringLiteral("name,storage,unit,lines,num,stockvalue,linevalue,tlines,tnum,tstockvalue,tlinevalue");

// The columns of a line the contributions read, but for cost: an update of any of them moves the line's
// contribution. A cost is changed only by re-costing, which corrects the value sums of the goods it
// re-costed in one statement (correctStockValues) instead of two upserts per line it touches.
const QString kLineColumnsButCost = QStringLiteral("id,name,unit,storage,storage1,unitprice,num,price");

// The contributions of lines `l` (joined to their head `a`) to the summary, one row per line and side
// (side 1 is the entering warehouse of a transfer), each figure multiplied by `sign`. Shared by the
// triggers (l = new / old) and the rebuild (l = t_inoutd).
QString contributions(const QString &l, const QString &sign)
{
    const QString n = QStringLiteral("coalesce(%1.num,0)").arg(l);
    const QString billtype = QStringLiteral("a.billtype");
    // +1 for incoming, -1 for outgoing goods-document lines, 0 for transfers.
    const QString dir = QLatin1Char('(')
                        + goodsCase(billtype, [](const GoodsKind &k) { return k.isTransfer() ? 0 : k.effectAt(LineSide::Storage); })
                        + QLatin1Char(')');
    // For transfers: -1 where the goods leave, +1 where they enter; 0 for the other lines.
    const QString tdir = QStringLiteral("(case when a.billtype in (%1) then %2 else 0 end)")
                             .arg(goodsCodes(StockFlow::Transfer), stockEffectSql(billtype, QStringLiteral("x.side")));
    const QString s = sign + QLatin1Char('*');
    const QStringList values = {
        QStringLiteral("coalesce(%1.name,'')").arg(l),
        QStringLiteral("case when x.side=1 then coalesce(%1.storage1,'') else coalesce(%1.storage,'') end").arg(l),
        QStringLiteral("coalesce(%1.unit,'')").arg(l),
        s + QStringLiteral("(case when a.billtype in (%1) then 0 else 1 end)").arg(goodsCodes(StockFlow::Transfer)),
        s + dir + QLatin1Char('*') + n,
        s
            + QStringLiteral("(case when a.billtype in (%4) then %1*%3 "
                             "when a.billtype in (%5) then -%1*coalesce(%2.cost,0) "
                             "when a.billtype in (%6) then %1*coalesce(%2.cost,0) else 0 end)")
                  .arg(n, l, incomingUnitValue(l), goodsCodes(StockFlow::In), goodsCodes(StockFlow::Out), goodsCodes(StockFlow::Adjust)),
        s + dir + QStringLiteral("*coalesce(%1.price,0)").arg(l),
        s + QStringLiteral("(case when a.billtype in (%1) then 1 else 0 end)").arg(goodsCodes(StockFlow::Transfer)),
        s + tdir + QLatin1Char('*') + n,
        s + tdir + QLatin1Char('*') + n + QStringLiteral("*coalesce(%1.cost,0)").arg(l),
        s + tdir + QStringLiteral("*coalesce(%1.price,0)").arg(l),
    };
    const QStringList names = kColumns.split(QLatin1Char(','));
    QStringList named;
    for (int i = 0; i < values.size(); ++i)
        named << values.at(i) + QStringLiteral(" as ") + names.at(i);
    return QStringLiteral("select ") + named.join(QLatin1Char(','));
}

QString sides()
{
    return goodsLineSides();
}

QString kinds()
{
    return goodsLineSideFilter(QStringLiteral("a.billtype"), QStringLiteral("x.side"));
}

// Sums contributions per key (a transfer within one warehouse gives two rows of the same key).
QString summed(const Dialect &d, const QString &contributionRows)
{
    auto sum = [&](const char *column) -> QString {
        return d.round(QStringLiteral("sum(%1)").arg(QLatin1String(column)), 7) + QStringLiteral(" as ") + QLatin1String(column);
    };
    return QStringLiteral("select name,storage,unit,sum(lines) as lines,") + sum("num") + QLatin1Char(',') + sum("stockvalue")
           + QLatin1Char(',') + sum("linevalue") + QStringLiteral(",sum(tlines) as tlines,") + sum("tnum") + QLatin1Char(',')
           + sum("tstockvalue") + QLatin1Char(',') + sum("tlinevalue") + QStringLiteral(" from (") + contributionRows
           + QStringLiteral(") c group by name,storage,unit");
}

// Adds contributions (`rows`, a select of contributions) to the summary. Sums are kept rounded to
// 7 places so that adding and taking back the same lines returns to exactly the same figures.
QString apply(const Dialect &d, const QString &rows)
{
    auto add = [&](const char *column) -> QString {
        const QString c = QLatin1String(column);
        return c + QLatin1Char('=') + d.round(QStringLiteral("t_stocksum.%1+excluded.%1").arg(c), 7);
    };
    return QStringLiteral("insert into t_stocksum(") + kColumns + QStringLiteral(") select ") + kColumns + QStringLiteral(" from (")
           + summed(d, rows) + QStringLiteral(") s where true")
           + QStringLiteral(" on conflict(name,storage,unit) do update set lines=t_stocksum.lines+excluded.lines,") + add("num")
           + QLatin1Char(',') + add("stockvalue") + QLatin1Char(',') + add("linevalue")
           + QStringLiteral(",tlines=t_stocksum.tlines+excluded.tlines,") + add("tnum") + QLatin1Char(',') + add("tstockvalue")
           + QLatin1Char(',') + add("tlinevalue");
}

// A line (row `l` of a line trigger) written or removed under its stored head.
QString applyLine(const Dialect &d, const QString &l, const QString &sign)
{
    return apply(d, contributions(l, sign) + QStringLiteral(" from t_inout a, ") + sides() + QStringLiteral(" where a.id=%1.id and ").arg(l)
                        + kinds());
}

// A head (row `h` of a head trigger) written or removed over lines already stored: whichever of head
// and line comes second brings the line into the summary or takes it out.
QString applyHead(const Dialect &d, const QString &h, const QString &sign)
{
    return apply(d, contributions(QStringLiteral("l"), sign)
                        + QStringLiteral(" from (select %1.billtype as billtype,%1.id as id) a inner join t_inoutd l on l.id=a.id, ").arg(h)
                        + sides() + QStringLiteral(" where ") + kinds());
}

// The summary as the stored lines give it (those of one goods, bound as :name, when `oneGoods`), one
// row per key.
QString summedFromLines(const Dialect &d, bool oneGoods = false)
{
    return summed(d, contributions(QStringLiteral("l"), QStringLiteral("1"))
                         + QStringLiteral(" from t_inoutd l inner join t_inout a on a.id=l.id, ") + sides() + QStringLiteral(" where ")
                         + kinds() + (oneGoods ? QStringLiteral(" and l.name=:name") : QString()));
}

} // namespace

QString incomingUnitValue(const QString &l)
{
    const CostingMethodInfo &averaging = costingMethodInfo(CostingMethod::MovingAverage);
    return QStringLiteral("(case when exists(select 1 from t_param where name=%1 and value=%2) then coalesce(%3.cost,0) "
                          "else coalesce(%3.unitprice,0) end)")
        .arg(sqlQuote(costingParamName()), sqlQuote(QLatin1String(averaging.stored)), l);
}

QStringList stockSummaryStatements(const Database &db)
{
    const Dialect &d = db.dialect();
    const QString dbl = d.doubleType() + QStringLiteral(" not null default 0");
    QStringList s;
    s << QStringLiteral("create table t_stocksum (name varchar(20) not null default '', storage varchar(20) not null default '', "
                        "unit varchar(20) not null default '', lines integer not null default 0, num %1, stockvalue %1, "
                        "linevalue %1, tlines integer not null default 0, tnum %1, tstockvalue %1, tlinevalue %1)")
             .arg(dbl)
      << QStringLiteral("create unique index ux_stocksum on t_stocksum(name, storage, unit)")
      << QStringLiteral("create index ix_stocksum_storage on t_stocksum(storage)");
    return s + stockSummaryTriggerStatements(db);
}

QStringList stockSummaryTriggerStatements(const Database &db)
{
    const Dialect &d = db.dialect();
    QStringList s;
    const QString lineOld = applyLine(d, QStringLiteral("old"), QStringLiteral("-1"));
    const QString lineNew = applyLine(d, QStringLiteral("new"), QStringLiteral("1"));
    const QString headOld = applyHead(d, QStringLiteral("old"), QStringLiteral("-1"));
    const QString headNew = applyHead(d, QStringLiteral("new"), QStringLiteral("1"));
    if (db.engine() == Engine::Sqlite) {
        for (const char *t : {"tr_stocksum_line_insert", "tr_stocksum_line_delete", "tr_stocksum_line_update", "tr_stocksum_head_insert",
                              "tr_stocksum_head_delete", "tr_stocksum_head_update"})
            s << QStringLiteral("drop trigger if exists ") + QLatin1String(t);
        s << QStringLiteral("create trigger tr_stocksum_line_insert after insert on t_inoutd begin %1; end").arg(lineNew)
          << QStringLiteral("create trigger tr_stocksum_line_delete after delete on t_inoutd begin %1; end").arg(lineOld)
          << QStringLiteral("create trigger tr_stocksum_line_update after update of %1 on t_inoutd begin %2; %3; end")
                 .arg(kLineColumnsButCost, lineOld, lineNew)
          << QStringLiteral("create trigger tr_stocksum_head_insert after insert on t_inout begin %1; end").arg(headNew)
          << QStringLiteral("create trigger tr_stocksum_head_delete after delete on t_inout begin %1; end").arg(headOld)
          << QStringLiteral("create trigger tr_stocksum_head_update after update of billtype,id on t_inout "
                            "when new.billtype is not old.billtype or new.id is not old.id begin %1; %2; end")
                 .arg(headOld, headNew);
    } else {
        s << QStringLiteral("create or replace function f_stocksum_line() returns trigger language plpgsql as $f$ begin "
                            "if tg_op in ('DELETE','UPDATE') then %1; end if; "
                            "if tg_op in ('INSERT','UPDATE') then %2; end if; "
                            "return null; end $f$")
                 .arg(lineOld, lineNew)
          << QStringLiteral("drop trigger if exists tr_stocksum_line on t_inoutd")
          << QStringLiteral("create trigger tr_stocksum_line after insert or update of %1 or delete on t_inoutd "
                            "for each row execute function f_stocksum_line()")
                 .arg(kLineColumnsButCost)
          << QStringLiteral("create or replace function f_stocksum_head() returns trigger language plpgsql as $f$ begin "
                            "if tg_op='UPDATE' and new.billtype is not distinct from old.billtype "
                            "and new.id is not distinct from old.id then return null; end if; "
                            "if tg_op in ('DELETE','UPDATE') then %1; end if; "
                            "if tg_op in ('INSERT','UPDATE') then %2; end if; "
                            "return null; end $f$")
                 .arg(headOld, headNew)
          << QStringLiteral("drop trigger if exists tr_stocksum_head on t_inout")
          << QStringLiteral("create trigger tr_stocksum_head after insert or update or delete on t_inout "
                            "for each row execute function f_stocksum_head()");
    }
    return s;
}

void rebuildStockSummary(Database &db)
{
    db.exec(QStringLiteral("delete from t_stocksum"));
    db.exec(QStringLiteral("insert into t_stocksum(") + kColumns + QStringLiteral(") select ") + kColumns + QStringLiteral(" from (")
            + summedFromLines(db.dialect()) + QStringLiteral(") s"));
}

namespace {

// Only the value sums read costs; the keys of the goods' lines are all there already (a line's insert
// made its row), and a row whose lines are all gone holds zeros that no cost changes.
QString stockValueCorrectionSql(const Database &db)
{
    return QStringLiteral("insert into t_stocksum(") + kColumns + QStringLiteral(") select ") + kColumns + QStringLiteral(" from (")
           + summedFromLines(db.dialect(), true)
           + QStringLiteral(") s where true on conflict(name,storage,unit) do update set "
                            "stockvalue=excluded.stockvalue,tstockvalue=excluded.tstockvalue");
}

} // namespace

void correctStockValues(Database &db, const QString &goods)
{
    Query q(db, stockValueCorrectionSql(db), Query::Cached);
    q.bind(QStringLiteral("name"), goods).exec();
}

void addStockValueCorrection(StatementBatch &batch, const Database &db, const QString &goods)
{
    batch.append(stockValueCorrectionSql(db), {{QStringLiteral("name"), goods}});
}

bool ensureStockSummary(Database &db)
{
    // Not an account set (the caller reports what is missing), or one that has the summary already.
    if (!hasTable(db, QStringLiteral("t_inout")) || !hasTable(db, QStringLiteral("t_inoutd")) || hasTable(db, QStringLiteral("t_stocksum")))
        return false;
    Transaction t(db);
    for (const QString &sql : stockSummaryStatements(db))
        db.exec(sql);
    rebuildStockSummary(db);
    t.commit();
    return true;
}

double heldStockValue(Database &db, const QString &goodsName)
{
    // Transfers only move value between warehouses, so the goods-document sums alone give the total.
    QString sql = QStringLiteral("select ") + db.dialect().round(QStringLiteral("coalesce(sum(stockvalue),0)"), 7)
                  + QStringLiteral(" as v from t_stocksum");
    if (!goodsName.isEmpty())
        sql += QStringLiteral(" where name in (select id from t_basedata where name=:name)");
    Query q(db, sql);
    if (!goodsName.isEmpty())
        q.bind(QStringLiteral("name"), goodsName);
    q.exec();
    return q.next() ? q.number(QStringLiteral("v")) : 0.0;
}

QStringList stockSummaryMismatches(Database &db)
{
    const QString sql =
        QStringLiteral(
            "select name,storage,unit,sum(lines) as lines,sum(num) as num,sum(stockvalue) as stockvalue,sum(linevalue) as linevalue,"
            "sum(tlines) as tlines,sum(tnum) as tnum,sum(tstockvalue) as tstockvalue,sum(tlinevalue) as tlinevalue from ("
            "select name,storage,unit,lines,num,stockvalue,linevalue,tlines,tnum,tstockvalue,tlinevalue from t_stocksum union all "
            "select name,storage,unit,-lines,-num,-stockvalue,-linevalue,-tlines,-tnum,-tstockvalue,-tlinevalue from (")
        + summedFromLines(db.dialect())
        + QStringLiteral(") f) m group by name,storage,unit having sum(lines)<>0 or sum(tlines)<>0 or abs(sum(num))>0.000001 "
                         "or abs(sum(stockvalue))>0.000001 or abs(sum(linevalue))>0.000001 or abs(sum(tnum))>0.000001 "
                         "or abs(sum(tstockvalue))>0.000001 or abs(sum(tlinevalue))>0.000001");
    Query q(db, sql);
    q.setForwardOnly(true);
    q.exec();
    QStringList found;
    while (q.next()) {
        found << QStringLiteral("库存汇总（货品“%1”，货位“%2”，单位“%3”）与单据明细不符")
                     .arg(q.text(QStringLiteral("name")), q.text(QStringLiteral("storage")), q.text(QStringLiteral("unit")));
    }
    return found;
}

} // namespace velmora
