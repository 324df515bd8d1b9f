/*
 * Builds the statements of an account-set schema and runs them. schemaStatements lists the core
 * tables, their keys and indexes and three reporting views, then appends the statement lists of
 * the other account-set modules. createSchema runs that whole list in one transaction and records
 * the upgrades as applied before committing. The count-sheet and import-reference tables also have
 * ensure functions that add them to account sets made earlier; each does nothing when the database
 * lacks t_inout or already has the table. Column types that differ by engine come from the
 * connection's dialect.
 */
#include "data/schema.h"

#include "data/account_params.h"
#include "data/database.h"
#include "data/goods_catalogue_table.h"
#include "data/goods_kinds.h"
#include "data/sale_price_table.h"
#include "data/schema_upgrade.h"
#include "data/stock_summary.h"
#include "data/unique_names.h"

#include <algorithm>

namespace velmora {

// Empty text stands for no statement, and schemaStatements appends nothing for it.
QString lineSequenceIndexStatement(const Database &db)
{
    // SQLite's row id is the key already.
    return db.engine() == Engine::Postgres ? QStringLiteral("create index if not exists ix_inoutd_seq on t_inoutd(seq)") : QString();
}

QStringList schemaStatements(const Database &db)
{
    const Dialect &d = db.dialect();
    // Through dbl every numeric column of the core tables defaults to 0. The count-sheet and
    // sale-price tables take the bare doubleType and set their own defaults.
    const QString dbl = d.doubleType() + QStringLiteral(" default 0");
    const QString dt = d.dateType();
    QStringList s;
    if (db.engine() == Engine::Postgres) {
        // Chinese names sort by pinyin: ICU's Chinese collation, under the same name as SQLite's. ICU puts
        // Han before Latin letters by default; names such as "A4纸" belong before the Chinese ones, as
        // on SQLite, so Latin is moved ahead of Han (digits and punctuation stay in front).
        s << QStringLiteral("create collation if not exists pinyin (provider = icu, locale = 'zh-u-co-pinyin-kr-latn-hani')");
    }
    // The widths go in as text for the varchar(%n) places below; t_basedata.name and
    // t_balance.type both take the Name width.
    const QString name = QString::number(column_width::Name);
    const QString remark = QString::number(column_width::Remark);
    // QString::arg fills the lowest-numbered place first, so the arguments follow the place
    // numbers and not their order in the text. In t_inout, %1 is the date type, %2 the numeric
    // type, then %3 is the voucher width, %4 the purpose width and %5 the remark width. In
    // t_inoutd, %3 puts the dialect's line-sequence text directly after cost with no comma of its
    // own, so any text it gives must bring its own separator.
    s << QStringLiteral("create table t_basedata (billtype integer default 0, id varchar(20), name varchar(%1), type varchar(20))")
             .arg(name)
      << QStringLiteral("create table t_inout (billtype integer default 0, id varchar(20), billid varchar(%3), makedate %1, "
                        "depa varchar(20), usages varchar(%4), total %2, give %2, maker varchar(20), remark varchar(%5), "
                        "operator varchar(50), useflag integer default 0, storage varchar(20), reason varchar(20))")
             .arg(dt, dbl, QString::number(column_width::Voucher), QString::number(column_width::Purpose), remark)
      << QStringLiteral("create table t_inoutd (id varchar(20), name varchar(20), unit varchar(20), storage varchar(20), "
                        "storage1 varchar(20), unitprice %1, num %1, price %1, remark varchar(%2), cost %1%3)")
             .arg(dbl, remark, d.lineSequenceColumn())
      << QStringLiteral("create table t_balance (billtype integer default 0, id varchar(20), makedate %1, type varchar(%3), "
                        "depa varchar(20), mode varchar(10), mustprice %2, inprice %2, outprice %2, maker varchar(20), "
                        "remark varchar(%4), operator varchar(50), useflag integer default 0)")
             .arg(dt, dbl, name, remark)
      << QStringLiteral("create table t_stock (storage varchar(20) not null default '', name varchar(20) not null default '', "
                        "num %1, unitprice %1, price %1)")
             .arg(dbl)
      << QStringLiteral("create table t_seqn (billtype integer default 0, name varchar(50), prefix varchar(10), "
                        "seqndate varchar(6), seqn integer default 0)")
      << QStringLiteral("create table t_pwd (userid varchar(10), username varchar(50), userpass varchar(255), prompt varchar(100))")
      << QStringLiteral("create table t_right (empid varchar(50), billtype integer default 0, id varchar(20), flag varchar(2), "
                        "modal varchar(50), priority varchar(20), seqn varchar(20))")
      << QStringLiteral("create table t_rebate (billtype integer default 0, id varchar(20), makedate %1, depa varchar(20), "
                        "total %2, maker varchar(20), remark varchar(255), operator varchar(50), useflag integer default 0)")
             .arg(dt, dbl)
      // Keys the posting and numbering upserts rely on.
      << QStringLiteral("create unique index ux_stock on t_stock(storage, name)")
      << QStringLiteral("create unique index ux_seqn on t_seqn(billtype, seqndate, prefix)")
      // Look-ups by id, the browser's period lists, the report joins.
      << QStringLiteral("create index ix_basedata_id on t_basedata(id)")
      // Each name once per kind of list; also the look-up by name.
      << uniqueNamesIndexStatement() << QStringLiteral("create index ix_inout_id on t_inout(id)")
      << QStringLiteral("create index ix_inout_kind_date on t_inout(billtype, makedate)")
      << QStringLiteral("create index ix_inout_depa on t_inout(depa)") << QStringLiteral("create index ix_inoutd_id on t_inoutd(id)")
      << QStringLiteral("create index ix_inoutd_goods on t_inoutd(name)")
      << QStringLiteral("create index ix_balance_id on t_balance(id, billtype)")
      << QStringLiteral("create index ix_balance_kind_date on t_balance(billtype, makedate)")
      << QStringLiteral("create index ix_balance_depa on t_balance(depa)") << QStringLiteral("create index ix_stock_goods on t_stock(name)")
      << QStringLiteral("create index ix_right_emp on t_right(empid, billtype)")
      << QStringLiteral("create index ix_pwd_name on t_pwd(username)");
    // This is empty on SQLite, so only PostgreSQL gets the extra index on seq.
    if (!lineSequenceIndexStatement(db).isEmpty())
        s << lineSequenceIndexStatement(db);

    // One row per goods-document line with the names resolved. 成本 is the line's cost amount:
    // unit cost times the stored signed quantity, so a sales return's cost is negative like its amount.
    s << QStringLiteral("create view p_inout as select a.billtype as \"单据类型\", a.id as \"凭证编号\", a.makedate as \"交易日期\", "
                        "g.name as \"品名\", u.name as \"单位\", d.unitprice as \"单价\", d.num as \"数量\", d.price as \"金额\", "
                        "d.cost*d.num as \"成本\", d.remark as \"备注\", p.name as \"往来单位\", s.name as \"货位\", "
                        "s1.name as \"目的货位\", h.name as \"经手人\", d.name as \"货品编号\", g.type as type "
                        "from t_inoutd d inner join t_inout a on a.id=d.id "
                        "left join t_basedata g on g.id=d.name left join t_basedata u on u.id=d.unit "
                        "left join t_basedata s on s.id=d.storage left join t_basedata s1 on s1.id=d.storage1 "
                        "left join t_basedata p on p.id=a.depa left join t_basedata h on h.id=a.maker");

    // One row per line of one document, with the head values a bill print needs.
    s << QStringLiteral("create view q_inout as select a.id as \"凭证编号\", g.name as \"品名\", u.name as \"单位\", d.num as \"数量\", "
                        "d.unitprice as \"单价\", d.price as \"金额\", d.remark as \"备注\", a.total as \"总金额\", h.name as \"经手人\", "
                        "p.name as \"往来单位\", a.makedate as \"交易日期\", a.billid as \"自定义编号\", s.name as \"货位\", "
                        "s1.name as \"目的货位\", a.billtype as \"单据类型\" "
                        "from t_inoutd d inner join t_inout a on a.id=d.id "
                        "left join t_basedata g on g.id=d.name left join t_basedata u on u.id=d.unit "
                        "left join t_basedata s on s.id=d.storage left join t_basedata s1 on s1.id=d.storage1 "
                        "left join t_basedata p on p.id=a.depa left join t_basedata h on h.id=a.maker");

    // One row per stock movement, its quantity and amount in exactly one column pair:
    // purchases, purchase returns and opening stock count as 进货 (returns negative, as stored);
    // sales and sales returns as 销售 (returns negative); a transfer gives 调出 at the warehouse the
    // goods leave and 调入 at the one they enter.
    const QString names = QStringLiteral("from t_inoutd d inner join t_inout a on a.id=d.id left join t_basedata g on g.id=d.name "
                                         "left join t_basedata u on u.id=d.unit ");
    // goodsCodes gives the bill types of each stock flow as text for the in (...) lists below.
    // Each list must hold at least one code, because in () is a syntax error on PostgreSQL.
    const QString in = goodsCodes(StockFlow::In);
    const QString out = goodsCodes(StockFlow::Out);
    const QString transfers = goodsCodes(StockFlow::Transfer);
    // The first branch gives one row per line at the line's own warehouse (storage), where a
    // transfer shows as 调出. The second branch adds a row at the receiving warehouse (storage1),
    // for transfer lines only, with the quantity and amount as 调入. So a transfer of 5 from W1 to
    // W2 yields (W1, 调出数 5) and (W2, 调入数 5). The second branch's columns are matched by position,
    // so its sixteen values must stay in the first branch's order; its 货位编号 is storage1.
    s << QStringLiteral("create view p_goodsdetail as "
                        "select a.makedate as \"交易日期\", s.name as \"货位\", g.name as \"品名\", u.name as \"单位\", "
                        "case when a.billtype in (%2) then d.num else 0 end as \"进货数\", "
                        "case when a.billtype in (%3) then d.num else 0 end as \"销售数\", "
                        "0 as \"调入数\", case when a.billtype in (%4) then d.num else 0 end as \"调出数\", "
                        "case when a.billtype in (%2) then d.price else 0 end as \"进货额\", "
                        "case when a.billtype in (%3) then d.price else 0 end as \"销售额\", "
                        "0 as \"调入额\", case when a.billtype in (%4) then d.price else 0 end as \"调出额\", "
                        "a.billtype as \"单据类型\", a.id as \"凭证编号\", d.name as \"货品编号\", d.storage as \"货位编号\" "
                        "%1 left join t_basedata s on s.id=d.storage "
                        "union all "
                        "select a.makedate, s.name, g.name, u.name, 0, 0, d.num, 0, 0, 0, d.price, 0, a.billtype, a.id, d.name, d.storage1 "
                        "%1 left join t_basedata s on s.id=d.storage1 where a.billtype in (%4)")
             .arg(names, in, out, transfers);
    // The modules' own tables join the same list, so createSchema makes a complete account set in
    // its one transaction.
    s << accountParamStatements(db);
    s << stockSummaryStatements(db);
    s << salePriceStatements(db);
    s << importRefStatements();
    s << countSheetStatements(db);
    s << goodsCatalogueStatements(db);
    return s;
}

QStringList countSheetStatements(const Database &db)
{
    // Unlike the core tables, these statements use if not exists. t_count is keyed by id, while
    // t_countd has no key and is reached through ix_countd_id. booknum defaults to 0 but countnum
    // has no default, so a line inserted without it holds NULL.
    const QString dbl = db.dialect().doubleType();
    return {
        QStringLiteral("create table if not exists t_count (id varchar(20) not null primary key, makedate %1, storage varchar(20), "
                       "category varchar(20), withzero integer default 0, blind integer default 0, maker varchar(20), "
                       "remark varchar(%2), operator varchar(50), state integer default 0, adjustment varchar(20))")
            .arg(db.dialect().dateType(), QString::number(column_width::Remark)),
        QStringLiteral("create table if not exists t_countd (id varchar(20), line integer default 0, name varchar(20), unit varchar(20), "
                       "booknum %1 default 0, countnum %1, remark varchar(%2))")
            .arg(dbl, QString::number(column_width::Remark)),
        QStringLiteral("create index if not exists ix_countd_id on t_countd(id)"),
        QStringLiteral("create index if not exists ix_count_adjustment on t_count(adjustment)")};
}

void ensureCountSheets(Database &db)
{
    // No t_inout means there is no account set to extend, and an existing t_count means the sheets
    // are already there, so a repeated call changes nothing.
    if (!hasTable(db, QStringLiteral("t_inout")) || hasTable(db, QStringLiteral("t_count")))
        return;
    // All four statements are committed together, and only after each of them has run.
    Transaction t(db);
    for (const QString &sql : countSheetStatements(db))
        db.exec(sql);
    t.commit();
}

QStringList importRefStatements()
{
    // ref is the primary key, so one import reference maps to exactly one document id;
    // ix_importref_id finds the references of a document.
    return {QStringLiteral("create table if not exists t_importref (ref varchar(100) not null primary key, "
                           "billtype integer default 0, id varchar(20))"),
            QStringLiteral("create index if not exists ix_importref_id on t_importref(id)")};
}

void ensureImportRefs(Database &db)
{
    // This is the same guard as in ensureCountSheets: only an account set without the table gets
    // it.
    if (!hasTable(db, QStringLiteral("t_inout")) || hasTable(db, QStringLiteral("t_importref")))
        return;
    Transaction t(db);
    for (const QString &sql : importRefStatements())
        db.exec(sql);
    t.commit();
}

void createSchema(Database &db)
{
    // The core create table statements carry no if not exists, so this expects a database without
    // those tables; hasSchema tells whether they are there.
    Transaction t(db);
    for (const QString &sql : schemaStatements(db))
        db.exec(sql);
    // The record is written inside the same transaction as the tables, so the tables and the
    // record of upgrades are committed together.
    recordUpgradesApplied(db);
    t.commit();
}

bool hasTable(const Database &db, const QString &table)
{
    // Names are compared without regard to case, so a table listed as T_Inout counts for t_inout.
    const QStringList tables = db.userTables();
    return std::any_of(tables.begin(), tables.end(), [&](const QString &t) { return t.compare(table, Qt::CaseInsensitive) == 0; });
}

bool hasSchema(Database &db)
{
    // Only the nine core tables are required. Tables added later (sale prices, count sheets,
    // import references) are not, so an account set made before them still counts and the ensure
    // functions can add them.
    for (const char *name : {"t_basedata", "t_inout", "t_inoutd", "t_balance", "t_stock", "t_seqn", "t_pwd", "t_right", "t_rebate"}) {
        if (!hasTable(db, QLatin1String(name)))
            return false;
    }
    return true;
}

} // namespace velmora
