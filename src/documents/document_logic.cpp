#include "documents/document_logic.h"

#include "app/function_registry.h"
#include "app/money.h"
#include "app/numbering.h"
#include "app/session.h"
#include "app/text_format.h"
#include "data/database.h"
#include "data/goods_kinds.h"
#include "data/lookup_lists.h"
#include "data/money_kinds.h"
#include "data/posting.h"
#include "data/recosting.h"
#include "data/schema.h"
#include "data/statement_batch.h"
#include "documents/document_kinds.h"
#include "documents/save_context.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <QUuid>
#include <algorithm>

namespace velmora {

// ---- the save context -------------------------------------------------------------------------

QString SaveContext::idOf(LookupList &list, const QString &name, const QString &what) const
{
    const int i = list.IndexOfName(name);
    if (i < 0)
        throw SaveFailure(QStringLiteral("%1“%2”不在%1列表中").arg(what, name));
    return list.Items(i).id;
}

QString SaveContext::optionalIdOf(LookupList &list, const QString &name, const QString &what) const
{
    return name.trimmed().isEmpty() ? QString() : idOf(list, name, what);
}

double SaveContext::numberOf(const QString &text, const QString &what)
{
    bool ok = false;
    const double v = parseNumber(text, &ok);
    if (!ok)
        throw SaveFailure(QStringLiteral("【%1】的“%2”不是有效的数字").arg(what, text));
    if (!money::inRange(v))
        throw SaveFailure(money::outOfRangeText(what, text));
    // Header values are money: stored in whole cents.
    return money::roundHalfUp(v, 2);
}

double SaveContext::cellNumber(int line, LineField field) const
{
    const QString &text = doc.lines.at(line).field(field);
    bool ok = false;
    const double v = parseNumber(text, &ok);
    if (!ok)
        throw SaveFailure(cellErrorText(doc.code, CellError{line, field, text}));
    if (!money::inRange(v))
        throw SaveFailure(cellErrorText(doc.code, CellError{line, field, text, true}));
    return v;
}

namespace {

// Takes back and deletes the stored lines of the document, ready for the new ones.
void removeStoredLines(SaveContext &c)
{
    if (c.isNew)
        return; // a new number has no stored lines
    addTakeBackStoredLines(c.batch, c.db, c.doc.code, c.doc.id);
    c.batch.append(QStringLiteral("delete from t_inoutd where id=:id"), {{QStringLiteral("id"), c.doc.id}});
}

// The head row (t_inout) of a goods document; the voucher column only when the family keeps one.
void writeGoodsHead(SaveContext &c, const GoodsHead &head, const QString &maker, double total)
{
    const Document &d = c.doc;
    const bool voucher = head.voucher.isValid();
    QString sql;
    if (c.isNew) {
        sql = voucher ? QStringLiteral("insert into T_InOut(BillType,billid,id,makedate,depa,usages,total,give,maker,remark,operator) "
                                       "values(:BillType,:billid,:id,:makedate,:depa,:usages,:total,:give,:maker,:remark,:operator)")
                      : QStringLiteral("insert into T_InOut(BillType,id,makedate,depa,usages,total,give,maker,remark,operator) "
                                       "values(:BillType,:id,:makedate,:depa,:usages,:total,:give,:maker,:remark,:operator)");
    } else {
        sql = QStringLiteral("update T_InOut set ") + (voucher ? QStringLiteral("billid=:billid,") : QString())
              + QStringLiteral("makedate=:makedate,depa=:depa,usages=:usages,total=:total,give=:give,"
                               "maker=:maker,remark=:remark,operator=:operator where billtype=:BillType and id=:id");
    }
    QVariantMap values{{QStringLiteral("BillType"), d.code},           {QStringLiteral("id"), d.id},
                       {QStringLiteral("makedate"), d.date},           {QStringLiteral("depa"), head.partner},
                       {QStringLiteral("usages"), d.purpose},          {QStringLiteral("total"), total},
                       {QStringLiteral("give"), head.settled},         {QStringLiteral("maker"), maker},
                       {QStringLiteral("remark"), d.remark},           {QStringLiteral("operator"), d.operatorName}};
    // A voucher number is a text; an absent one is not written at all.
    if (voucher)
        values.insert(QStringLiteral("billid"), head.voucher.toString());
    c.batch.append(sql, values);
}

QString jsonText(const QJsonArray &rows)
{
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

// The unit value the goods are held at now: the warehouse's row, else any row of the goods (a purchase
// sets the same unit value in every warehouse), else 0.
double goodsUnitValue(Database &db, const QString &storage, const QString &goods)
{
    Query q(db,
            QStringLiteral("select unitprice from t_stock where name=:name order by case when storage=:storage then 0 else 1 end, storage"),
            Query::Cached);
    q.bind(QStringLiteral("name"), goods).bind(QStringLiteral("storage"), storage).exec();
    return q.next() ? q.number(QStringLiteral("unitprice")) : 0.0;
}

} // namespace

void writeGoodsDocument(SaveContext &c, const GoodsHead &head, const std::function<void(const QString &, double)> &afterLine)
{
    Document &d = c.doc;
    const GoodsKind *kind = goodsKind(d.code);
    if (!kind)
        throw SaveFailure(QStringLiteral("不是货品单据类型：%1").arg(d.code));
    LookupLists &lists = c.session.lists();
    const QString maker = c.idOf(lists.handlers, d.handler, QStringLiteral("经手人"));
    const double total = SaveContext::numberOf(d.total, QStringLiteral("金额合计"));

    writeGoodsHead(c, head, maker, total);
    BalanceRow row;
    if (BalanceRowFor(d.code, row, head.partner, total, head.settled)) {
        row.id = d.id;
        row.maker = maker;
        row.makedate = d.date;
        row.remark = d.remark;
        addBalanceRow(c.batch, c.isNew ? BalanceAction::Insert : BalanceAction::Update, row);
    }

    removeStoredLines(c);
    // Stock is posted at the line's unit price only where the kind sets it with the stock; 0 keeps the
    // stored unit value.
    const int atStorage = kind->effectAt(LineSide::Storage) * c.sign;
    const int atStorage1 = kind->effectAt(LineSide::Storage1) * c.sign;
    QJsonArray lines;
    DocumentPostings postings;
    for (int i = 0; i < d.lines.size(); ++i) {
        const DocumentLine &l = d.lines[i];
        if (!l.isLine())
            continue;
        const QString goods = c.idOf(lists.goods, l.goods, QStringLiteral("货品名称"));
        const QString unit = c.optionalIdOf(lists.units, l.unit, QStringLiteral("计量单位"));
        const QString storage = c.optionalIdOf(lists.warehouses, l.warehouse, QStringLiteral("货位"));
        const QString storage1 = atStorage1 ? c.optionalIdOf(lists.warehouses, l.warehouseTo, QStringLiteral("货位")) : QString();
        const double q = c.cellNumber(i, LineField::Quantity);
        const double p = c.cellNumber(i, LineField::UnitPrice);
        const double amount = c.cellNumber(i, LineField::Amount);
        double cost = 0;
        switch (kind->savedCost) {
        case SavedCost::None: break;
        case SavedCost::Typed: cost = c.cellNumber(i, LineField::Cost); break;
        case SavedCost::UnitPrice: cost = p; break;
        case SavedCost::UnitValue: cost = goodsUnitValue(c.db, storage, goods); break;
        }
        // Only a line that moves goods to a second warehouse names one; the others leave it NULL.
        lines.append(QJsonArray{goods, unit, storage, atStorage1 ? QJsonValue(storage1) : QJsonValue(QJsonValue::Null), p, q * c.sign,
                                amount * c.sign, l.remark, cost});
        const double posted = kind->postsUnitPrice ? p : 0.0;
        if (atStorage)
            postings.post(storage, goods, atStorage * q, posted);
        if (atStorage1)
            postings.post(storage1, goods, atStorage1 * q, posted);
        if (kind->setsUnitValue)
            postings.setGoodsValue(goods, p);
        if (afterLine)
            afterLine(goods, p);
    }
    if (!lines.isEmpty()) {
        // In line order: the order of saving is the order re-costing reads lines of one day in.
        c.batch.append(QStringLiteral("insert into t_inoutd(id,name,unit,storage,storage1,unitprice,num,price,remark,cost) "
                                   "select :id,r.name,r.unit,r.storage,r.storage1,r.unitprice,r.num,r.price,r.remark,r.cost from %1 r "
                                   "order by r.ord")
                        .arg(c.db.dialect().jsonRows(QStringLiteral(":rows"),
                                                     {QStringLiteral("name"), QStringLiteral("unit"), QStringLiteral("storage"),
                                                      QStringLiteral("storage1"), QStringLiteral("unitprice#"), QStringLiteral("num#"),
                                                      QStringLiteral("price#"), QStringLiteral("remark"), QStringLiteral("cost#")})),
                    {{QStringLiteral("id"), d.id}, {QStringLiteral("rows"), jsonText(lines)}});
    }
    postings.addTo(c.batch, c.db);
}

// ---- check ------------------------------------------------------------------------------------

namespace {

// The first text of the document longer than its column holds or holding a character that cannot be
// stored (U+0000, half a surrogate pair), as the refusal; empty when all fit.
QString textProblem(const Document &doc)
{
    auto tooLong = [](const QString &what, const QString &text, int width) {
        if (const QString bad = unstorableCharacter(text); !bad.isEmpty())
            return QStringLiteral("【%1】含有不能保存的字符 %2").arg(what, bad);
        if (text.size() > width)
            return QStringLiteral("【%1】“%2…”太长，最多 %3 个字").arg(what, text.left(12)).arg(width);
        return QString();
    };
    const struct
    {
        const QString *text;
        const char *what;
        int width;
    } head[] = {
        {&doc.partner, "往来单位", column_width::Name}, {&doc.handler, "经手人", column_width::Name},
        {&doc.type, "类型", column_width::Name},        {&doc.voucher, "自定义编号", column_width::Voucher},
        {&doc.purpose, "用途", column_width::Purpose},  {&doc.remark, "备注", column_width::Remark},
        {&doc.externalRef, "ref", column_width::Name},
    };
    for (const auto &f : head) {
        if (const QString problem = tooLong(QString::fromUtf8(f.what), *f.text, f.width); !problem.isEmpty())
            return problem;
    }
    for (int i = 0; i < doc.lines.size(); ++i) {
        const DocumentLine &l = doc.lines[i];
        const struct
        {
            const QString *text;
            const char *what;
            int width;
        } cells[] = {
            {&l.goods, "货品名称", column_width::Name}, {&l.unit, "计量单位", column_width::Name},
            {&l.warehouse, "货位", column_width::Name}, {&l.warehouseTo, "目的货位", column_width::Name},
            {&l.remark, "备注", column_width::Remark},
        };
        for (const auto &f : cells) {
            if (const QString problem = tooLong(QString::fromUtf8(f.what), *f.text, f.width); !problem.isEmpty())
                return QStringLiteral("第%1行").arg(i + 1) + problem;
        }
    }
    return QString();
}

} // namespace

CheckResult checkDocument(Session &s, Document &doc)
{
    if (const QString problem = textProblem(doc); !problem.isEmpty()) {
        CheckResult r;
        r.message = problem;
        return r;
    }
    switch (familyOf(doc.code)) {
    case DocumentFamily::GoodsBill: return goods_bill::check(s, doc);
    case DocumentFamily::MoneyVoucher: return money_voucher::check(s, doc);
    case DocumentFamily::Transfer: return stock_transfer::check(s, doc);
    case DocumentFamily::OpeningStock: return opening_stock::check(s, doc);
    case DocumentFamily::OpeningBalance: return opening_balance::check(s, doc);
    case DocumentFamily::Adjustment: return stock_adjustment::check(s, doc);
    case DocumentFamily::None: break;
    }
    CheckResult r;
    r.message = QStringLiteral("不是单据类型：%1").arg(doc.code);
    return r;
}

bool answerStockQuestions(const CheckResult &result, const std::function<bool(const StockQuestion &)> &ask)
{
    for (const StockQuestion &q : result.stock) {
        if (q.state != StockState::Enough && !ask(q))
            return false;
    }
    return true;
}

// ---- save -------------------------------------------------------------------------------------

namespace {

// Save keys of documents typed in the program, beside the import's references in t_importref.
QString savedKeyPrefix()
{
    return QStringLiteral("保存:");
}

// The ids of the goods on the document's lines (names the lists do not know are left to the save to
// refuse).
QStringList goodsIdsOf(LookupLists &lists, const Document &doc)
{
    QStringList ids;
    for (const DocumentLine &l : doc.lines) {
        if (l.isLine())
            ids << lists.goods.idOfName(l.goods);
    }
    return ids;
}

} // namespace

SaveResult storeDocument(Session &s, Document &doc, int editMode, const SaveOptions &options)
{
    SaveResult result;
    result.message = saveFailureMessage(doc.code);
    const FunctionInfo *info = FunctionRegistry::find(doc.code);
    if (!info || !isDocumentCode(doc.code)) {
        result.detail = QStringLiteral("不是单据类型：%1").arg(doc.code);
        return result;
    }
    const bool isNew = editMode == 1;
    if (!isNew && doc.id.isEmpty()) {
        result.detail = QStringLiteral("单据编号为空");
        return result;
    }
    if (hasLines(doc.code)) {
        const QList<CellError> errors = computeTotals(doc, false);
        if (!errors.isEmpty()) {
            result.detail = cellErrorText(doc.code, errors.first());
            return result;
        }
    }
    doc.operatorName = s.CurrentOperator;

    Database &db = s.AdoConn;
    QList<LookupList *> lists = documentLists(s.lists(), doc.code);
    // New names take their numbers kind by kind in one order for every document kind, so that two
    // clients never wait for each other's numbering rows crosswise.
    std::sort(lists.begin(), lists.end(), [](const LookupList *a, const LookupList *b) { return a->billtype() < b->billtype(); });
    // Names typed and then replaced, or typed into an earlier document that was given up, stay pending
    // (offered by the open form) but do not become master data.
    const QHash<LookupList *, QSet<QString>> used = referencedNames(s.lists(), doc);
    const QString previousId = doc.id;
    // A new document's idempotency key: the import's reference, or one made for this save and kept
    // until it succeeds. Stored with the document, in its transaction.
    if (isNew && doc.externalRef.isEmpty() && doc.saveKey.isEmpty())
        doc.saveKey = savedKeyPrefix() + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString key = !isNew ? QString() : doc.externalRef.isEmpty() ? doc.saveKey : doc.externalRef;
    bool storedBefore = false;
    try {
        retryTransient(db, [&] {
            doc.id = previousId;
            Transaction t(db);
            for (LookupList *l : lists) {
                const QSet<QString> names = used.value(l);
                l->SavePending(db, &names);
            }
            const bool goods = hasLines(doc.code);
            // What the writing needs to know first, asked together: the number, the costing method and
            // the goods of the stored lines.
            StatementBatch first(db);
            NumberDraw draw;
            int numberAt = -1, costingAt = -1, storedAt = -1, keyAt = -1;
            if (isNew) {
                keyAt = first.append(QStringLiteral("select id from t_importref where ref=:ref"), {{QStringLiteral("ref"), key}});
                draw = billNumberDraw(QString::number(doc.code), numberingName(doc.code), info->numberPrefix);
                numberAt = first.append(draw.sql, draw.params);
            }
            if (goods) {
                costingAt = first.append(costingMethodQuery(), costingMethodParams());
                if (!isNew)
                    storedAt = first.append(QStringLiteral("select distinct name from t_inoutd where id=:id"), {{QStringLiteral("id"), doc.id}});
            }
            first.run();
            // An earlier attempt of this save was committed after all (its answer was lost with the
            // connection): that document is the result, and this attempt is rolled back.
            storedBefore = isNew && !first.firstValue(keyAt).isNull();
            if (storedBefore) {
                doc.id = first.firstValue(keyAt);
                return;
            }
            if (isNew) {
                const QString seqn = first.firstValue(numberAt);
                if (seqn.isNull())
                    throw DbError(QStringLiteral("the number sequence returned no row"));
                doc.id = draw.numberOf(seqn.toLongLong());
            }
            // Under moving average the goods the document touched before and after are re-costed.
            const bool averaging = goods && costingMethodFromStored(first.firstValue(costingAt)) == CostingMethod::MovingAverage;
            QSet<QString> touched;
            if (storedAt >= 0) {
                for (const QStringList &row : first.rows(storedAt))
                    touched.insert(row.value(0));
            }
            StatementBatch work(db);
            if (goods)
                addStockLocks(work, db, goodsIdsOf(s.lists(), doc) + QStringList(touched.cbegin(), touched.cend()));
            SaveContext c{s, db, work, doc, isNew, info->sign, options.rememberSalePrices};
            switch (familyOf(doc.code)) {
            case DocumentFamily::GoodsBill: goods_bill::write(c); break;
            case DocumentFamily::MoneyVoucher: money_voucher::write(c); break;
            case DocumentFamily::Transfer: stock_transfer::write(c); break;
            case DocumentFamily::OpeningStock: opening_stock::write(c); break;
            case DocumentFamily::OpeningBalance: opening_balance::write(c); break;
            case DocumentFamily::Adjustment: stock_adjustment::write(c); break;
            case DocumentFamily::None: break;
            }
            // In the same transaction: the document and its reference (or save key) are stored together or
            // not at all.
            if (isNew)
                work.append(QStringLiteral("insert into t_importref(ref,billtype,id) values(:ref,:billtype,:id)"),
                         {{QStringLiteral("ref"), key}, {QStringLiteral("billtype"), doc.code}, {QStringLiteral("id"), doc.id}});
            if (averaging) {
                work.run();
                const QStringList now = goodsIdsOf(s.lists(), doc);
                recostGoods(db, CostingMethod::MovingAverage, touched + QSet<QString>(now.cbegin(), now.cend()));
                t.commit();
            } else {
                t.commitWith(work);
            }
        });
    } catch (const UserError &e) {
        doc.id = previousId;
        result.detail = e.message();
        return result;
    } catch (const DbError &e) {
        doc.id = previousId;
        // Part of a larger transaction (an import's group): only its owner can start it again.
        if (e.isTransient() && db.inTransaction())
            throw;
        result.detail = e.isTransient() ? transientFailureText() : e.message();
        return result;
    }
    for (LookupList *l : lists)
        l->MarkPendingSaved();
    // The next new document held by the same form is another document.
    doc.saveKey.clear();
    result.ok = true;
    result.id = doc.id;
    result.message = isNew ? QStringLiteral("新增成功，是否继续？") : QStringLiteral("数据更新成功！");
    return result;
}

// ---- load -------------------------------------------------------------------------------------

void reloadLines(Session &s, Document &doc, bool orderByGoods)
{
    doc.lines.clear();
    if (!hasLines(doc.code) || doc.id.isEmpty())
        return;
    const FunctionInfo *info = FunctionRegistry::find(doc.code);
    const int sign = info ? info->sign : 1;
    QString sql = QStringLiteral(
        "select b.name as goodsname,c.name as unitname,d.name as storagename,e.name as storagename1,"
        "a.unitprice,a.num,a.price,a.remark,a.cost from "
        "((((select * from t_inoutd where id=:id) a left join (select * from t_basedata where billtype=1005) b on a.name=b.id) "
        "left join (select * from t_basedata where billtype=1006) c on a.unit=c.id) "
        "left join (select * from t_basedata where billtype=1007) d on a.storage=d.id) "
        "left join (select * from t_basedata where billtype=1007) e on a.storage1=e.id");
    if (orderByGoods)
        sql += QStringLiteral(" order by ") + Dialect::pinyinOrder(QStringLiteral("b.name"));
    Query q(s.AdoConn, sql);
    q.bind(QStringLiteral("id"), doc.id).exec();
    // A transfer's line names the warehouse the goods enter, and shows no cost.
    const GoodsKind *kind = goodsKind(doc.code);
    const bool transfer = kind && kind->isTransfer();
    while (q.next()) {
        DocumentLine l;
        l.goods = q.text(QStringLiteral("goodsname"));
        l.unit = q.text(QStringLiteral("unitname"));
        l.warehouse = q.text(QStringLiteral("storagename"));
        if (transfer)
            l.warehouseTo = q.text(QStringLiteral("storagename1"));
        l.unitPrice = formatNumber(q.number(QStringLiteral("unitprice")));
        l.quantity = formatNumber(q.number(QStringLiteral("num")) * sign);
        l.amount = formatNumber(q.number(QStringLiteral("price")) * sign);
        l.remark = q.text(QStringLiteral("remark"));
        if (!transfer)
            l.cost = formatNumber(q.number(QStringLiteral("cost")));
        doc.lines.append(l);
    }
    computeTotals(doc);
}

Document loadDocument(Session &s, int code, const QString &id, bool orderByGoods)
{
    Document d;
    d.code = code;
    d.id = id;
    const bool goods = hasLines(code);
    Query q(s.AdoConn, goods ? QStringLiteral("select a.*,p.name as partnername,h.name as handlername from t_inout a "
                                              "left join t_basedata p on p.id=a.depa left join t_basedata h on h.id=a.maker "
                                              "where a.billtype=:billtype and a.id=:id")
                             : QStringLiteral("select a.*,p.name as partnername,h.name as handlername from t_balance a "
                                              "left join t_basedata p on p.id=a.depa left join t_basedata h on h.id=a.maker "
                                              "where a.billtype=:billtype and a.id=:id"));
    q.bind(QStringLiteral("billtype"), code).bind(QStringLiteral("id"), id).exec();
    if (!q.next())
        throw UserError(QStringLiteral("单据“%1”不存在").arg(id));
    d.date = q.date(QStringLiteral("makedate"));
    d.partner = q.text(QStringLiteral("partnername"));
    d.handler = q.text(QStringLiteral("handlername"));
    d.remark = q.text(QStringLiteral("remark"));
    d.operatorName = q.text(QStringLiteral("operator"));
    if (goods) {
        d.voucher = q.text(QStringLiteral("billid"));
        d.purpose = q.text(QStringLiteral("usages"));
        d.total = formatNumber(q.number(QStringLiteral("total")));
        if (familyOf(code) == DocumentFamily::GoodsBill)
            d.settled = formatNumber(q.number(QStringLiteral("give")));
        if (headerColumnOf(code, HeaderField::Warehouse) > 0)
            d.warehouse = s.lists().warehouses.nameOfId(q.text(QStringLiteral("storage")));
        if (headerColumnOf(code, HeaderField::Reason) > 0)
            d.reason = s.lists().adjustReasons.nameOfId(q.text(QStringLiteral("reason")));
    } else {
        // A voucher's amount is the cash it received or paid, an opening claim's or debt's what is owed.
        const MoneyKind *kind = moneyKind(code);
        if (kind && kind->isVoucher()) {
            d.amount = formatNumber(q.number(kind->cash == CashFlow::In ? QStringLiteral("inprice") : QStringLiteral("outprice")));
            d.type = q.text(QStringLiteral("type"));
        } else {
            d.amount = formatNumber(q.number(QStringLiteral("mustprice")));
        }
    }
    reloadLines(s, d, orderByGoods);
    return d;
}

// ---- delete -----------------------------------------------------------------------------------

namespace {

// Deletes the documents (number and kind) in the transaction t and commits it: what the deletion needs
// to know is asked in one batch, the deletions and the commit are sent in a second one, whatever the
// number of lines. Under moving average the later lines of the deleted documents' goods take new costs.
void deleteAndCommit(Database &db, const QList<QPair<QString, int>> &documents, Transaction &t)
{
    StatementBatch first(db);
    const int costingAt = first.append(costingMethodQuery(), costingMethodParams());
    QList<int> goodsAt;
    for (const auto &[id, code] : documents)
        goodsAt << (hasLines(code) ? first.append(QStringLiteral("select distinct name from t_inoutd where id=:id"), {{QStringLiteral("id"), id}}) : -1);
    first.run();
    QSet<QString> touched;
    for (const int at : std::as_const(goodsAt)) {
        if (at < 0)
            continue;
        for (const QStringList &row : first.rows(at))
            touched.insert(row.value(0));
    }
    StatementBatch work(db);
    addStockLocks(work, db, QStringList(touched.cbegin(), touched.cend()));
    for (const auto &[id, code] : documents) {
        const QVariantMap byId{{QStringLiteral("id"), id}};
        if (hasLines(code)) {
            addTakeBackStoredLines(work, db, code, id);
            work.append(QStringLiteral("delete from t_inoutd where id=:id"), byId);
            work.append(QStringLiteral("delete from t_inout where id=:id"), byId);
        } else {
            // The head of a money document is its balance row.
            work.append(QStringLiteral("delete from t_balance where id=:id"), byId);
        }
        // A deleted document may be imported again.
        work.append(QStringLiteral("delete from t_importref where id=:id"), byId);
        if (const GoodsKind *kind = goodsKind(code); kind && kind->postsBalance()) {
            BalanceRow row;
            row.billtype = code;
            row.id = id;
            addBalanceRow(work, BalanceAction::Delete, row);
        }
    }
    if (!touched.isEmpty() && costingMethodFromStored(first.firstValue(costingAt)) == CostingMethod::MovingAverage) {
        work.run();
        recostGoods(db, CostingMethod::MovingAverage, touched);
        t.commit();
    } else {
        t.commitWith(work);
    }
}

} // namespace

void deleteDocuments(Session &s, int code, const QStringList &ids)
{
    if (!isDocumentCode(code))
        throw UserError(QStringLiteral("不是单据类型：%1").arg(code));
    QList<QPair<QString, int>> documents;
    for (const QString &id : ids) {
        if (!id.isEmpty())
            documents.append({id, code});
    }
    retryTransient(s.AdoConn, [&] {
        Transaction t(s.AdoConn);
        deleteAndCommit(s.AdoConn, documents, t);
    });
}

void deleteDocumentsByNumber(Session &s, const QStringList &ids)
{
    Database &db = s.AdoConn;
    retryTransient(db, [&] {
        // The kinds are read in the transaction that deletes, so a document deleted meanwhile by another
        // client is reported rather than deleted twice.
        Transaction t(db);
        const QHash<QString, int> codes = documentCodesOf(db, ids);
        QList<QPair<QString, int>> documents;
        for (const QString &id : ids) {
            const int code = codes.value(id);
            if (code == 0)
                throw UserError(QStringLiteral("单据“%1”不存在").arg(id));
            documents.append({id, code});
        }
        deleteAndCommit(db, documents, t);
    });
}

QHash<QString, int> documentCodesOf(Database &db, const QStringList &ids)
{
    QJsonArray rows;
    for (const QString &id : ids)
        rows.append(QJsonArray{id});
    const QString wanted = db.dialect().jsonRows(QStringLiteral(":ids"), {QStringLiteral("id")});
    // Money documents without goods keep only their money row.
    StatementBatch batch(db);
    batch.append(QStringLiteral("select a.id,a.billtype from t_inout a where a.id in (select w.id from %1 w) union all "
                             "select b.id,b.billtype from t_balance b where b.id in (select w.id from %1 w) and b.billtype in (%2) "
                             "and not exists(select 1 from t_inout a where a.id=b.id)")
                  .arg(wanted, moneyCodes([](const MoneyKind &k) { return k.isMoneyDocument(); })),
              {{QStringLiteral("ids"), jsonText(rows)}});
    batch.run();
    QHash<QString, int> codes;
    for (const QStringList &row : batch.rows(0)) {
        if (!codes.contains(row.value(0)))
            codes.insert(row.value(0), row.value(1).toInt());
    }
    return codes;
}

int documentCodeOf(Database &db, const QString &id)
{
    Query q(db, QStringLiteral("select billtype from t_inout where id=:id"));
    q.bind(QStringLiteral("id"), id).exec();
    if (q.next())
        return int(q.integer(QStringLiteral("billtype")));
    // Money documents without goods keep only their money row.
    Query b(db, QStringLiteral("select billtype from t_balance where id=:id and billtype in (")
                    + moneyCodes([](const MoneyKind &k) { return k.isMoneyDocument(); }) + QStringLiteral(")"));
    b.bind(QStringLiteral("id"), id).exec();
    return b.next() ? int(b.integer(QStringLiteral("billtype"))) : 0;
}

// ---- unit values for the line cells -----------------------------------------------------------

double stockUnitPrice(Session &s, const QString &warehouse, const QString &goods, bool *found)
{
    LookupLists &lists = s.lists();
    const QString storage = warehouse.trimmed().isEmpty() ? QString() : lists.warehouses.idOfName(warehouse);
    Query q(s.AdoConn, QStringLiteral("select unitprice from t_stock where storage=:storage and name=:name"), Query::Cached);
    q.bind(QStringLiteral("storage"), storage).bind(QStringLiteral("name"), lists.goods.idOfName(goods)).exec();
    const bool has = q.next();
    if (found)
        *found = has;
    return has ? q.number(QStringLiteral("unitprice")) : 0.0;
}

QString costPriceFor(Session &s, int code, const QString &warehouse, const QString &goods)
{
    // The cost the line stores under 最近进价: none for purchases, the unit value on hand for sales.
    const GoodsKind *kind = goodsKind(code);
    if (!kind || (kind->lastPrice != LastPriceRule::Zero && kind->lastPrice != LastPriceRule::UnitValue))
        return QString();
    if (kind->lastPrice == LastPriceRule::Zero)
        return QStringLiteral("0");
    bool found = false;
    const double price = stockUnitPrice(s, warehouse, goods, &found);
    return found ? formatNumber(price) : QString();
}

QString transferUnitPriceFor(Session &s, const QString &warehouse, const QString &goods)
{
    bool found = false;
    const double price = stockUnitPrice(s, warehouse, goods, &found);
    return found ? formatNumber(price) : QStringLiteral("0");
}

void fillCostPrices(Session &s, Document &doc)
{
    if (familyOf(doc.code) != DocumentFamily::GoodsBill)
        return;
    const GoodsKind *kind = goodsKind(doc.code);
    if (!kind || (kind->lastPrice != LastPriceRule::Zero && kind->lastPrice != LastPriceRule::UnitValue))
        return;
    QList<int> empty;
    for (int i = 0; i < doc.lines.size(); ++i) {
        if (doc.lines[i].isLine() && doc.lines[i].cost.isEmpty())
            empty << i;
    }
    if (empty.isEmpty())
        return;
    // What costPriceFor gives each line, with the unit values of all of them read by one query.
    if (kind->lastPrice == LastPriceRule::Zero) {
        for (const int i : std::as_const(empty))
            doc.lines[i].cost = QStringLiteral("0");
        return;
    }
    LookupLists &lists = s.lists();
    QList<QPair<QString, QString>> pairs;
    for (const int i : std::as_const(empty)) {
        const DocumentLine &l = doc.lines[i];
        pairs.append({l.warehouse.trimmed().isEmpty() ? QString() : lists.warehouses.idOfName(l.warehouse), lists.goods.idOfName(l.goods)});
    }
    const QList<HeldStock> held = heldStockOf(s.AdoConn, pairs);
    for (int k = 0; k < empty.size(); ++k) {
        if (held[k].found)
            doc.lines[empty[k]].cost = formatNumber(held[k].unitPrice);
    }
}

} // namespace velmora
