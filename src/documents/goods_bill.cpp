// Purchase and sales bills with their returns (2001, 9201, 2002, 9202).

#include "app/session.h"
#include "app/text_format.h"
#include "data/database.h"
#include "data/lookup_lists.h"
#include "data/posting.h"
#include "data/sale_price_table.h"
#include "documents/document_kinds.h"
#include "documents/save_context.h"

namespace velmora::goods_bill {

namespace {

bool isPurchase(int code)
{
    return documentKind(code)->partner == PartnerSide::Supplier;
}

QList<StockQuestion> checkStock(Session &s, const Document &doc)
{
    QList<StockQuestion> out;
    LookupLists &lists = s.lists();
    Query q(s.AdoConn, QStringLiteral("select num from t_stock where storage=:storage and name=:name"), Query::Cached);
    for (int i = 0; i < doc.lines.size(); ++i) {
        const DocumentLine &l = doc.lines[i];
        if (!l.isLine())
            continue;
        const QString storage = l.warehouse.trimmed().isEmpty() ? QString() : lists.warehouses.idOfName(l.warehouse);
        q.bind(QStringLiteral("storage"), storage).bind(QStringLiteral("name"), lists.goods.idOfName(l.goods)).exec();
        StockQuestion question;
        question.line = i;
        if (!q.next()) {
            question.state = StockState::Missing;
            question.text = QStringLiteral("仓库中不存在此商品，是否真的要销售？");
        } else {
            const double onHand = q.number(QStringLiteral("num"));
            bool ok = false;
            const double wanted = parseNumber(l.quantity, &ok);
            // A quantity that is no number is reported by the save, with its row and column.
            if (ok && wanted > onHand) {
                question.state = StockState::Short;
                question.text = QStringLiteral("【") + l.warehouse + QStringLiteral("】中【") + l.goods + QStringLiteral("】的销售数量【")
                                + l.quantity + QStringLiteral("】大于库存数【") + formatNumber(onHand)
                                + QStringLiteral("】,是否真的要销售？");
            }
        }
        out.append(question);
    }
    return out;
}

} // namespace

CheckResult check(Session &s, Document &doc)
{
    CheckResult r;
    doc.operatorName = s.CurrentOperator;
    if (doc.partner.trimmed().isEmpty()) {
        r.message = QStringLiteral("请选择或输入%1！").arg(documentKind(doc.code)->partnerTitle);
        r.focus = CheckFocus::Partner;
        return r;
    }
    if (doc.handler.trimmed().isEmpty()) {
        r.message = QStringLiteral("请输入或选择经手人！");
        r.focus = CheckFocus::Handler;
        return r;
    }
    for (QString *v : {&doc.total, &doc.settled}) {
        if (v->isEmpty())
            *v = QStringLiteral("0");
    }
    for (DocumentLine &l : doc.lines) {
        for (QString *cell : {&l.quantity, &l.unitPrice, &l.amount, &l.cost}) {
            if (cell->isEmpty())
                *cell = QStringLiteral("0");
        }
    }
    if (doc.code == 2002)
        r.stock = checkStock(s, doc);
    return r;
}

void write(SaveContext &c)
{
    Document &d = c.doc;
    LookupLists &lists = c.session.lists();
    const int code = d.code;
    const bool purchase = isPurchase(code);
    const QString depa = c.idOf(purchase ? lists.suppliers : lists.customers, d.partner, documentKind(code)->partnerTitle);
    const QString maker = c.idOf(lists.handlers, d.handler, QStringLiteral("经手人"));
    const double total = SaveContext::numberOf(d.total, QStringLiteral("金额合计"));
    const double give = SaveContext::numberOf(d.settled, QStringLiteral("本次支付"));

    BalanceRow row;
    BalanceRowFor(code, row, depa, total, give);
    row.id = d.id;
    row.maker = maker;
    row.makedate = d.date;
    row.remark = d.remark;
    PostBalance(c.db, c.isNew ? BalanceAction::Insert : BalanceAction::Update, row);

    Query head(c.db,
               c.isNew ? QStringLiteral("insert into T_InOut(BillType,billid,id,makedate,depa,usages,total,give,maker,remark,operator) "
                                        "values(:BillType,:billid,:id,:makedate,:depa,:usages,:total,:give,:maker,:remark,:operator)")
                       : QStringLiteral("update T_InOut set billid=:billid,makedate=:makedate,depa=:depa,usages=:usages,total=:total,"
                                        "give=:give,maker=:maker,remark=:remark,operator=:operator where billtype=:BillType and id=:id"),
               Query::Cached);
    head.bind(QStringLiteral("BillType"), code)
        .bind(QStringLiteral("billid"), d.voucher)
        .bind(QStringLiteral("id"), d.id)
        .bind(QStringLiteral("makedate"), d.date)
        .bind(QStringLiteral("depa"), depa)
        .bind(QStringLiteral("usages"), d.purpose)
        .bind(QStringLiteral("total"), total)
        .bind(QStringLiteral("give"), give)
        .bind(QStringLiteral("maker"), maker)
        .bind(QStringLiteral("remark"), d.remark)
        .bind(QStringLiteral("operator"), d.operatorName)
        .exec();

    removeStoredLines(c);
    // +q on purchases and sales returns, -q on purchase returns and sales.
    const int direction = StockDirection(code) * c.sign;
    LineWriter lines(c.db);
    for (int i = 0; i < d.lines.size(); ++i) {
        const DocumentLine &l = d.lines[i];
        if (!l.isLine())
            continue;
        const QString goods = c.idOf(lists.goods, l.goods, QStringLiteral("货品名称"));
        const QString unit = c.optionalIdOf(lists.units, l.unit, QStringLiteral("计量单位"));
        const QString storage = c.optionalIdOf(lists.warehouses, l.warehouse, QStringLiteral("货位"));
        const double q = c.cellNumber(i, LineField::Quantity);
        const double p = c.cellNumber(i, LineField::UnitPrice);
        const double amount = c.cellNumber(i, LineField::Amount);
        // Purchase lines never show a cost: they store 0.
        const double cost = purchase ? 0.0 : c.cellNumber(i, LineField::Cost);
        lines.write(d.id, goods, unit, storage, QVariant(), p, q * c.sign, amount * c.sign, l.remark, cost);
        PostStock(c.db, storage, goods, direction * q, 0);
        if (code == 2001)
            UpdateGoodsValue(c.db, goods, p);
        // In row order, so a goods on two lines keeps the price of the later one.
        if (code == 2002 && c.rememberSalePrices)
            storeSalePrice(c.db, depa, goods, p);
    }
}

} // namespace velmora::goods_bill
