/*
 * Keeps t_basedata to one row per billtype and name, so that name look-ups give one id.
 * insertOrFindName and insertOrFindNames look names up and add the missing ones with an
 * insert-on-conflict against the unique index. Such an insert only works once the index exists,
 * and it lets concurrent clients settle on one id. ensureUniqueNames creates that index once,
 * inside one transaction. First it merges existing twins into the lowest id: each twin row is
 * logged in t_basedata_twins, references are re-pointed, stock and remembered prices are combined,
 * the stock summary is rebuilt, and merged goods are re-costed under moving average. On SQLite a
 * verified file copy is made first.
 */
#include "data/unique_names.h"

#include "data/costing.h"
#include "data/database.h"
#include "data/numbering.h"
#include "data/recosting.h"
#include "data/schema.h"
#include "data/statement_batch.h"
#include "data/stock_summary.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmora {

namespace {

const QString IndexName = QStringLiteral("ux_basedata_name");
const int GoodsKind = 1005; // t_basedata.billtype of 商品信息

// The index's presence is what marks the upgrade as done, so it is checked before the transaction
// and again inside it.
bool hasUniqueNamesIndex(Database &db)
{
    Query q(db, db.dialect().indexExistsQuery());
    q.bind(QStringLiteral("name"), IndexName).exec();
    return q.next();
}

bool hasTwins(Database &db)
{
    Query q(db, QStringLiteral("select 1 from t_basedata group by billtype, name having count(*)>1"));
    q.exec();
    return q.next();
}

// Rows of the tables a merge touches: the copy must hold the same.
QList<qlonglong> rowCounts(Database &db)
{
    // Counts follow a fixed table order and skip absent tables, so two databases compare equal
    // only with the same tables and counts; a count query giving no row yields -1.
    QList<qlonglong> counts;
    for (const char *t : {"t_basedata", "t_inout", "t_inoutd", "t_balance", "t_stock", "t_rebate", "t_saleprice", "t_stocksum"}) {
        if (!hasTable(db, QLatin1String(t)))
            continue;
        Query q(db, QStringLiteral("select count(*) from ") + QLatin1String(t));
        q.exec();
        counts << (q.next() ? q.value(0).toLongLong() : -1);
    }
    return counts;
}

// A copy of the SQLite file beside it, proven readable and complete before anything is changed.
QString makeVerifiedCopy(Database &db)
{
    // vacuum into writes a compacted copy of the whole database to a new file, which must not
    // exist yet, hence the remove first; the time stamp keeps earlier copies.
    const QString file = db.settings().sqliteFile;
    const QString copy = file + QStringLiteral(".before-merge-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"))
                         + QStringLiteral(".bak");
    QFile::remove(copy);
    db.exec(QStringLiteral("vacuum into ") + sqlQuote(copy));
    // The counts are taken from the live database after the copy, so a write by another client in
    // between makes them differ and the copy is refused.
    const QList<qlonglong> expected = rowCounts(db);
    {
        Database check;
        check.open(ConnectionSettings::sqlite(copy));
        Query ic(check, QStringLiteral("pragma integrity_check"));
        ic.exec();
        // The copy must pass integrity_check with the single result ok and match every count.
        // Otherwise it is closed and deleted, and a UserError stops the upgrade before anything
        // changes.
        if (!ic.next() || ic.value(0).toString() != QLatin1String("ok") || rowCounts(check) != expected) {
            check.close();
            QFile::remove(copy);
            throw UserError(QStringLiteral("无法建立可靠的安全副本 %1，重名的基础资料没有合并").arg(QDir::toNativeSeparators(copy)));
        }
    }
    return copy;
}

struct ReferenceColumn
{
    const char *table;
    const char *column;
};

// Every column that holds a master-data id (t_stock, t_saleprice, t_stocksum and goods categories are
// handled apart).
const ReferenceColumn References[] = {
    {"t_inoutd", "name"}, {"t_inoutd", "unit"},  {"t_inoutd", "storage"}, {"t_inoutd", "storage1"}, {"t_inout", "depa"},
    {"t_inout", "maker"}, {"t_balance", "depa"}, {"t_balance", "maker"},  {"t_rebate", "depa"},     {"t_rebate", "maker"},
};

// Moves every reference from the twin id `from` to the kept id `to`, matching each listed column
// by plain id equality. Goods rows whose type holds the twin id are re-pointed too.
void repoint(Database &db, const QString &from, const QString &to)
{
    for (const ReferenceColumn &r : References) {
        Query(db, QStringLiteral("update %1 set %2=:to where %2=:from").arg(QLatin1String(r.table), QLatin1String(r.column)))
            .bind(QStringLiteral("to"), to)
            .bind(QStringLiteral("from"), from)
            .exec();
    }
    Query(db, QStringLiteral("update t_basedata set type=:to where billtype=1005 and type=:from"))
        .bind(QStringLiteral("to"), to)
        .bind(QStringLiteral("from"), from)
        .exec();
    // Stock held under the twin is added to the record it merges into.
    for (const QString &column : {QStringLiteral("name"), QStringLiteral("storage")}) {
        // Each pass rewrites one key: the name pass inserts under (storage, :to), the storage pass
        // under (:to, name). Where the target row exists, num and price are added and its
        // unitprice stays. For example, twin stock of 3 worth 30 onto kept stock of 5 worth 50
        // gives 8 worth 80. The twin's rows are then deleted.
        const QString storage = column == QLatin1String("storage") ? QStringLiteral(":to") : QStringLiteral("storage");
        const QString name = column == QLatin1String("name") ? QStringLiteral(":to") : QStringLiteral("name");
        Query(db, QStringLiteral("insert into t_stock(storage,name,num,unitprice,price) select %1,%2,num,unitprice,price "
                                 "from t_stock where %3=:from on conflict(storage,name) do update set "
                                 "num=t_stock.num+excluded.num, price=t_stock.price+excluded.price")
                      .arg(storage, name, column))
            .bind(QStringLiteral("to"), to)
            .bind(QStringLiteral("from"), from)
            .exec();
        Query(db, QStringLiteral("delete from t_stock where %1=:from").arg(column)).bind(QStringLiteral("from"), from).exec();
    }
    // A remembered price is kept once per customer and goods: where the record merged into has its own,
    // that one stays (the twin's goes with the twin).
    if (hasTable(db, QStringLiteral("t_saleprice"))) {
        // Same two passes for remembered prices, but on a conflict the kept record's price stays
        // and the twin's row is only deleted.
        for (const QString &column : {QStringLiteral("customer"), QStringLiteral("goods")}) {
            const QString customer = column == QLatin1String("customer") ? QStringLiteral(":to") : QStringLiteral("customer");
            const QString goods = column == QLatin1String("goods") ? QStringLiteral(":to") : QStringLiteral("goods");
            Query(db, QStringLiteral("insert into t_saleprice(customer,goods,price) select %1,%2,price from t_saleprice "
                                     "where %3=:from on conflict(customer,goods) do nothing")
                          .arg(customer, goods, column))
                .bind(QStringLiteral("to"), to)
                .bind(QStringLiteral("from"), from)
                .exec();
            Query(db, QStringLiteral("delete from t_saleprice where %1=:from").arg(column)).bind(QStringLiteral("from"), from).exec();
        }
    }
}

// Returns the surplus rows removed, identical rows included. For example, ids 7, 7 and 9 under one
// name add 2 and re-point 9 to 7. mergedGoods receives a kept goods id only when a distinct other
// id was merged into it.
int mergeTwins(Database &db, QSet<QString> &mergedGoods)
{
    struct Group
    {
        int billtype;
        QString name;
    };
    QList<Group> groups;
    {
        Query q(db, QStringLiteral("select billtype, name from t_basedata group by billtype, name having count(*)>1"));
        q.exec();
        while (q.next())
            groups.append({int(q.value(0).toLongLong()), q.value(1).toString()});
    }
    if (groups.isEmpty())
        return 0;
    // The audit table gets every row of each group, the kept one included, with the kept id and
    // the time. It is created on first need and appended to by later merges.
    db.exec(QStringLiteral("create table if not exists t_basedata_twins (billtype integer, id varchar(20), name varchar(100), "
                           "type varchar(20), keptid varchar(20), mergedat varchar(20))"));
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    int merged = 0;
    for (const Group &g : groups) {
        // The first record of the name (the lowest number: numbers grow with time) is kept.
        Query rows(db, QStringLiteral("select id, type from t_basedata where billtype=:billtype and name=:name order by id"));
        rows.bind(QStringLiteral("billtype"), g.billtype).bind(QStringLiteral("name"), g.name).exec();
        QStringList ids;
        QString keptType;
        while (rows.next()) {
            if (ids.isEmpty())
                keptType = rows.text(QStringLiteral("type"));
            ids << rows.text(QStringLiteral("id"));
        }
        const QString kept = ids.first();
        Query(db, QStringLiteral("insert into t_basedata_twins(billtype,id,name,type,keptid,mergedat) "
                                 "select billtype,id,name,type,:kept,:at from t_basedata where billtype=:billtype and name=:name"))
            .bind(QStringLiteral("kept"), kept)
            .bind(QStringLiteral("at"), now)
            .bind(QStringLiteral("billtype"), g.billtype)
            .bind(QStringLiteral("name"), g.name)
            .exec();
        const int rowsOfName = int(ids.size());
        // Dropping repeated ids keeps the kept id from being re-pointed onto itself; rowsOfName
        // was taken before this, so identical rows still count as merged.
        ids.removeDuplicates();
        for (int i = 1; i < ids.size(); ++i)
            repoint(db, ids[i], kept);
        if (g.billtype == GoodsKind && ids.size() > 1)
            mergedGoods.insert(kept);
        // Identical rows (the same id twice) cannot be told apart: all go, one comes back.
        Query(db, QStringLiteral("delete from t_basedata where billtype=:billtype and name=:name"))
            .bind(QStringLiteral("billtype"), g.billtype)
            .bind(QStringLiteral("name"), g.name)
            .exec();
        Query ins(db, QStringLiteral("insert into t_basedata(billtype,id,name,type) values(:billtype,:id,:name,:type)"));
        ins.bind(QStringLiteral("billtype"), g.billtype).bind(QStringLiteral("id"), kept).bind(QStringLiteral("name"), g.name);
        if (keptType.isEmpty())
            ins.bindNull(QStringLiteral("type"));
        else
            ins.bind(QStringLiteral("type"), keptType);
        ins.exec();
        merged += rowsOfName - 1;
    }
    return merged;
}

} // namespace

QString uniqueNamesIndexName()
{
    return IndexName;
}

// The statement has no if-not-exists and fails while twins remain, which is why ensureUniqueNames
// runs it only after the merge.
QString uniqueNamesIndexStatement()
{
    return QStringLiteral("create unique index %1 on t_basedata(billtype, name)").arg(IndexName);
}

// An existing name returns its id without drawing a number. Only a missing name draws the next
// bill number, and that number goes unused when another client's insert wins the conflict.
QString insertOrFindName(Database &db, int billtype, const QString &numberingName, const QString &prefix, const QString &name)
{
    Query find(db, QStringLiteral("select id from t_basedata where billtype=:billtype and name=:name"), Query::Cached);
    find.bind(QStringLiteral("billtype"), billtype).bind(QStringLiteral("name"), name).exec();
    if (find.next())
        return find.text(QStringLiteral("id"));
    const QString id = NextBillNumber(db, QString::number(billtype), numberingName, prefix);
    // A client adding the same name right now: this statement waits for its transaction and then
    // leaves the row alone; the look-up below finds the row it committed.
    Query ins(db,
              QStringLiteral("insert into t_basedata(billtype,id,name) values(:billtype,:id,:name) "
                             "on conflict(billtype,name) do nothing"),
              Query::Cached);
    ins.bind(QStringLiteral("billtype"), billtype).bind(QStringLiteral("id"), id).bind(QStringLiteral("name"), name).exec();
    // One affected row means this insert stored it. Zero means the conflict clause skipped it, and
    // the cached find runs again with its earlier bindings.
    if (ins.numRowsAffected() == 1)
        return id;
    find.exec();
    if (!find.next())
        throw DbError(QStringLiteral("基础资料“%1”无法保存").arg(name));
    return find.text(QStringLiteral("id"));
}

QStringList insertOrFindNames(Database &db, int billtype, const QString &numberingName, const QString &prefix, const QStringList &names)
{
    // Several names travel as one JSON array bound to :names, which the dialect's jsonRows expands
    // into rows, so one statement finds every stored id.
    if (names.size() == 1)
        return {insertOrFindName(db, billtype, numberingName, prefix, names.first())};
    const Dialect &d = db.dialect();
    const QString stored = QStringLiteral("select t.name,t.id from t_basedata t where t.billtype=:billtype and t.name in (select n.name from %1 n)")
                               .arg(d.jsonRows(QStringLiteral(":names"), {QStringLiteral("name")}));
    auto asJson = [](const QList<QStringList> &rows) {
        QJsonArray array;
        for (const QStringList &row : rows)
            array.append(QJsonArray::fromStringList(row));
        return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    };
    QList<QStringList> nameRows;
    for (const QString &name : names)
        nameRows << QStringList{name};
    const QVariantMap byName{{QStringLiteral("billtype"), billtype}, {QStringLiteral("names"), asJson(nameRows)}};
    QHash<QString, QString> ids;
    {
        StatementBatch find(db);
        find.append(stored, byName);
        find.run();
        for (const QStringList &row : find.rows(0))
            ids.insert(row.value(0), row.value(1));
    }
    // Each missing name is listed once, in first-seen order, so a name repeated in the input draws
    // a single number.
    QStringList missing;
    for (const QString &name : names) {
        if (!ids.contains(name) && !missing.contains(name))
            missing << name;
    }
    if (!missing.isEmpty()) {
        // One draw reserves a number for each missing name and returns the last. The i-th name
        // gets last - n + 1 + i, so with 3 names and last 42 they get 40, 41 and 42.
        const NumberDraw draw = billNumberDraw(QString::number(billtype), numberingName, prefix, int(missing.size()));
        StatementBatch number(db);
        number.append(draw.sql, draw.params);
        number.run();
        const qlonglong last = number.firstValue(0).toLongLong();
        QList<QStringList> rows;
        for (int i = 0; i < missing.size(); ++i)
            rows << QStringList{draw.numberOf(last - missing.size() + 1 + i), missing.at(i)};
        // A client adding one of the names right now: the insert waits for its transaction and leaves
        // that row alone; the records are read back after it, whoever wrote them.
        StatementBatch insert(db);
        // The insert and the re-read run as one batch; rows(1) is the second statement's result,
        // which sees rows written by this insert or by another client. The where true keeps SQLite
        // from reading on conflict as part of the select.
        insert.append(QStringLiteral("insert into t_basedata(billtype,id,name) select cast(:billtype as integer),r.id,r.name from %1 r where true "
                                  "on conflict(billtype,name) do nothing")
                       .arg(d.jsonRows(QStringLiteral(":rows"), {QStringLiteral("id"), QStringLiteral("name")})),
                   {{QStringLiteral("billtype"), billtype}, {QStringLiteral("rows"), asJson(rows)}});
        insert.append(stored, byName);
        insert.run();
        for (const QStringList &row : insert.rows(1))
            ids.insert(row.value(0), row.value(1));
    }
    // Ids come back in input order, repeated for repeated names; a name still without an id throws
    // DbError.
    QStringList out;
    for (const QString &name : names) {
        if (!ids.contains(name))
            throw DbError(QStringLiteral("基础资料“%1”无法保存").arg(name));
        out << ids.value(name);
    }
    return out;
}

// Reports only: one message per billtype and name held more than once, with its count, sorted by
// billtype and name.
QStringList twinNameFindings(Database &db)
{
    QStringList out;
    Query q(db, QStringLiteral("select billtype, name, count(*) as n from t_basedata group by billtype, name having count(*)>1 "
                               "order by billtype, name"));
    q.exec();
    while (q.next()) {
        out << QStringLiteral("基础资料（类别 %1）中“%2”重名 %3 次")
                   .arg(q.text(QStringLiteral("billtype")), q.text(QStringLiteral("name")), q.text(QStringLiteral("n")));
    }
    return out;
}

UniqueNamesUpgrade ensureUniqueNames(Database &db)
{
    UniqueNamesUpgrade result;
    // Without t_basedata or with the index in place, the default result says nothing was added.
    if (!hasTable(db, QStringLiteral("t_basedata")) || hasUniqueNamesIndex(db))
        return result;
    // The copy is made outside the transaction (SQLite copies a file only then); a twin written after
    // it by another client is merged all the same, and kept in t_basedata_twins.
    if (db.engine() == Engine::Sqlite && hasTwins(db))
        result.safetyCopy = makeVerifiedCopy(db);
    Transaction t(db);
    // On PostgreSQL this lock mode conflicts with row writes and with itself, so until commit no
    // other client can add a twin or run this upgrade in parallel.
    if (db.engine() == Engine::Postgres)
        db.exec(QStringLiteral("lock table t_basedata in share row exclusive mode"));
    if (hasUniqueNamesIndex(db))
        return result; // another client upgraded it meanwhile
    QSet<QString> mergedGoods;
    result.mergedRecords = mergeTwins(db, mergedGoods);
    if (result.mergedRecords > 0 && hasTable(db, QStringLiteral("t_stocksum"))) {
        // The summary's triggers followed the re-pointed lines, but the twins' keys are left as rows
        // of zeros: the summary is made anew from the lines.
        rebuildStockSummary(db);
    }
    // Goods whose lines were merged move at one average now: their stored costs are found again.
    if (!mergedGoods.isEmpty() && costingMethod(db) == CostingMethod::MovingAverage)
        recostGoods(db, CostingMethod::MovingAverage, mergedGoods);
    // Twins merged without a file copy (on PostgreSQL, or on SQLite when they appeared after the
    // check) name the audit table in the result instead.
    if (result.mergedRecords > 0 && result.safetyCopy.isEmpty())
        result.safetyCopy = QStringLiteral("t_basedata_twins");
    // The index is created last in the transaction, after every twin has been merged away.
    db.exec(uniqueNamesIndexStatement());
    t.commit();
    result.added = true;
    return result;
}

} // namespace velmora
