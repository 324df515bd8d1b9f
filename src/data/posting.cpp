/*
 * Builds and runs the SQL that posts documents to the balance table and to warehouse stock, either
 * at once through a Query or appended to a StatementBatch that runs later. Balance rows come from
 * one statement builder shared by both paths. Stock changes go through an upsert on t_stock keyed
 * by storage and name: quantities add up, and a zero unit price keeps the stored one.
 * DocumentPostings merges a document's changes per key, so each kind of change becomes a single
 * statement over JSON rows. On PostgreSQL, advisory locks taken in sorted key order serialize
 * concurrent posting of the same goods, and the take-back functions reverse the stock a document's
 * stored lines posted.
 */
#include "data/posting.h"

#include "data/database.h"
#include "data/goods_kinds.h"
#include "data/statement_batch.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace velmora {

namespace {

// The statement of a balance action with its values.
QPair<QString, QVariantMap> balanceStatement(BalanceAction action, const BalanceRow &r)
{
    // A delete needs only the key pair billtype and id; the other columns are added only for
    // insert and update.
    QVariantMap values{{QStringLiteral("billtype"), r.billtype}, {QStringLiteral("id"), r.id}};
    if (action == BalanceAction::Delete)
        return {QStringLiteral("delete from t_balance where billtype=:billtype and id=:id"), values};
    values.insert({{QStringLiteral("makedate"), r.makedate},
                   {QStringLiteral("type"), r.type},
                   {QStringLiteral("depa"), r.depa},
                   {QStringLiteral("mode"), r.mode},
                   {QStringLiteral("MustPrice"), r.mustPrice},
                   {QStringLiteral("inprice"), r.inPrice},
                   {QStringLiteral("outprice"), r.outPrice},
                   {QStringLiteral("maker"), r.maker},
                   {QStringLiteral("remark"), r.remark}});
    // Any action other than Delete and Insert falls through to an update keyed by billtype and id.
    if (action == BalanceAction::Insert)
        return {QStringLiteral("insert into T_balance(billtype,id,makedate,type,depa,mode,MustPrice,INprice,OutPrice,maker,Remark) "
                               "values(:billtype,:id,:makedate,:type,:depa,:mode,:MustPrice,:inprice,:outprice,:maker,:remark)"),
                values};
    return {QStringLiteral("update T_balance set makedate=:makedate,type=:type,depa=:depa,mode=:mode,MustPrice=:MustPrice,"
                           "Inprice=:inprice,outprice=:outprice,maker=:maker,remark=:remark where billtype=:billtype and id=:id"),
            values};
}

} // namespace

void PostBalance(Database &db, BalanceAction action, const BalanceRow &r)
{
    const auto [sql, values] = balanceStatement(action, r);
    Query q(db, sql, Query::Cached);
    // Every map entry is bound by name, so the placeholders in each statement must match the map
    // keys exactly.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
}

// Produces the same statement as PostBalance, but the batch runs it later instead of it running
// now.
void addBalanceRow(StatementBatch &batch, BalanceAction action, const BalanceRow &row)
{
    const auto [sql, values] = balanceStatement(action, row);
    batch.append(sql, values);
}

namespace {

// A fixed 31-bit key of an id (FNV-1a of its UTF-8 bytes): the same in every client process, unlike
// the seeded hashes of Qt's containers.
int lockKeyOf(const QString &id)
{
    quint32 h = 2166136261u;
    for (const char c : id.toUtf8()) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    // Masking the top bit keeps the key non-negative as an int; for example, a hash of 0x9A3F0001
    // becomes 0x1A3F0001.
    return int(h & 0x7fffffff);
}

// The advisory-lock class of goods stock (a second key space beside the keys themselves).
constexpr int StockLockClass = 1005;

} // namespace

namespace {

// The statement taking the stock locks of the goods ids; empty when there are none.
QString stockLockStatement(const QStringList &ids)
{
    QList<int> keys;
    for (const QString &id : ids) {
        // Empty ids are skipped, so they take no lock.
        if (!id.isEmpty())
            keys << lockKeyOf(id);
    }
    // Sorted keys give every client the same order; two ids sharing a key merely share a lock.
    std::sort(keys.begin(), keys.end());
    // std::unique drops only adjacent repeats, which is why the sort comes first; each key then
    // appears once in the statement.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (keys.isEmpty())
        return QString();
    QStringList rows;
    for (const int k : std::as_const(keys))
        rows << QStringLiteral("(%1)").arg(k);
    // The keys are numbers made here, not user text; VALUES is read in its written (sorted) order.
    return QStringLiteral("select pg_advisory_xact_lock(%1, k) from (values %2) v(k)").arg(StockLockClass).arg(rows.join(QLatin1Char(',')));
}

} // namespace

void LockStockOf(Database &db, const QStringList &goodsIds, const QStringList &documentIds)
{
    // Advisory locks are used only on PostgreSQL; on any other engine the call does nothing.
    if (db.engine() != Engine::Postgres)
        return;
    QStringList ids = goodsIds;
    if (!documentIds.isEmpty()) {
        // The goods on the given documents' stored lines are locked along with the given goods.
        // Names repeated across documents cost nothing, because stockLockStatement removes
        // duplicate keys.
        Query q(db, QStringLiteral("select distinct name from t_inoutd where id=:id"));
        for (const QString &documentId : documentIds) {
            q.bind(QStringLiteral("id"), documentId).exec();
            while (q.next())
                ids << q.text(QStringLiteral("name"));
        }
    }
    if (const QString sql = stockLockStatement(ids); !sql.isEmpty())
        db.exec(sql);
}

// Unlike LockStockOf, this takes no document ids, and the lock statement runs inside the batch
// ahead of the statements appended after it.
void addStockLocks(StatementBatch &batch, const Database &db, const QStringList &goodsIds)
{
    if (db.engine() != Engine::Postgres)
        return;
    if (const QString sql = stockLockStatement(goodsIds); !sql.isEmpty())
        batch.append(sql);
}

namespace {

// The stock upsert of PostStock, for rows of `rows` (storage, name, num, unitprice).
QString stockUpsert(const QString &rows)
{
    // The where true keeps PostgreSQL from reading ON CONFLICT as part of the select. Example: a
    // stored unit price of 5.0 with an incoming 0 stays 5.0, while an incoming 7.5 replaces it. A
    // new row's price is inserted as 0.
    return QStringLiteral("insert into t_stock(storage,name,num,unitprice,price) select s.storage,s.name,s.num,s.unitprice,0 from %1 s "
                          "where true on conflict(storage,name) do update set num=t_stock.num+excluded.num, "
                          "unitprice=case when excluded.unitprice=0 then t_stock.unitprice else excluded.unitprice end")
        .arg(rows);
}

QString jsonText(const QJsonArray &rows)
{
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

} // namespace

// Merges repeated storage and name pairs the same way the upsert would. Example: post(A, x, 3, 10)
// followed by post(A, x, -1, 0) leaves quantity 2 at price 10.
void DocumentPostings::post(const QString &storage, const QString &name, double quantity, double unitPrice)
{
    const QPair<QString, QString> key(storage, name);
    const auto it = m_stockIndex.constFind(key);
    if (it == m_stockIndex.cend()) {
        // The index holds each key's position in m_stock, so postings keep the order in which they
        // were first posted.
        m_stockIndex.insert(key, int(m_stock.size()));
        m_stock.append({storage, name, quantity, unitPrice});
        return;
    }
    Posting &p = m_stock[*it];
    p.quantity += quantity;
    if (unitPrice != 0)
        p.unitPrice = unitPrice;
}

// The last price set for a name wins, and each name keeps the position where it first appeared.
void DocumentPostings::setGoodsValue(const QString &name, double unitPrice)
{
    const auto it = m_valueIndex.constFind(name);
    if (it == m_valueIndex.cend()) {
        m_valueIndex.insert(name, int(m_values.size()));
        m_values.append({name, unitPrice});
    } else {
        m_values[*it].second = unitPrice;
    }
}

void DocumentPostings::addTo(StatementBatch &batch, const Database &db) const
{
    const Dialect &d = db.dialect();
    if (!m_stock.isEmpty()) {
        QJsonArray rows;
        for (const Posting &p : m_stock)
            rows.append(QJsonArray{p.storage, p.name, p.quantity, p.unitPrice});
        // The :rows parameter receives the whole array as compact JSON text, so all stock postings
        // go out in one statement.
        batch.append(stockUpsert(d.jsonRows(QStringLiteral(":rows"), {QStringLiteral("storage"), QStringLiteral("name"), QStringLiteral("num#"),
                                                                    QStringLiteral("unitprice#")})),
                  {{QStringLiteral("rows"), jsonText(rows)}});
    }
    if (!m_values.isEmpty()) {
        QJsonArray rows;
        for (const auto &v : m_values)
            rows.append(QJsonArray{v.first, v.second});
        // Price is recomputed from each row's current num, for every storage that holds the name.
        batch.append(QStringLiteral("update t_stock set unitprice=v.unitprice,price=v.unitprice*t_stock.num from %1 v where t_stock.name=v.name")
                      .arg(d.jsonRows(QStringLiteral(":rows"), {QStringLiteral("name"), QStringLiteral("unitprice#")})),
                  {{QStringLiteral("rows"), jsonText(rows)}});
    }
}

QList<HeldStock> heldStockOf(Database &db, const QList<QPair<QString, QString>> &storageAndGoods)
{
    // The result has one entry per requested pair, in the same order. A pair with no t_stock row
    // keeps its default-constructed HeldStock.
    QList<HeldStock> out(storageAndGoods.size());
    if (storageAndGoods.isEmpty())
        return out;
    QJsonArray rows;
    for (const auto &p : storageAndGoods)
        rows.append(QJsonArray{p.first, p.second});
    StatementBatch batch(db);
    batch.append(QStringLiteral("select r.ord,s.num,s.unitprice from %1 r inner join t_stock s on s.storage=r.storage and s.name=r.name")
                  .arg(db.dialect().jsonRows(QStringLiteral(":rows"), {QStringLiteral("storage"), QStringLiteral("name")})),
              {{QStringLiteral("rows"), jsonText(rows)}});
    batch.run();
    for (const QStringList &row : batch.rows(0)) {
        // The ordinal is treated as one-based, hence the minus one. A row whose ordinal falls
        // outside the list is ignored.
        const qsizetype at = row.value(0).toLongLong() - 1;
        if (at < 0 || at >= out.size())
            continue;
        out[at] = {true, row.value(1).toDouble(), row.value(2).toDouble()};
    }
    return out;
}

void addTakeBackStoredLines(StatementBatch &batch, const Database &db, int billtype, const QString &id)
{
    const GoodsKind *kind = goodsKind(billtype);
    if (!kind)
        return;
    // Each side that moves stock gives back what it posted: minus its effect times the quantity.
    QStringList sides;
    QVariantMap params{{QStringLiteral("id"), id}};
    const struct
    {
        LineSide side;
        const char *column;
        const char *param;
    } candidates[] = {{LineSide::Storage, "storage", "back0"}, {LineSide::Storage1, "storage1", "back1"}};
    for (const auto &c : candidates) {
        // Each side with a nonzero effect adds a subselect scaled by its own parameter, set to
        // minus the effect. Example: effect +1 and num 4 posts -4.
        const int effect = kind->effectAt(c.side);
        if (!effect)
            continue;
        // coalesce turns null storage, name or quantity into an empty string or zero before the
        // sum.
        sides << QStringLiteral("select coalesce(l.%1,'') as storage,coalesce(l.name,'') as name,:%2*coalesce(l.num,0) as num "
                                "from t_inoutd l where l.id=:id")
                     .arg(QLatin1String(c.column), QLatin1String(c.param));
        params.insert(QLatin1String(c.param), double(-effect));
    }
    if (sides.isEmpty())
        return;
    // Summing per storage and name gives the upsert at most one row per key, since PostgreSQL
    // rejects an ON CONFLICT update that touches the same row twice in one command. A unit price
    // of 0 keeps the stored prices.
    batch.append(stockUpsert(QStringLiteral("(select k.storage,k.name,sum(k.num) as num,0 as unitprice from (%1) k group by k.storage,k.name)")
                              .arg(sides.join(QStringLiteral(" union all ")))),
              params);
}

void PostStock(Database &db, const QString &storage, const QString &name, double quantity, double unitPrice)
{
    Query q(db,
            QStringLiteral("insert into t_stock(storage,name,num,unitprice,price) values(:storage,:name,:num,:unitprice,0) "
                           "on conflict(storage,name) do update set num=t_stock.num+excluded.num, "
                           "unitprice=case when excluded.unitprice=0 then t_stock.unitprice else excluded.unitprice end"),
            Query::Cached);
    q.bind(QStringLiteral("storage"), storage)
        .bind(QStringLiteral("name"), name)
        .bind(QStringLiteral("num"), quantity)
        .bind(QStringLiteral("unitprice"), unitPrice)
        .exec();
}

QString goodsValueUpdateSql()
{
    return QStringLiteral("update t_stock set unitprice=:unitprice,price=(:unit1)*num where name=:name");
}

void UpdateGoodsValue(Database &db, const QString &name, double unitPrice)
{
    Query q(db, goodsValueUpdateSql(), Query::Cached);
    // The same price is bound to both placeholders. Every storage row of the name gets its price
    // recomputed from its own num.
    q.bind(QStringLiteral("unitprice"), unitPrice).bind(QStringLiteral("unit1"), unitPrice).bind(QStringLiteral("name"), name).exec();
}

int StockDirection(int billtype)
{
    const GoodsKind *kind = goodsKind(billtype);
    // Transfers and unknown bill types give 0, so only the first side's sign is reported.
    return kind && !kind->isTransfer() ? kind->effectAt(LineSide::Storage) : 0;
}

void TakeBackStoredLines(Database &db, int billtype, const QString &id)
{
    const GoodsKind *kind = goodsKind(billtype);
    if (!kind)
        return;
    Query q(db, QStringLiteral("select storage,storage1,name,num from t_inoutd where id=:id"));
    q.bind(QStringLiteral("id"), id).exec();
    struct Line
    {
        QString storage, storage1, name;
        double num;
    };
    // The lines are collected first, so the reading query has finished before PostStock issues its
    // own statements on the same database.
    QList<Line> lines;
    while (q.next())
        lines.append({q.text(QStringLiteral("storage")), q.text(QStringLiteral("storage1")), q.text(QStringLiteral("name")),
                      q.number(QStringLiteral("num"))});
    const int atStorage = kind->effectAt(LineSide::Storage);
    const int atStorage1 = kind->effectAt(LineSide::Storage1);
    for (const Line &l : lines) {
        // In the order the save posted them: the leaving warehouse of a transfer first.
        if (atStorage)
            PostStock(db, l.storage, l.name, -atStorage * l.num, 0);
        if (atStorage1)
            PostStock(db, l.storage1, l.name, -atStorage1 * l.num, 0);
    }
}

// Fills row from the bill type's balance settings and returns true. For an unknown type, or one
// that posts no balance, it returns false and leaves row untouched. Example: balanceSign -1 with
// total 100 puts -100 into the total column. If both amounts name the same column, give overwrites
// total.
bool BalanceRowFor(int billtype, BalanceRow &row, const QString &depa, double total, double give)
{
    const GoodsKind *kind = goodsKind(billtype);
    if (!kind || !kind->postsBalance())
        return false;
    row.billtype = billtype;
    row.type = kind->balanceType;
    row.mode = kind->balanceMode;
    // The partner is recorded only for kinds that carry one; otherwise depa is stored empty.
    row.depa = kind->balanceHasPartner ? depa : QString();
    // Zeroing all three amounts first means a column the kind does not name reads 0, even when row
    // is reused.
    row.mustPrice = 0;
    row.inPrice = 0;
    row.outPrice = 0;
    auto put = [&row](BalanceColumn column, double amount) {
        switch (column) {
        case BalanceColumn::MustPrice: row.mustPrice = amount; break;
        case BalanceColumn::InPrice: row.inPrice = amount; break;
        case BalanceColumn::OutPrice: row.outPrice = amount; break;
        case BalanceColumn::None: break;
        }
    };
    put(kind->totalColumn, kind->balanceSign * total);
    put(kind->settledColumn, kind->balanceSign * give);
    return true;
}

} // namespace velmora
