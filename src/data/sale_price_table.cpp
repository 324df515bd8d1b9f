/*
 * Creates t_saleprice and reads and writes the prices remembered per customer and goods.
 * storeSalePrice and addSalePrices both use the unique index ux_saleprice as the conflict target
 * of their upserts, so the table must exist, through the schema or ensureSalePriceTable, before
 * either of them runs.
 */
#include "data/sale_price_table.h"

#include "data/database.h"
#include "data/schema.h"
#include "data/statement_batch.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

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
    // Without t_inout there is no account set to extend, and an existing t_saleprice leaves
    // nothing to add.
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

void addSalePrices(StatementBatch &batch, const Database &db, const QString &customerId, const QList<QPair<QString, double>> &prices)
{
    if (prices.isEmpty())
        return;
    // One row per goods: PostgreSQL's upsert touches a row once per statement.
    QList<QPair<QString, double>> last;
    // index maps a goods id to its slot in last, so a repeated goods keeps its first position but
    // takes the later price: (A,5),(B,3),(A,7) becomes (A,7),(B,3).
    QHash<QString, int> index;
    for (const auto &p : prices) {
        if (const auto it = index.constFind(p.first); it != index.cend()) {
            last[*it].second = p.second;
        } else {
            index.insert(p.first, int(last.size()));
            last << p;
        }
    }
    QJsonArray rows;
    for (const auto &p : std::as_const(last))
        rows.append(QJsonArray{p.first, p.second});
    // The rows travel as one compact JSON text bound to :rows, which the dialect turns into a row
    // source with goods and price columns. The "where true" is there because SQLite needs a WHERE
    // in an insert…select before an on conflict clause to parse it.
    batch.append(QStringLiteral("insert into t_saleprice(customer,goods,price) select :customer,p.goods,p.price from %1 p where true "
                             "on conflict(customer,goods) do update set price=excluded.price")
                  .arg(db.dialect().jsonRows(QStringLiteral(":rows"), {QStringLiteral("goods"), QStringLiteral("price#")})),
              {{QStringLiteral("customer"), customerId},
               {QStringLiteral("rows"), QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))}});
}

std::optional<double> storedSalePrice(Database &db, const QString &customerId, const QString &goodsId)
{
    Query q(db, QStringLiteral("select price from t_saleprice where customer=:customer and goods=:goods"), Query::Cached);
    q.bind(QStringLiteral("customer"), customerId).bind(QStringLiteral("goods"), goodsId).exec();
    // No row means no price was ever stored for this pair, which is different from a stored price
    // of 0.
    if (!q.next())
        return std::nullopt;
    return q.number(QStringLiteral("price"));
}

} // namespace velmora
