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
#include <QSet>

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

QString readDocument(const QJsonValue &value, int position, Document &d)
{
    d = Document();
    const QJsonObject o = value.toObject();
    d.code = o.value(QStringLiteral("kind")).toVariant().toInt();
    if (!isDocumentCode(d.code))
        return QStringLiteral("第%1张单据：kind“%2”不是单据类型").arg(position).arg(fieldText(o, "kind"));
    d.date = parseDate(fieldText(o, "date"));
    if (!d.date.isValid())
        return QStringLiteral("第%1张单据：date“%2”不是 YYYY-MM-DD 日期").arg(position).arg(fieldText(o, "date"));
    d.id = fieldText(o, "id");
    d.partner = fieldText(o, "partner");
    d.handler = fieldText(o, "handler");
    d.voucher = fieldText(o, "voucher");
    d.purpose = fieldText(o, "purpose");
    d.remark = fieldText(o, "remark");
    d.settled = fieldText(o, "settled");
    d.type = fieldText(o, "type");
    d.amount = fieldText(o, "amount");
    const QJsonArray lines = o.value(QStringLiteral("lines")).toArray();
    d.lines.reserve(lines.size());
    for (const QJsonValue &lv : lines) {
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
    return QString();
}

bool ImportFile::load(const QByteArray &json)
{
    m_documents = QJsonArray();
    m_error.clear();
    m_lines = 0;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError) {
        m_error = QStringLiteral("JSON 格式错误（位置 %1）：%2").arg(err.offset).arg(err.errorString());
        return false;
    }
    if (!doc.isObject() || !doc.object().value(QStringLiteral("documents")).isArray()) {
        m_error = QStringLiteral("JSON 中没有 documents 数组");
        return false;
    }
    const QJsonArray list = doc.object().value(QStringLiteral("documents")).toArray();
    // Every document is read once now, so a file with a fault anywhere saves nothing.
    Document d;
    for (int i = 0; i < list.size(); ++i) {
        m_error = readDocument(list.at(i), i + 1, d);
        if (!m_error.isEmpty())
            return false;
        m_lines += d.lines.size();
    }
    m_documents = list;
    return true;
}

Document ImportFile::document(int i) const
{
    Document d;
    readDocument(m_documents.at(i), i + 1, d);
    return d;
}

ParsedDocuments parseDocumentsJson(const QByteArray &json)
{
    ParsedDocuments out;
    ImportFile file;
    if (!file.load(json)) {
        out.error = file.error();
        return out;
    }
    out.documents.reserve(file.count());
    for (int i = 0; i < file.count(); ++i)
        out.documents << file.document(i);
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

namespace {

// The lists' sizes when a group began: a group that is not committed takes its new names out again.
QList<int> listSizes(LookupLists &lists)
{
    QList<int> sizes;
    for (LookupList *l : lists.all())
        sizes << l->Count();
    return sizes;
}

void forgetNamesSince(LookupLists &lists, const QList<int> &sizes)
{
    const QList<LookupList *> all = lists.all();
    for (int i = 0; i < all.size(); ++i) {
        while (all[i]->Count() > sizes[i])
            all[i]->RemoveAt(all[i]->Count() - 1);
    }
}

} // namespace

ImportSummary importDocuments(Session &s, const ImportFile &file, bool answerYes, const ImportSink &sink, int groupSize,
                              const SaveOptions &options)
{
    ImportSummary summary;
    Database &db = s.AdoConn;
    groupSize = qMax(1, groupSize);
    struct Outcome { int position; bool ok; QString text; int lines; };
    QList<Outcome> group;
    group.reserve(groupSize);
    auto refuse = [&](int position, const QString &why) {
        ++summary.refused;
        if (sink.refused)
            sink.refused(position, why);
    };
    for (int first = 0; first < file.count(); first += groupSize) {
        const int end = qMin(file.count(), first + groupSize);
        const QList<int> sizes = listSizes(s.lists());
        // Documents whose work failed the group's transaction itself: reported, and the group is saved
        // again without them.
        QSet<int> failed;
        for (;;) {
            group.clear();
            QString failure;
            int current = 0;
            try {
                Transaction t(db);
                for (int i = first; i < end; ++i) {
                    if (failed.contains(i))
                        continue;
                    current = i;
                    Document doc = file.document(i);
                    const ImportResult r = importDocument(s, doc, answerYes, options);
                    int lines = 0;
                    for (const DocumentLine &l : doc.lines)
                        lines += l.isLine() ? 1 : 0;
                    group.append({i + 1, r.ok, r.ok ? r.id : r.message, lines});
                }
                current = -1;
                t.commit();
            } catch (const DbError &e) {
                failure = e.message();
            } catch (const UserError &e) {
                failure = e.message();
            }
            if (failure.isEmpty())
                break;
            // Nothing of the attempt is stored: its new names are forgotten.
            forgetNamesSince(s.lists(), sizes);
            if (current >= 0) {
                failed.insert(current);
                refuse(current + 1, failure);
                continue;
            }
            // The commit failed: the account set cannot be written (disk full, server gone), so the
            // rest of the file is not tried.
            for (int i = first; i < end; ++i) {
                if (!failed.contains(i))
                    refuse(i + 1, QStringLiteral("未能写入账套（第%1至%2张单据都未保存）：%3").arg(first + 1).arg(end).arg(failure));
            }
            summary.notAttempted = file.count() - end;
            return summary;
        }
        for (const Outcome &o : std::as_const(group)) {
            if (o.ok) {
                ++summary.saved;
                summary.lines += o.lines;
                if (sink.saved)
                    sink.saved(o.position, o.text);
            } else {
                refuse(o.position, o.text);
            }
        }
        if (sink.progress)
            sink.progress(end, summary.lines);
    }
    return summary;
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
