#include "documents/document_import.h"

#include "app/clock.h"
#include "app/session.h"
#include "app/text_format.h"
#include "data/database.h"
#include "data/lookup_lists.h"
#include "documents/goods_categories.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace velmora {

namespace {

// A JSON value as the text a form field would hold.
QString fieldText(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isDouble())
        return formatNumber(v.toDouble());
    if (v.isString())
        return v.toString();
    return QString();
}

} // namespace

ParsedDocuments parseDocumentsJson(const QByteArray &json)
{
    ParsedDocuments out;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError) {
        out.error = QStringLiteral("JSON 格式错误（位置 %1）：%2").arg(err.offset).arg(err.errorString());
        return out;
    }
    const QJsonArray list = doc.object().value(QStringLiteral("documents")).toArray();
    if (!doc.isObject() || !doc.object().value(QStringLiteral("documents")).isArray()) {
        out.error = QStringLiteral("JSON 中没有 documents 数组");
        return out;
    }
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject o = list[i].toObject();
        Document d;
        d.code = o.value(QStringLiteral("kind")).toVariant().toInt();
        if (!isDocumentCode(d.code)) {
            out.error = QStringLiteral("第%1张单据：kind“%2”不是单据类型").arg(i + 1).arg(fieldText(o, "kind"));
            return out;
        }
        d.date = parseDate(fieldText(o, "date"));
        if (!d.date.isValid()) {
            out.error = QStringLiteral("第%1张单据：date“%2”不是 YYYY-MM-DD 日期").arg(i + 1).arg(fieldText(o, "date"));
            return out;
        }
        d.id = fieldText(o, "id");
        d.partner = fieldText(o, "partner");
        d.handler = fieldText(o, "handler");
        d.voucher = fieldText(o, "voucher");
        d.purpose = fieldText(o, "purpose");
        d.remark = fieldText(o, "remark");
        d.settled = fieldText(o, "settled");
        d.type = fieldText(o, "type");
        d.amount = fieldText(o, "amount");
        for (const QJsonValue &lv : o.value(QStringLiteral("lines")).toArray()) {
            const QJsonObject l = lv.toObject();
            DocumentLine line;
            line.goods = fieldText(l, "goods");
            line.unit = fieldText(l, "unit");
            line.warehouse = l.contains(QStringLiteral("from")) ? fieldText(l, "from") : fieldText(l, "warehouse");
            line.warehouseTo = fieldText(l, "to");
            line.quantity = fieldText(l, "qty");
            line.unitPrice = fieldText(l, "price");
            line.remark = fieldText(l, "remark");
            line.cost = fieldText(l, "cost");
            d.lines << line;
        }
        out.documents << d;
    }
    return out;
}

ImportResult importDocument(Session &s, Document &doc, bool answerYes, const SaveOptions &options)
{
    ImportResult r;
    const int editMode = doc.id.isEmpty() ? 1 : 2;
    if (editMode == 2 && documentCodeOf(s.AdoConn, doc.id) != doc.code) {
        r.message = QStringLiteral("单据“%1”不存在").arg(doc.id);
        return r;
    }
    // The cost cell is filled when the line is entered, before its names are saved.
    fillCostPrices(s, doc);
    addNewNames(s.lists(), doc);
    const CheckResult check = checkDocument(s, doc);
    if (!check.passed()) {
        discardPending(s.lists(), doc.code);
        r.message = check.message;
        return r;
    }
    QString refusedWith;
    const bool go = answerStockQuestions(check, [&](const StockQuestion &q) {
        if (!answerYes)
            refusedWith = q.text;
        return answerYes;
    });
    if (!go) {
        discardPending(s.lists(), doc.code);
        r.message = refusedWith;
        return r;
    }
    const SaveResult saved = saveDocument(s, doc, editMode, options);
    if (!saved.ok) {
        discardPending(s.lists(), doc.code);
        r.message = saved.fullMessage();
        return r;
    }
    r.ok = true;
    r.id = saved.id;
    return r;
}

int fillPlannedAccountSet(Session &s, const PlanScale &scale, const std::function<void(int)> &progress)
{
    DocumentPlanner planner(scale);
    const QDate before = today();
    int saved = 0;
    Document doc;
    while (planner.next(doc)) {
        setToday(doc.date);
        const ImportResult r = importDocument(s, doc, true);
        if (!r.ok) {
            setToday(before);
            throw UserError(QStringLiteral("第%1张单据保存失败：%2").arg(saved + 1).arg(r.message));
        }
        ++saved;
        if (progress)
            progress(saved);
    }
    // The goods are sorted into their categories on the last day.
    const QStringList goods = planner.goodsNames();
    for (int c = 0; c < planner.categoryNames().size(); ++c) {
        QStringList ids;
        for (int g = 0; g < goods.size(); ++g) {
            if (planner.categoryOfGoods(g) == c)
                ids << s.lists().goods.idOfName(goods[g]);
        }
        if (ids.isEmpty())
            continue;
        noteCategoryName(s, planner.categoryNames()[c]);
        const CategoryResult r = AssignCategory(s, ids, planner.categoryNames()[c]);
        if (!r.ok) {
            s.lists().categories.DiscardPending();
            setToday(before);
            throw UserError(r.message + QLatin1Char('\n') + r.detail);
        }
    }
    setToday(before);
    return saved;
}

} // namespace velmora
