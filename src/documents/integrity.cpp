#include "documents/integrity.h"

#include "app/text_format.h"
#include "data/database.h"
#include "data/goods_kinds.h"
#include "data/money_kinds.h"
#include "data/schema_audit.h"
#include "data/stock_summary.h"
#include "data/unique_names.h"
#include "documents/count_sheet.h"

namespace velmora {

namespace {

// Runs a query whose rows are findings; each row's columns are joined into the message's arguments.
void collect(Database &db, const QString &sql, const QString &message, QStringList &findings)
{
    Query q(db, sql);
    q.setForwardOnly(true);
    q.exec();
    while (q.next()) {
        QString text = message;
        for (int c = 0; c < q.columnCount(); ++c) {
            const QVariant v = q.value(c);
            text = text.arg(v.typeId() == QMetaType::Double ? formatNumber(v.toDouble()) : v.toString());
        }
        findings << text;
    }
}

// The master-data record a column refers to is missing (empty and NULL references point nowhere).
void missingReference(Database &db, const QString &table, const QString &keyColumn, const QString &column, const QString &what,
                      QStringList &findings)
{
    collect(db,
            QStringLiteral("select r.%1, r.%2 from %3 r where r.%2 is not null and r.%2<>'' "
                           "and not exists(select 1 from t_basedata b where b.id=r.%2)")
                .arg(keyColumn, column, table),
            table + QStringLiteral(" 行“%1”的") + what + QStringLiteral("“%2”不存在"), findings);
}

// What the records say of each other: balances, stock, the summary, names, numbers and references.
void consistencyFindings(Database &db, QStringList &findings)
{
    // One balance row per goods document that posts one, and none left without its document.
    const QString balanced = goodsCodes([](const GoodsKind &k) { return k.postsBalance(); });
    collect(db,
            QStringLiteral("select a.id, a.billtype, (select count(*) from t_balance b where b.billtype=a.billtype and b.id=a.id) as n "
                           "from t_inout a where a.billtype in (%1) "
                           "and (select count(*) from t_balance b where b.billtype=a.billtype and b.id=a.id)<>1")
                .arg(balanced),
            QStringLiteral("单据“%1”（%2）有 %3 条往来账记录，应为 1 条"), findings);
    collect(db,
            QStringLiteral("select b.id, b.billtype from t_balance b where b.billtype in (%1) "
                           "and not exists(select 1 from t_inout a where a.id=b.id and a.billtype=b.billtype)")
                .arg(balanced),
            QStringLiteral("往来账记录“%1”（%2）没有对应的单据"), findings);

    // Stock on hand against the summed stock effects of the stored lines, at both sides of each line.
    collect(db,
            QStringLiteral("select storage, name, sum(held) as held, sum(moved) as moved from ("
                           " select storage, name, num as held, 0 as moved from t_stock"
                           " union all"
                           " select case when x.side=1 then coalesce(d.storage1,'') else d.storage end, d.name, 0, %1*d.num"
                           " from t_inoutd d inner join t_inout a on a.id=d.id, %2 where %3"
                           ") m group by storage, name having abs(sum(held)-sum(moved))>0.000001")
                .arg(stockEffectSql(QStringLiteral("a.billtype"), QStringLiteral("x.side")), goodsLineSides(),
                     goodsLineSideFilter(QStringLiteral("a.billtype"), QStringLiteral("x.side"))),
            QStringLiteral("库存（货位“%1”，货品“%2”）为 %3，单据合计为 %4"), findings);

    // The stock reports' summary against the lines it sums.
    findings << stockSummaryMismatches(db);

    // Each posted count sheet against the adjustment it made.
    findings << countSheetMismatches(db);

    // Each master-data name once per kind of list.
    findings << twinNameFindings(db);

    // Document numbers are unique over all documents.
    collect(db,
            QStringLiteral("select id, count(*) as n from (select id from t_inout union all "
                           "select id from t_balance where billtype in (%1)) u group by id having count(*)>1")
                .arg(moneyCodes([](const MoneyKind &k) { return k.isMoneyDocument(); })),
            QStringLiteral("单据编号“%1”被使用了 %2 次"), findings);

    collect(db, QStringLiteral("select d.id from t_inoutd d where not exists(select 1 from t_inout a where a.id=d.id) group by d.id"),
            QStringLiteral("单据“%1”的明细没有对应的单据"), findings);

    missingReference(db, QStringLiteral("t_inoutd"), QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("货品"), findings);
    missingReference(db, QStringLiteral("t_inoutd"), QStringLiteral("id"), QStringLiteral("unit"), QStringLiteral("计量单位"), findings);
    missingReference(db, QStringLiteral("t_inoutd"), QStringLiteral("id"), QStringLiteral("storage"), QStringLiteral("货位"), findings);
    missingReference(db, QStringLiteral("t_inoutd"), QStringLiteral("id"), QStringLiteral("storage1"), QStringLiteral("目的货位"),
                     findings);
    missingReference(db, QStringLiteral("t_inout"), QStringLiteral("id"), QStringLiteral("depa"), QStringLiteral("往来单位"), findings);
    missingReference(db, QStringLiteral("t_inout"), QStringLiteral("id"), QStringLiteral("maker"), QStringLiteral("经手人"), findings);
    missingReference(db, QStringLiteral("t_balance"), QStringLiteral("id"), QStringLiteral("depa"), QStringLiteral("往来单位"), findings);
    missingReference(db, QStringLiteral("t_balance"), QStringLiteral("id"), QStringLiteral("maker"), QStringLiteral("经手人"), findings);
    missingReference(db, QStringLiteral("t_stock"), QStringLiteral("storage"), QStringLiteral("name"), QStringLiteral("货品"), findings);
    missingReference(db, QStringLiteral("t_stock"), QStringLiteral("name"), QStringLiteral("storage"), QStringLiteral("货位"), findings);
}

} // namespace

QStringList checkAccountSet(Database &db)
{
    QStringList findings;
    if (db.engine() == Engine::Sqlite) {
        try {
            Query q(db, QStringLiteral("pragma integrity_check"));
            q.exec();
            while (q.next()) {
                const QString line = q.value(0).toString();
                if (line != QLatin1String("ok"))
                    findings << QStringLiteral("数据库完整性检查：%1").arg(line);
            }
        } catch (const DbError &e) {
            // The engine stopped half-way through a damaged file.
            findings << QStringLiteral("数据库完整性检查：%1").arg(e.message());
        }
        // No more writes until the file is restored or checks clean again.
        if (!findings.isEmpty())
            db.markDamaged(findings.first());
    } else {
        for (const char *t : {"t_basedata", "t_inout", "t_inoutd", "t_balance", "t_stock", "t_seqn", "t_pwd", "t_right", "t_rebate"})
            Query(db, QStringLiteral("select count(*) from ") + QLatin1String(t)).exec();
    }
    try {
        // Code someone planted in the books (a trigger, a changed view) runs on every save or print.
        for (const QString &f : foreignSchemaObjects(db))
            findings << QStringLiteral("数据库结构：%1").arg(f);
        consistencyFindings(db, findings);
    } catch (const DbError &e) {
        // A damaged file (already reported above) can fail the reads of the later checks.
        if (!db.isDamaged())
            throw;
        findings << QStringLiteral("读取账套时出错，其余检查未完成：%1").arg(e.message());
    }
    return findings;
}

} // namespace velmora
