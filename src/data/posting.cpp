#include "data/posting.h"

#include "data/database.h"
#include "data/goods_kinds.h"

#include <algorithm>

namespace velmora {

void PostBalance(Database &db, BalanceAction action, const BalanceRow &r)
{
    switch (action) {
    case BalanceAction::Insert: {
        Query q(db,
                QStringLiteral("insert into T_balance(billtype,id,makedate,type,depa,mode,MustPrice,INprice,OutPrice,maker,Remark) "
                               "values(:billtype,:id,:makedate,:type,:depa,:mode,:MustPrice,:inprice,:outprice,:maker,:remark)"),
                Query::Cached);
        q.bind(QStringLiteral("billtype"), r.billtype)
            .bind(QStringLiteral("id"), r.id)
            .bind(QStringLiteral("makedate"), r.makedate)
            .bind(QStringLiteral("type"), r.type)
            .bind(QStringLiteral("depa"), r.depa)
            .bind(QStringLiteral("mode"), r.mode)
            .bind(QStringLiteral("MustPrice"), r.mustPrice)
            .bind(QStringLiteral("inprice"), r.inPrice)
            .bind(QStringLiteral("outprice"), r.outPrice)
            .bind(QStringLiteral("maker"), r.maker)
            .bind(QStringLiteral("remark"), r.remark)
            .exec();
        break;
    }
    case BalanceAction::Update: {
        Query q(db,
                QStringLiteral("update T_balance set makedate=:makedate,type=:type,depa=:depa,mode=:mode,MustPrice=:MustPrice,"
                               "Inprice=:inprice,outprice=:outprice,maker=:maker,remark=:remark where billtype=:billtype and id=:id"),
                Query::Cached);
        q.bind(QStringLiteral("billtype"), r.billtype)
            .bind(QStringLiteral("id"), r.id)
            .bind(QStringLiteral("makedate"), r.makedate)
            .bind(QStringLiteral("type"), r.type)
            .bind(QStringLiteral("depa"), r.depa)
            .bind(QStringLiteral("mode"), r.mode)
            .bind(QStringLiteral("MustPrice"), r.mustPrice)
            .bind(QStringLiteral("inprice"), r.inPrice)
            .bind(QStringLiteral("outprice"), r.outPrice)
            .bind(QStringLiteral("maker"), r.maker)
            .bind(QStringLiteral("remark"), r.remark)
            .exec();
        break;
    }
    case BalanceAction::Delete: {
        Query q(db, QStringLiteral("delete from t_balance where billtype=:billtype and id=:id"), Query::Cached);
        q.bind(QStringLiteral("billtype"), r.billtype).bind(QStringLiteral("id"), r.id).exec();
        break;
    }
    }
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
    return int(h & 0x7fffffff);
}

// The advisory-lock class of goods stock (a second key space beside the keys themselves).
constexpr int StockLockClass = 1005;

} // namespace

void LockStockOf(Database &db, const QStringList &goodsIds, const QStringList &documentIds)
{
    if (db.engine() != Engine::Postgres)
        return;
    QStringList ids = goodsIds;
    if (!documentIds.isEmpty()) {
        Query q(db, QStringLiteral("select distinct name from t_inoutd where id=:id"));
        for (const QString &documentId : documentIds) {
            q.bind(QStringLiteral("id"), documentId).exec();
            while (q.next())
                ids << q.text(QStringLiteral("name"));
        }
    }
    QList<int> keys;
    for (const QString &id : std::as_const(ids)) {
        if (!id.isEmpty())
            keys << lockKeyOf(id);
    }
    // Sorted keys give every client the same order; two ids sharing a key merely share a lock.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (keys.isEmpty())
        return;
    QStringList rows;
    for (const int k : std::as_const(keys))
        rows << QStringLiteral("(%1)").arg(k);
    // The keys are numbers made here, not user text; VALUES is read in its written (sorted) order.
    db.exec(
        QStringLiteral("select pg_advisory_xact_lock(%1, k) from (values %2) v(k)").arg(StockLockClass).arg(rows.join(QLatin1Char(','))));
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

void UpdateGoodsValue(Database &db, const QString &name, double unitPrice)
{
    Query q(db, QStringLiteral("update t_stock set unitprice=:unitprice,price=(:unit1)*num where name=:name"), Query::Cached);
    q.bind(QStringLiteral("unitprice"), unitPrice).bind(QStringLiteral("unit1"), unitPrice).bind(QStringLiteral("name"), name).exec();
}

int StockDirection(int billtype)
{
    const GoodsKind *kind = goodsKind(billtype);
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

bool BalanceRowFor(int billtype, BalanceRow &row, const QString &depa, double total, double give)
{
    const GoodsKind *kind = goodsKind(billtype);
    if (!kind || !kind->postsBalance())
        return false;
    row.billtype = billtype;
    row.type = kind->balanceType;
    row.mode = kind->balanceMode;
    row.depa = kind->balanceHasPartner ? depa : QString();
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
