/*
 * Keeps stock-take sheets: for one warehouse, date and optional goods category, each goods' booked
 * quantity and its counted quantity. createCountSheet fills the lines from bookLines and stores
 * them. saveCountSheet rewrites an unposted sheet. readCountFile takes counts from a spreadsheet
 * file. postCountSheet recomputes the books, stores the non-zero differences as one adjustment
 * document and marks the sheet posted. A sheet stays posted only while that adjustment exists.
 * countSheetMismatches checks posted sheets against their adjustments, and laterDocuments lists
 * later documents touching the sheet.
 */
#include "documents/count_sheet.h"

#include "app/money.h"
#include "app/numbering.h"
#include "app/session.h"
#include "app/text_format.h"
#include "data/database.h"
#include "data/goods_kinds.h"
#include "data/lookup_lists.h"
#include "data/table_file.h"
#include "documents/document.h"
#include "documents/document_logic.h"

#include <QHash>
#include <QSet>
#include <cmath>

namespace velmora {

namespace {

// Stored as the adjustment document's reason.
const QString stockTakeReason = QStringLiteral("盘点");

bool isZero(double q)
{
    // With a tolerance of 1e-9, floating-point leftovers such as 1e-12 count as zero.
    return std::fabs(q) < 1e-9;
}

// The kind the differences are booked as: the goods kind of gains and losses.
int adjustmentCode()
{
    // Returns the first goods kind that reports itself as the adjustment kind, or 0 when there is
    // none.
    for (const GoodsKind &k : goodsKinds()) {
        if (k.isAdjustment())
            return k.code;
    }
    return 0;
}

// A default Booked has quantity 0 and no unit, which is what QHash::value returns for goods with
// no movement.
struct Booked
{
    double quantity = 0;
    QString unit; // unit id
};

// What the books say a warehouse (id) holds of each goods (id) at the end of a day: every stored
// movement up to it, the entering side of a transfer included.
QHash<QString, Booked> bookedOn(Database &db, const QString &storage, const QDate &date)
{
    // Lines are joined with the rows of goodsLineSides. For each side, stockEffectSql of the bill
    // type and side multiplies the quantity. The warehouse compared is storage1 on side 1 and
    // storage otherwise, so one transfer line can count for both of its warehouses.
    const QString side = QStringLiteral("x.side");
    Query q(db, QStringLiteral("select l.name as goods,max(coalesce(l.unit,'')) as unit,sum(")
                    + stockEffectSql(QStringLiteral("a.billtype"), side)
                    + QStringLiteral("*coalesce(l.num,0)) as book from t_inoutd l inner join t_inout a on a.id=l.id, ") + goodsLineSides()
                    + QStringLiteral(" where ") + goodsLineSideFilter(QStringLiteral("a.billtype"), side)
                    + QStringLiteral(" and a.makedate<=:date and (case when x.side=1 then coalesce(l.storage1,'') "
                                     "else coalesce(l.storage,'') end)=:storage group by l.name"));
    // makedate<=:date includes documents dated on the given day itself.
    q.bind(QStringLiteral("date"), date).bind(QStringLiteral("storage"), storage).exec();
    QHash<QString, Booked> out;
    while (q.next()) {
        Booked b;
        // Sums are rounded to six decimals, so a sum like 2.9999999999996 becomes 3.
        b.quantity = std::round(q.number(QStringLiteral("book")) * 1e6) / 1e6;
        // The unit is the one max() picked among the goods' lines in the query.
        b.unit = q.text(QStringLiteral("unit"));
        out.insert(q.text(QStringLiteral("goods")), b);
    }
    return out;
}

QString requiredId(LookupList &list, const QString &name, const QString &what)
{
    const QString id = list.idOfName(name.trimmed());
    // The blank check comes before the unknown-name check, so an empty entry gets the prompt to
    // enter one, not a not-found message.
    if (name.trimmed().isEmpty())
        throw UserError(QStringLiteral("请输入或选择%1！").arg(what));
    if (id.isEmpty())
        throw UserError(QStringLiteral("%1“%2”不存在").arg(what, name.trimmed()));
    return id;
}

// The category's id, or empty for none; throws for a name that is no category.
QString categoryId(Database &db, const QString &category)
{
    if (category.trimmed().isEmpty())
        return QString();
    // Rows with billtype 1013 are matched by exact trimmed name, and the first row found gives the
    // id.
    Query q(db, QStringLiteral("select id from t_basedata where billtype=1013 and name=:name"));
    q.bind(QStringLiteral("name"), category.trimmed()).exec();
    if (!q.next())
        throw UserError(QStringLiteral("商品类别“%1”不存在").arg(category.trimmed()));
    return q.text(QStringLiteral("id"));
}

// Whether a sheet stored with this state and adjustment number counts as posted: its adjustment, when
// it made one, must still be there (taking the adjustment back unlocks the sheet).
bool isPosted(Database &db, int state, const QString &adjustment)
{
    // Example: state 1 with an empty adjustment is posted, since there were no differences to
    // book. State 1 whose adjustment id has no t_inout row is not posted, so deleting that
    // adjustment makes the sheet editable again. Any other state is not posted.
    if (state != 1)
        return false;
    if (adjustment.isEmpty())
        return true;
    Query q(db, QStringLiteral("select count(*) from t_inout where id=:id"));
    q.bind(QStringLiteral("id"), adjustment).exec();
    return q.next() && q.value(0).toInt() > 0;
}

void writeLines(Session &s, const CountSheet &sheet)
{
    Database &db = s.AdoConn;
    LookupLists &lists = s.lists();
    // All lines are deleted and inserted again, numbered from 1, so the stored order follows
    // sheet.lines and removed lines disappear.
    Query(db, QStringLiteral("delete from t_countd where id=:id")).bind(QStringLiteral("id"), sheet.id).exec();
    Query insert(db, QStringLiteral("insert into t_countd(id,line,name,unit,booknum,countnum,remark) "
                                    "values(:id,:line,:name,:unit,:booknum,:countnum,:remark)"));
    for (int i = 0; i < sheet.lines.size(); ++i) {
        const CountLine &l = sheet.lines[i];
        insert.bind(QStringLiteral("id"), sheet.id)
            .bind(QStringLiteral("line"), i + 1)
            .bind(QStringLiteral("name"), lists.goods.idOfName(l.goods))
            .bind(QStringLiteral("unit"), lists.units.idOfName(l.unit))
            .bind(QStringLiteral("booknum"), l.book)
            .bind(QStringLiteral("remark"), l.remark);
        // An uncounted line stores NULL, which loadCountSheet reads back as not counted, so a
        // count of 0 stays distinct from no count.
        if (l.counted)
            insert.bind(QStringLiteral("countnum"), l.countedQuantity);
        else
            insert.bindNull(QStringLiteral("countnum"));
        insert.exec();
    }
}

// The handler's id; a name not yet known becomes a handler with the sheet.
QString handlerId(Session &s, const QString &handler)
{
    LookupList &handlers = s.lists().handlers;
    const QString name = handler.trimmed();
    if (name.isEmpty())
        return QString();
    // An unknown name is added as pending, and only that name is saved, so other pending handlers
    // are left alone. Callers mark pending entries saved only after their transaction commits.
    if (handlers.IndexOfName(name) < 0)
        handlers.AddPending(name);
    const QSet<QString> used{name};
    handlers.SavePending(s.AdoConn, &used);
    return handlers.idOfName(name);
}

} // namespace

QString CountSheet::stateText() const
{
    return posted ? QStringLiteral("已过账") : QStringLiteral("盘点中");
}

QString parseCountedQuantity(const QString &text, bool *counted, double *quantity)
{
    const QString t = text.trimmed();
    *counted = false;
    *quantity = 0;
    // The outputs are reset first, so on an error or an empty text *counted is false and *quantity
    // is 0. An empty text returns no message, since it means not yet counted.
    if (t.isEmpty())
        return QString();
    bool ok = false;
    const double v = parseNumber(t, &ok);
    // parseNumber decides what counts as a number. A negative value or a value outside money's
    // range gets its own message.
    if (!ok)
        return QStringLiteral("实盘数量“%1”不是数字").arg(t);
    if (v < 0)
        return QStringLiteral("实盘数量“%1”不能是负数").arg(t);
    if (!money::inRange(v))
        return money::outOfRangeText(QStringLiteral("实盘数量"), t);
    *counted = true;
    *quantity = v;
    return QString();
}

QList<CountLine> bookLines(Session &s, const QString &warehouse, const QDate &date, const QString &category, bool withZero)
{
    Database &db = s.AdoConn;
    LookupLists &lists = s.lists();
    // The warehouse must be named and known, and an unknown category throws. An empty category
    // selects all goods.
    const QString storage = requiredId(lists.warehouses, warehouse, QStringLiteral("货位"));
    const QString type = categoryId(db, category);
    const QHash<QString, Booked> booked = bookedOn(db, storage, date);
    // All goods with billtype 1005 are read in pinyin order, so the sheet can list goods that have
    // never moved in this warehouse.
    Query goods(db, QStringLiteral("select id,name,type from t_basedata where billtype=1005 order by ")
                        + Dialect::pinyinOrder(QStringLiteral("name")));
    goods.exec();
    QList<CountLine> lines;
    while (goods.next()) {
        const QString id = goods.text(QStringLiteral("id"));
        if (!type.isEmpty() && goods.text(QStringLiteral("type")) != type)
            continue;
        const Booked b = booked.value(id);
        // Goods with no booked balance get the default zero and are left out unless withZero asks
        // for them.
        if (isZero(b.quantity) && !withZero)
            continue;
        CountLine l;
        l.goods = goods.text(QStringLiteral("name"));
        l.unit = lists.units.nameOfId(b.unit);
        l.book = b.quantity;
        lines << l;
    }
    return lines;
}

QString createCountSheet(Session &s, CountSheet &sheet)
{
    Database &db = s.AdoConn;
    if (!sheet.date.isValid())
        throw UserError(QStringLiteral("盘点日期无效"));
    // The lines are computed before the transaction opens; the warehouse and category are looked
    // up again only for the header columns.
    sheet.lines = bookLines(s, sheet.warehouse, sheet.date, sheet.category, sheet.withZero);
    sheet.operatorName = s.CurrentOperator;
    sheet.posted = false;
    sheet.adjustment.clear();
    const QString storage = s.lists().warehouses.idOfName(sheet.warehouse.trimmed());
    const QString type = categoryId(db, sheet.category);
    // Everything written sits in the lambda, so if retryTransient runs it again, the handler, the
    // bill number, the header and the lines are all redone together.
    retryTransient(db, [&] {
        Transaction t(db);
        const QString maker = handlerId(s, sheet.handler);
        sheet.id = NextBillNumber(db, QString::number(countSheetCode), QStringLiteral("盘点单"), QStringLiteral("PD"));
        // A new sheet is stored with state 0 and no adjustment, which isPosted reads as unposted.
        Query(db, QStringLiteral("insert into t_count(id,makedate,storage,category,withzero,blind,maker,remark,operator,state) "
                                 "values(:id,:makedate,:storage,:category,:withzero,:blind,:maker,:remark,:operator,0)"))
            .bind(QStringLiteral("id"), sheet.id)
            .bind(QStringLiteral("makedate"), sheet.date)
            .bind(QStringLiteral("storage"), storage)
            .bind(QStringLiteral("category"), type)
            .bind(QStringLiteral("withzero"), sheet.withZero ? 1 : 0)
            .bind(QStringLiteral("blind"), sheet.blind ? 1 : 0)
            .bind(QStringLiteral("maker"), maker)
            .bind(QStringLiteral("remark"), sheet.remark)
            .bind(QStringLiteral("operator"), sheet.operatorName)
            .exec();
        writeLines(s, sheet);
        t.commit();
    });
    // Pending handler entries are marked saved only after the transaction committed.
    s.lists().handlers.MarkPendingSaved();
    return sheet.id;
}

CountSheet loadCountSheet(Session &s, const QString &id)
{
    Database &db = s.AdoConn;
    Query q(db, QStringLiteral("select c.*,w.name as warehousename,t.name as categoryname,h.name as handlername from t_count c "
                               "left join t_basedata w on w.id=c.storage left join t_basedata t on t.id=c.category "
                               "left join t_basedata h on h.id=c.maker where c.id=:id"));
    // The id is trimmed before the lookup, so an id padded with spaces still finds the sheet.
    q.bind(QStringLiteral("id"), id.trimmed()).exec();
    if (!q.next())
        throw UserError(QStringLiteral("盘点单“%1”不存在").arg(id.trimmed()));
    CountSheet sheet;
    sheet.id = q.text(QStringLiteral("id"));
    sheet.date = q.date(QStringLiteral("makedate"));
    sheet.warehouse = q.text(QStringLiteral("warehousename"));
    sheet.category = q.text(QStringLiteral("categoryname"));
    sheet.withZero = q.integer(QStringLiteral("withzero")) != 0;
    sheet.blind = q.integer(QStringLiteral("blind")) != 0;
    sheet.handler = q.text(QStringLiteral("handlername"));
    sheet.remark = q.text(QStringLiteral("remark"));
    sheet.operatorName = q.text(QStringLiteral("operator"));
    const int state = int(q.integer(QStringLiteral("state")));
    const QString adjustment = q.text(QStringLiteral("adjustment"));
    // The adjustment number is kept only for a posted sheet; for an unposted one it stays empty
    // even when the column holds the number of a deleted adjustment.
    sheet.posted = isPosted(db, state, adjustment);
    if (sheet.posted)
        sheet.adjustment = adjustment;
    Query lines(db, QStringLiteral("select d.booknum,d.countnum,d.remark,g.name as goodsname,u.name as unitname from t_countd d "
                                   "left join t_basedata g on g.id=d.name left join t_basedata u on u.id=d.unit "
                                   "where d.id=:id order by d.line"));
    lines.bind(QStringLiteral("id"), sheet.id).exec();
    while (lines.next()) {
        CountLine l;
        l.goods = lines.text(QStringLiteral("goodsname"));
        l.unit = lines.text(QStringLiteral("unitname"));
        l.book = lines.number(QStringLiteral("booknum"));
        // Whether a line is counted comes from whether countnum is NULL, matching what writeLines
        // stores.
        l.counted = !lines.value(QStringLiteral("countnum")).isNull();
        l.countedQuantity = lines.number(QStringLiteral("countnum"));
        l.remark = lines.text(QStringLiteral("remark"));
        sheet.lines << l;
    }
    return sheet;
}

void saveCountSheet(Session &s, CountSheet &sheet)
{
    Database &db = s.AdoConn;
    retryTransient(db, [&] {
        Transaction t(db);
        // The posted state is checked again inside the transaction instead of trusting
        // sheet.posted, so a sheet that became posted after it was loaded is refused.
        Query state(db, QStringLiteral("select state,adjustment from t_count where id=:id"));
        state.bind(QStringLiteral("id"), sheet.id).exec();
        if (!state.next())
            throw UserError(QStringLiteral("盘点单“%1”不存在").arg(sheet.id));
        if (isPosted(db, int(state.integer(QStringLiteral("state"))), state.text(QStringLiteral("adjustment"))))
            throw UserError(QStringLiteral("盘点单“%1”已过账，不能再修改").arg(sheet.id));
        const QString maker = handlerId(s, sheet.handler);
        // Only maker, remark, the blind flag and operator change, and operator becomes the current
        // user. Date, warehouse, category and withzero stay as they were created.
        Query(db, QStringLiteral("update t_count set maker=:maker,remark=:remark,blind=:blind,operator=:operator where id=:id"))
            .bind(QStringLiteral("maker"), maker)
            .bind(QStringLiteral("remark"), sheet.remark)
            .bind(QStringLiteral("blind"), sheet.blind ? 1 : 0)
            .bind(QStringLiteral("operator"), s.CurrentOperator)
            .bind(QStringLiteral("id"), sheet.id)
            .exec();
        writeLines(s, sheet);
        t.commit();
    });
    s.lists().handlers.MarkPendingSaved();
}

CountFileResult readCountFile(const QByteArray &bytes, const QString &fileName, CountSheet &sheet)
{
    CountFileResult r;
    const TableFile table = readTableFile(bytes, fileName);
    if (!table.ok) {
        r.message = table.error;
        return r;
    }
    int nameColumn = -1, countColumn = -1, headerRow = -1;
    // The first row naming either column is taken as the header, and the search stops there, so
    // both names must sit on that row. A title row containing neither lets the search go on; a row
    // with only 品名 stops it, and the file is refused.
    for (int i = 0; i < table.rows.size() && headerRow < 0; ++i) {
        const QStringList &row = table.rows[i];
        for (int c = 0; c < row.size(); ++c) {
            if (row[c].trimmed() == QStringLiteral("品名"))
                nameColumn = c;
            else if (row[c].trimmed() == QStringLiteral("实盘数量"))
                countColumn = c;
        }
        if (nameColumn >= 0 || countColumn >= 0)
            headerRow = i;
    }
    if (nameColumn < 0 || countColumn < 0) {
        r.message = QStringLiteral("文件“%1”没有“品名”和“实盘数量”两列").arg(fileName);
        return r;
    }
    // Maps each goods name to its line index; when a name appears twice on the sheet, insert keeps
    // the last index.
    QHash<QString, int> onSheet;
    for (int i = 0; i < sheet.lines.size(); ++i)
        onSheet.insert(sheet.lines[i].goods, i);
    QHash<QString, int> seenAt; // goods -> file row
    QStringList problems;
    struct Count
    {
        QString goods;
        double quantity;
    };
    QList<Count> counts;
    for (int i = headerRow + 1; i < table.rows.size(); ++i) {
        const QStringList &row = table.rows[i];
        const QString goods = row.value(nameColumn).trimmed();
        const QString text = row.value(countColumn).trimmed();
        // i is zero-based, so the third row of the table (i=2) is reported as row 3.
        const int shown = i + 1; // as a spreadsheet numbers it
        if (goods.isEmpty() && text.isEmpty())
            continue;
        if (goods.isEmpty()) {
            problems << QStringLiteral("第%1行：没有品名").arg(shown);
            continue;
        }
        // A repeated name is reported against the row where it first appeared.
        if (seenAt.contains(goods)) {
            problems << QStringLiteral("第%1行：“%2”与第%3行重复").arg(shown).arg(goods).arg(seenAt.value(goods));
            continue;
        }
        seenAt.insert(goods, shown);
        if (!onSheet.contains(goods)) {
            problems << QStringLiteral("第%1行：盘点单上没有货品“%2”").arg(shown).arg(goods);
            continue;
        }
        bool counted = false;
        double quantity = 0;
        const QString why = parseCountedQuantity(text, &counted, &quantity);
        if (!why.isEmpty()) {
            problems << QStringLiteral("第%1行：“%2”的").arg(shown).arg(goods) + why;
            continue;
        }
        // A listed goods with an empty quantity is a problem in a file, unlike on the sheet, where
        // an empty quantity means not yet counted.
        if (!counted) {
            problems << QStringLiteral("第%1行：“%2”没有实盘数量").arg(shown).arg(goods);
            continue;
        }
        counts << Count{goods, quantity};
    }
    // Any problem rejects the whole file, so no quantity is applied. At most 20 problems are
    // listed: with 25, the message shows 20 and then a line giving the total of 25.
    if (!problems.isEmpty()) {
        const int shownProblems = 20;
        QStringList listed = problems.mid(0, shownProblems);
        if (problems.size() > shownProblems)
            listed << QStringLiteral("……共 %1 行有问题").arg(problems.size());
        r.message = QStringLiteral("文件“%1”中以下各行有问题，没有读入任何数量：\n").arg(fileName) + listed.join(QLatin1Char('\n'));
        return r;
    }
    // A file with a header but no filled rows is refused too.
    if (counts.isEmpty()) {
        r.message = QStringLiteral("文件“%1”中没有实盘数量").arg(fileName);
        return r;
    }
    // Counts are written only here, after every row passed; lines the file leaves out keep their
    // previous counted state.
    for (const Count &c : counts) {
        CountLine &l = sheet.lines[onSheet.value(c.goods)];
        l.counted = true;
        l.countedQuantity = c.quantity;
    }
    r.ok = true;
    r.applied = int(counts.size());
    r.message = QStringLiteral("已读入 %1 个实盘数量").arg(r.applied);
    return r;
}

QList<LaterDocument> laterDocuments(Session &s, const CountSheet &sheet)
{
    Database &db = s.AdoConn;
    const QString storage = s.lists().warehouses.idOfName(sheet.warehouse);
    // Selects documents of the goods kinds dated strictly after the count date that move any goods
    // on the sheet into or out of the warehouse. distinct keeps one entry per document even when
    // several lines match, and the same storage id is bound twice, once for each column.
    Query q(db, QStringLiteral("select distinct a.id,a.billtype,a.makedate from t_inout a inner join t_inoutd l on l.id=a.id "
                               "where a.makedate>:date and a.billtype in (")
                    + goodsCodes()
                    + QStringLiteral(") and (l.storage=:storage or l.storage1=:storage1) "
                                     "and l.name in (select name from t_countd where id=:sheet) order by a.makedate,a.id"));
    q.bind(QStringLiteral("date"), sheet.date)
        .bind(QStringLiteral("storage"), storage)
        .bind(QStringLiteral("storage1"), storage)
        .bind(QStringLiteral("sheet"), sheet.id)
        .exec();
    QList<LaterDocument> out;
    while (q.next())
        out << LaterDocument{q.text(QStringLiteral("id")), int(q.integer(QStringLiteral("billtype"))), q.date(QStringLiteral("makedate"))};
    return out;
}

QString postCountSheet(Session &s, const QString &id)
{
    Database &db = s.AdoConn;
    LookupLists &lists = s.lists();
    QString adjustmentId;
    retryTransient(db, [&] {
        // The id is cleared at the start of each run of the body, so a repeated attempt cannot
        // return an id from an earlier, uncommitted run.
        adjustmentId.clear();
        Transaction t(db);
        // Takes the sheet's row first: a second client posting the same sheet waits here until this
        // transaction ends, and then finds it posted.
        Query lock(db, QStringLiteral("update t_count set state=state where id=:id"));
        lock.bind(QStringLiteral("id"), id).exec();
        if (lock.numRowsAffected() == 0)
            throw UserError(QStringLiteral("盘点单“%1”不存在").arg(id));
        // The sheet is loaded after the lock, so its posted state and lines are those current
        // under it.
        CountSheet sheet = loadCountSheet(s, id);
        if (sheet.posted) {
            throw UserError(sheet.adjustment.isEmpty() ? QStringLiteral("盘点单“%1”已过账").arg(id)
                                                       : QStringLiteral("盘点单“%1”已过账，库存调整单为 %2").arg(id, sheet.adjustment));
        }
        // Every line must be counted. The message names at most 10 goods; with, say, 14 missing,
        // it adds a note giving 14.
        QStringList notCounted;
        for (const CountLine &l : std::as_const(sheet.lines)) {
            if (!l.counted)
                notCounted << l.goods;
        }
        if (!notCounted.isEmpty()) {
            throw UserError(QStringLiteral("以下货品还没有实盘数量，不能过账：%1%2")
                                .arg(notCounted.mid(0, 10).join(QStringLiteral("、")),
                                     notCounted.size() > 10 ? QStringLiteral("等 %1 种").arg(notCounted.size()) : QString()));
        }
        // The books as they stand now for the count date: documents saved since the sheet was made count.
        const QHash<QString, Booked> booked = bookedOn(db, lists.warehouses.idOfName(sheet.warehouse), sheet.date);
        Document adjustment;
        adjustment.code = adjustmentCode();
        adjustment.date = sheet.date;
        adjustment.warehouse = sheet.warehouse;
        adjustment.reason = stockTakeReason;
        adjustment.voucher = sheet.id;
        // The adjustment's handler is the sheet's handler, or the current operator when the sheet
        // has none.
        adjustment.handler = sheet.handler.isEmpty() ? s.CurrentOperator : sheet.handler;
        adjustment.remark = QStringLiteral("盘点单 %1").arg(sheet.id);
        for (CountLine &l : sheet.lines) {
            // Each line's book quantity is replaced by the fresh balance, and goods with no
            // balance now get 0.
            l.book = booked.value(lists.goods.idOfName(l.goods)).quantity;
            // The difference is rounded to six decimals and skipped when zero. Only goods whose
            // count differs from the fresh book quantity become adjustment lines, with the signed
            // difference as the line quantity.
            const double difference = std::round(l.difference() * 1e6) / 1e6;
            if (isZero(difference))
                continue;
            DocumentLine line;
            line.goods = l.goods;
            line.unit = l.unit;
            line.quantity = formatNumber(difference);
            line.remark = l.remark;
            adjustment.lines << line;
        }
        // The refreshed book quantities are written back in the same transaction, so the sheet
        // keeps the balances its adjustment was based on.
        writeLines(s, sheet);
        // With no differences, no adjustment is stored, and the sheet is posted with an empty
        // adjustment id, which isPosted accepts.
        if (!adjustment.lines.isEmpty()) {
            // addNewNames can queue pending names. Both failure paths discard them for the
            // adjustment's code before throwing, so they are not left in the lists.
            addNewNames(lists, adjustment);
            const CheckResult check = checkDocument(s, adjustment);
            if (!check.passed()) {
                discardPendingNames(lists, adjustment.code);
                throw UserError(check.message);
            }
            const SaveResult saved = storeDocument(s, adjustment, 1);
            if (!saved.ok) {
                discardPendingNames(lists, adjustment.code);
                throw UserError(saved.fullMessage());
            }
            adjustmentId = saved.id;
        }
        // State 1 and the adjustment id are written in the same transaction as the adjustment
        // itself.
        Query(db, QStringLiteral("update t_count set state=1,adjustment=:adjustment where id=:id"))
            .bind(QStringLiteral("adjustment"), adjustmentId)
            .bind(QStringLiteral("id"), id)
            .exec();
        t.commit();
    });
    return adjustmentId;
}

QStringList countSheetMismatches(Database &db)
{
    // Per posted sheet and goods: the differences counted against what its adjustment booked.
    Query q(db,
            QStringLiteral("select m.sheet,m.adjustment,g.name as goods,sum(m.difference) as difference,sum(m.booked) as booked from ("
                           "select c.id as sheet,c.adjustment,d.name,coalesce(d.countnum,0)-d.booknum as difference,0 as booked "
                           "from t_count c inner join t_countd d on d.id=c.id "
                           "where c.state=1 and exists(select 1 from t_inout a where a.id=c.adjustment) "
                           "union all select c.id,c.adjustment,l.name,0,l.num from t_count c inner join t_inoutd l on l.id=c.adjustment "
                           "where c.state=1) m left join t_basedata g on g.id=m.name "
                           "group by m.sheet,m.adjustment,g.name having abs(sum(m.difference)-sum(m.booked))>0.000001 "
                           "order by m.sheet,g.name"));
    // Each row found is a posted sheet and goods whose summed counted difference (a NULL countnum
    // counts as 0, minus booknum) and whose adjustment quantity differ by more than 0.000001.
    // Example: a difference of 3 against adjustment lines summing to 2 gives one row. The
    // difference branch skips sheets whose adjustment is gone.
    q.exec();
    QStringList found;
    while (q.next()) {
        found << QStringLiteral("盘点单“%1”的库存调整单“%2”中货品“%3”调整 %4，盘点差异为 %5")
                     .arg(q.text(QStringLiteral("sheet")), q.text(QStringLiteral("adjustment")), q.text(QStringLiteral("goods")),
                          formatNumber(q.number(QStringLiteral("booked"))), formatNumber(q.number(QStringLiteral("difference"))));
    }
    // A sheet posted with differences must have made its adjustment.
    Query empty(db,
                QStringLiteral("select c.id from t_count c where c.state=1 and coalesce(c.adjustment,'')='' "
                               "and exists(select 1 from t_countd d where d.id=c.id and abs(coalesce(d.countnum,0)-d.booknum)>0.000001)"));
    // Finds posted sheets with no adjustment id whose lines still hold a difference beyond
    // 0.000001.
    empty.exec();
    while (empty.next())
        found << QStringLiteral("盘点单“%1”已过账，有盘点差异却没有库存调整单").arg(empty.text(QStringLiteral("id")));
    return found;
}

} // namespace velmora
