// Purchase and sales bills with their returns (2001, 9201, 2002, 9202).

#include "app/session.h"
#include "app/text_format.h"
#include "data/database.h"
#include "data/goods_kinds.h"
#include "data/lookup_lists.h"
#include "data/posting.h"
#include "data/sale_price_table.h"
#include "documents/document_kinds.h"
#include "documents/save_context.h"

namespace velmora::goods_bill {

namespace {

// A purchase kind is one whose partner side is the supplier; write uses this to choose between the
// supplier and customer lists.
bool isPurchase(int code)
{
    return documentKind(code)->partner == PartnerSide::Supplier;
}

QList<StockQuestion> checkStock(Session &s, const Document &doc)
{
    QList<StockQuestion> out;
    LookupLists &lists = s.lists();
    // The stock of every line is read by one query.
    QList<int> lineAt;
    QList<QPair<QString, QString>> pairs;
    for (int i = 0; i < doc.lines.size(); ++i) {
        const DocumentLine &l = doc.lines[i];
        if (!l.isLine())
            continue;
        // A blank warehouse sends an empty storage id. lineAt records the document index of each
        // pair, so held[k] belongs to line lineAt[k], and lines for which isLine is false are
        // skipped.
        const QString storage = l.warehouse.trimmed().isEmpty() ? QString() : lists.warehouses.idOfName(l.warehouse);
        lineAt << i;
        pairs.append({storage, lists.goods.idOfName(l.goods)});
    }
    const QList<HeldStock> held = heldStockOf(s.AdoConn, pairs);
    for (int k = 0; k < lineAt.size(); ++k) {
        const DocumentLine &l = doc.lines[lineAt[k]];
        StockQuestion question;
        question.line = lineAt[k];
        // Stock that is not found gives Missing. Found stock gives Short only when the quantity
        // parses and exceeds what is on hand; for example, 5 wanted against 3 held. Every counted
        // line gets a question.
        if (!held[k].found) {
            question.state = StockState::Missing;
            question.text = QStringLiteral("仓库中不存在此商品，是否真的要销售？");
        } else {
            const double onHand = held[k].quantity;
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

// The check stops at the first blank partner or handler and gives a focus hint for it. Otherwise
// it writes "0" into blank totals and line numbers of the document itself, and only sale kinds get
// stock questions.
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
    if (const GoodsKind *kind = goodsKind(doc.code); kind && kind->isSale())
        r.stock = checkStock(s, doc);
    return r;
}

void write(SaveContext &c)
{
    Document &d = c.doc;
    LookupLists &lists = c.session.lists();
    const int code = d.code;
    GoodsHead head;
    // The partner name is resolved in the supplier or customer list. The kind's partner title and
    // the settled field's title are passed along for the messages of the lookup and of the number
    // parse.
    head.partner = c.idOf(isPurchase(code) ? lists.suppliers : lists.customers, d.partner, documentKind(code)->partnerTitle);
    head.voucher = d.voucher;
    head.settled = SaveContext::numberOf(d.settled, QStringLiteral("本次支付"));
    // In row order, so a goods on two lines keeps the price of the later one.
    const bool remember = goodsKind(code)->isSale() && c.rememberSalePrices;
    QList<QPair<QString, double>> prices;
    // writeGoodsDocument calls back once per line with the goods and its unit price. Prices are
    // collected only for sale kinds when the context asks to remember them, so otherwise the list
    // passed to addSalePrices is empty.
    writeGoodsDocument(c, head, [&](const QString &goods, double unitPrice) {
        if (remember)
            prices.append({goods, unitPrice});
    });
    addSalePrices(c.batch, c.db, head.partner, prices);
}

} // namespace velmora::goods_bill
