/*
 * Creates the goods catalogue tables, and adds them to an account set made before they existed.
 * ensureGoodsCatalogue runs the statements from goodsCatalogueStatements inside one Transaction,
 * so a failure partway through rolls back every table it created.
 */
#include "data/goods_catalogue_table.h"

#include "data/barcode_rules.h"
#include "data/database.h"
#include "data/schema.h"

namespace velmora {

QStringList goodsCatalogueStatements(const Database &db)
{
    // Each money and limit column uses the engine's double type, defaulting to 0, so an unset
    // stock limit reads as "no limit".
    const QString dbl = db.dialect().doubleType() + QStringLiteral(" default 0");
    return {
        QStringLiteral("create table t_goodsinfo (goods varchar(20) not null primary key, spec varchar(100), unit varchar(20), "
                       "inprice %1, retailprice %1, wholesaleprice %1, minstock %1, maxstock %1, disabled integer default 0, "
                       "remark varchar(255))")
            .arg(dbl),
        QStringLiteral("create table t_barcode (code varchar(%1) not null primary key, goods varchar(20) not null)").arg(maxBarcodeLength),
        QStringLiteral("create index ix_barcode_goods on t_barcode(goods)"),
    };
}

bool ensureGoodsCatalogue(Database &db)
{
    // t_inout shows that the database holds an account set; an existing t_barcode is taken to mean
    // the catalogue is already there.
    if (!hasTable(db, QStringLiteral("t_inout")) || hasTable(db, QStringLiteral("t_barcode")))
        return false;
    Transaction t(db);
    for (const QString &sql : goodsCatalogueStatements(db))
        db.exec(sql);
    t.commit();
    return true;
}

} // namespace velmora
