#include "documents/unused_data.h"

#include "app/session.h"
#include "data/database.h"

namespace velmora {

namespace {

// The kind's records (alias b) that no stored row refers to. NOT EXISTS rather than NOT IN: a NULL in
// the referring column (storage1 of every line that is no transfer) would make NOT IN match nothing.
QString unusedCondition(UnusedKind kind, const QString &b)
{
    switch (kind) {
    case UnusedKind::Goods:
        return QStringLiteral("%1.billtype=1005 and not exists(select 1 from t_inoutd d where d.name=%1.id) "
                              "and not exists(select 1 from t_stock k where k.name=%1.id and k.num<>0)")
            .arg(b);
    case UnusedKind::Partners:
        return QStringLiteral("(%1.billtype=1001 or %1.billtype=1004) and not exists(select 1 from t_inout i where i.depa=%1.id) "
                              "and not exists(select 1 from t_balance l where l.depa=%1.id)")
            .arg(b);
    case UnusedKind::Types:
        return QStringLiteral("(%1.billtype=1009 or %1.billtype=1010) and not exists(select 1 from t_balance l where l.type=%1.name)")
            .arg(b);
    case UnusedKind::Warehouses:
        return QStringLiteral("%1.billtype=1007 and not exists(select 1 from t_inoutd d where d.storage=%1.id) "
                              "and not exists(select 1 from t_inoutd d where d.storage1=%1.id) "
                              "and not exists(select 1 from t_stock k where k.storage=%1.id and k.num<>0)")
            .arg(b);
    case UnusedKind::Units: return QStringLiteral("%1.billtype=1006 and not exists(select 1 from t_inoutd d where d.unit=%1.id)").arg(b);
    }
    return QStringLiteral("1<>1");
}

} // namespace

QList<MasterRecord> FindUnusedData(Session &s, UnusedKind kind)
{
    Database &db = s.AdoConn;
    if (kind == UnusedKind::Goods)
        db.exec(QStringLiteral("delete from t_inoutd where not exists(select 1 from t_inout i where i.id=t_inoutd.id)"));
    Query q(db, QStringLiteral("select b.id,b.name from t_basedata b where ") + unusedCondition(kind, QStringLiteral("b")));
    q.exec();
    QList<MasterRecord> out;
    while (q.next())
        out.append({q.text(QStringLiteral("id")), q.text(QStringLiteral("name"))});
    return out;
}

int ClearSelectedData(Session &s, UnusedKind kind, const QStringList &ids)
{
    Database &db = s.AdoConn;
    Transaction t(db);
    Query del(db, QStringLiteral("delete from t_basedata where id=:id and ") + unusedCondition(kind, QStringLiteral("t_basedata")));
    // What is left of a cleared goods item or warehouse in T_Stock holds no quantity.
    Query stockOfGoods(db, QStringLiteral("delete from t_stock where name=:id"));
    Query stockOfWarehouse(db, QStringLiteral("delete from t_stock where storage=:id"));
    // The prices remembered for a cleared customer or goods can never be offered again.
    Query pricesOfGoods(db, QStringLiteral("delete from t_saleprice where goods=:id"));
    // A cleared goods takes its catalogue record and barcodes with it: a code left behind would find a
    // goods that is no more, and could never be given to another.
    Query recordOfGoods(db, QStringLiteral("delete from t_goodsinfo where goods=:id"));
    Query barcodesOfGoods(db, QStringLiteral("delete from t_barcode where goods=:id"));
    Query pricesOfCustomer(db, QStringLiteral("delete from t_saleprice where customer=:id"));
    int deleted = 0;
    for (int i = int(ids.size()) - 1; i >= 0; --i) {
        const QString &id = ids[i];
        if (id.isEmpty())
            continue;
        del.bind(QStringLiteral("id"), id).exec();
        const int n = del.numRowsAffected();
        if (n <= 0)
            continue;
        deleted += n;
        if (kind == UnusedKind::Goods) {
            stockOfGoods.bind(QStringLiteral("id"), id).exec();
            pricesOfGoods.bind(QStringLiteral("id"), id).exec();
            recordOfGoods.bind(QStringLiteral("id"), id).exec();
            barcodesOfGoods.bind(QStringLiteral("id"), id).exec();
        } else if (kind == UnusedKind::Partners) {
            pricesOfCustomer.bind(QStringLiteral("id"), id).exec();
        } else if (kind == UnusedKind::Warehouses)
            stockOfWarehouse.bind(QStringLiteral("id"), id).exec();
    }
    t.commit();
    return deleted;
}

} // namespace velmora
