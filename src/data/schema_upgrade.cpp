#include "data/schema_upgrade.h"

#include "data/account_params.h"
#include "data/database.h"
#include "data/goods_catalogue_table.h"
#include "data/goods_kinds.h"
#include "data/sale_price_table.h"
#include "data/schema.h"
#include "data/stock_summary.h"
#include "data/unique_names.h"

namespace velmora {

namespace {

struct Upgrade
{
    const char *name;
    void (*apply)(Database &db);
};

// Transfers used to store no cost, so the stock value never followed the goods to the warehouse they
// entered. A transfer moves its goods at the line's unit price (the form fills it with the leaving
// warehouse's unit value): that is the cost earlier versions should have stored. A change of cost fires
// no summary trigger: the summary is refilled when any line changed.
void transferCost(Database &db)
{
    Query q(db, QStringLiteral("update t_inoutd set cost=unitprice where (cost is null or cost=0) "
                               "and id in (select id from t_inout where billtype in (%1))")
                    .arg(goodsCodes(StockFlow::Transfer)));
    q.exec();
    if (q.numRowsAffected() > 0)
        rebuildStockSummary(db);
}

// The summary's triggers of the current rule, replacing older ones: the valuation of incoming lines by
// the costing method (t_param; under 最近进价, the only method earlier versions knew, the sums stay what
// they are), and no trigger for an update of cost alone (re-costing corrects the sums itself). The sums
// do not change: the old triggers kept them equal to the lines.
void summaryTriggers(Database &db)
{
    for (const QString &sql : stockSummaryTriggerStatements(db))
        db.exec(sql);
}

// PostgreSQL keeps no row order of its own: lines get a sequence number, so costs follow the order in
// which lines were saved (SQLite's row ids give that order already).
void lineSequence(Database &db)
{
    if (db.engine() == Engine::Postgres)
        db.exec(QStringLiteral("alter table t_inoutd add column if not exists seq bigserial"));
}

// Re-costing writes each changed cost by the line's sequence.
void lineSequenceIndex(Database &db)
{
    if (!lineSequenceIndexStatement(db).isEmpty())
        db.exec(lineSequenceIndexStatement(db));
}

// Stock adjustments: the head names the warehouse and the reason of all its lines, and the summary's
// triggers list the new goods kind among those that move stock.
void stockAdjustments(Database &db)
{
    QStringList columns;
    {
        Query q(db, QStringLiteral("select * from t_inout where 1=0"));
        q.exec();
        for (int c = 0; c < q.columnCount(); ++c)
            columns << q.columnName(c).toLower();
    }
    for (const char *column : {"storage", "reason"}) {
        if (!columns.contains(QLatin1String(column)))
            db.exec(QStringLiteral("alter table t_inout add column %1 varchar(20)").arg(QLatin1String(column)));
    }
    summaryTriggers(db);
}

// Count sheets took the code 2014 of the goods-category window, which moved to 2015: its rights rows
// follow it (the count sheet's own rows are added granting nothing, see AddMissingRightRows).
void goodsCategoryRights(Database &db)
{
    db.exec(QStringLiteral("update t_right set billtype=2015 where billtype=2014 and id='002007'"));
}

const Upgrade kUpgrades[] = {
    {"transfer-cost", &transferCost},
    {"stocksum-valuation", &summaryTriggers},
    {"line-sequence", &lineSequence},
    {"line-sequence-index", &lineSequenceIndex},
    {"stocksum-cost-untriggered", &summaryTriggers},
    {"stock-adjustments", &stockAdjustments},
    {"goods-category-rights", &goodsCategoryRights},
};

QString markerOf(const Upgrade &u)
{
    return QStringLiteral("upgrade.") + QLatin1String(u.name);
}

const QString VersionName = QStringLiteral("upgrade.version");

// Brings a set whose version row is missing or older up to date: the tables added since, then each
// correction not yet recorded. Every step finds out for itself whether it is needed, so a set that
// two clients enter at once, or that an earlier version half upgraded, is brought up once.
QStringList applyUpgrades(Database &db)
{
    // The summary's valuation reads the parameters.
    ensureAccountParams(db);
    ensureStockSummary(db);
    ensureSalePriceTable(db);
    // Account sets from before the unique master-data names have their twins merged here.
    ensureUniqueNames(db);
    ensureImportRefs(db);
    ensureCountSheets(db);
    ensureGoodsCatalogue(db);
    QStringList applied;
    for (const Upgrade &u : kUpgrades) {
        Transaction t(db);
        if (claimAccountParam(db, markerOf(u), QStringLiteral("1"))) {
            u.apply(db);
            applied << QLatin1String(u.name);
        }
        t.commit();
    }
    return applied;
}

// Records the current version; a newer one written meanwhile by a newer program stays.
void recordVersion(Database &db)
{
    Query q(db, QStringLiteral("insert into t_param(name,value) values(:name,:value) on conflict(name) do update "
                               "set value=excluded.value where cast(t_param.value as integer)<cast(excluded.value as integer)"));
    q.bind(QStringLiteral("name"), VersionName).bind(QStringLiteral("value"), QString::number(accountSetVersion())).exec();
}

} // namespace

int accountSetVersion()
{
    // Raise it with every change above (a table, a correction, a trigger): sets stored with a lower
    // number take the upgrade path on entering, the others are entered without a write.
    return 2;
}

std::optional<int> storedAccountSetVersion(Database &db)
{
    try {
        Query q(db, QStringLiteral("select value from t_param where name=:name"));
        q.bind(QStringLiteral("name"), VersionName).exec();
        return q.next() ? q.text(QStringLiteral("value")).toInt() : 0;
    } catch (const DbError &) {
        // Sets from before the parameters table have no version; any other failure is the caller's.
        if (hasTable(db, QStringLiteral("t_param")))
            throw;
        return std::nullopt;
    }
}

QStringList upgradeAccountSet(Database &db)
{
    // One read answers whether anything is to be done: a current set is entered without writing, so
    // entering never waits for another client's write lock (readers of a WAL file need none).
    const std::optional<int> stored = storedAccountSetVersion(db);
    if (stored && *stored >= accountSetVersion())
        return {};
    // Not an account set: whoever entered it reports what is missing.
    if (!stored && !hasSchema(db))
        return {};
    const QStringList applied = applyUpgrades(db);
    Transaction t(db);
    recordVersion(db);
    t.commit();
    return applied;
}

void recordUpgradesApplied(Database &db)
{
    for (const Upgrade &u : kUpgrades)
        claimAccountParam(db, markerOf(u), QStringLiteral("1"));
    recordVersion(db);
}

} // namespace velmora
