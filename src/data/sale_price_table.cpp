#include "data/sale_price_table.h"

#include "data/database.h"
#include "data/schema.h"

namespace velmora {

QStringList salePriceStatements(const Database &db)
{
    return {
        QStringLiteral("create table t_saleprice (customer varchar(20) not null, goods varchar(20) not null, price %1)")
            .arg(db.dialect().doubleType() + QStringLiteral(" not null default 0")),
        QStringLiteral("create unique index ux_saleprice on t_saleprice(customer, goods)"),
    };
}

bool ensureSalePriceTable(Database &db)
{
    if (!hasTable(db, QStringLiteral("t_inout")) || hasTable(db, QStringLiteral("t_saleprice")))
        return false;
    Transaction t(db);
    for (const QString &sql : salePriceStatements(db))
        db.exec(sql);
    t.commit();
    return true;
}

void storeSalePrice(Database &db, const QString &customerId, const QString &goodsId, double price)
{
    Query q(db,
            QStringLiteral("insert into t_saleprice(customer,goods,price) values(:customer,:goods,:price) "
                           "on conflict(customer,goods) do update set price=excluded.price"),
            Query::Cached);
    q.bind(QStringLiteral("customer"), customerId).bind(QStringLiteral("goods"), goodsId).bind(QStringLiteral("price"), price).exec();
}

std::optional<double> storedSalePrice(Database &db, const QString &customerId, const QString &goodsId)
{
    Query q(db, QStringLiteral("select price from t_saleprice where customer=:customer and goods=:goods"), Query::Cached);
    q.bind(QStringLiteral("customer"), customerId).bind(QStringLiteral("goods"), goodsId).exec();
    if (!q.next())
        return std::nullopt;
    return q.number(QStringLiteral("price"));
}

} // namespace velmora
