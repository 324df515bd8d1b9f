#include "documents/document_import.h"

#include "app/clock.h"
#include "app/session.h"
#include "app/text_format.h"
#include "data/database.h"
#include "data/lookup_lists.h"
#include "documents/goods_catalogue.h"
#include "documents/goods_categories.h"
#include "documents/json_array_scan.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <cmath>

namespace velmora {

namespace {

// A field of the file that cannot be read as what it stands for; the message names the field and why.
struct FieldError
{
    QString message;
};

// A JSON value as the text a form field would hold: text as it stands, a number in its shortest form.
// Anything else (true, an object, a list) is no value of a document.
QString fieldText(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isDouble())
        return formatNumber(v.toDouble());
    if (v.isString()) {
        // A valid escape (\u0000, a lone \ud800) that is no text: refused here, naming the field, before
        // it could be stored as broken bytes.
        const QString text = v.toString();
        if (const QString bad = unstorableCharacter(text); !bad.isEmpty())
            throw FieldError{QStringLiteral("%1 含有不能保存的字符 %2").arg(QLatin1String(key), bad)};
        return text;
    }
    if (v.isUndefined() || v.isNull())
        return QString();
    throw FieldError{QStringLiteral("%1 不是文本或数字").arg(QLatin1String(key))};
}

// A name: surrounding spaces are not part of it (" 螺丝 " is the goods 螺丝).
QString nameField(const QJsonObject &o, const char *key)
{
    return fieldText(o, key).trimmed();
}

// A number given as text must be a plain decimal: "1,5" could mean 1.5 or 15 and is refused.
QString numberField(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        return fieldText(o, key);
    const QString t = v.toString().trimmed();
    static const QRegularExpression plain(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    if (!t.isEmpty() && !plain.match(t).hasMatch())
        throw FieldError{QStringLiteral("%1“%2”不是数字（小数点用“.”，不用千位分隔符）").arg(QLatin1String(key), v.toString())};
    return t;
}

// The kind: a whole number naming a document kind.
int kindOf(const QJsonObject &o)
{
    const QJsonValue v = o.value(QStringLiteral("kind"));
    double n = -1;
    static const QRegularExpression whole(QStringLiteral("^[0-9]{1,9}$"));
    if (v.isDouble())
        n = v.toDouble();
    else if (v.isString() && whole.match(v.toString().trimmed()).hasMatch())
        n = v.toString().trimmed().toDouble();
    const int code = (n >= 0 && n <= 1e9 && n == std::floor(n)) ? int(n) : 0;
    if (!isDocumentCode(code)) {
        const QString shown = v.isDouble() ? QString::number(v.toDouble(), 'g', 17) : v.isString() ? v.toString() : QString();
        throw FieldError{QStringLiteral("kind“%1”不是单据类型").arg(shown)};
    }
    return code;
}

void readFields(const QJsonValue &value, Document &d)
{
    if (!value.isObject())
        throw FieldError{QStringLiteral("不是一个对象（{...}）")};
    const QJsonObject o = value.toObject();
    d.code = kindOf(o);
    d.date = parseDate(fieldText(o, "date"));
    if (!d.date.isValid())
        throw FieldError{QStringLiteral("date“%1”不是 YYYY-MM-DD 日期").arg(fieldText(o, "date"))};
    d.id = fieldText(o, "id").trimmed();
    d.externalRef = fieldText(o, "ref").trimmed();
    d.partner = nameField(o, "partner");
    d.handler = nameField(o, "handler");
    d.voucher = fieldText(o, "voucher");
    d.purpose = fieldText(o, "purpose");
    d.remark = fieldText(o, "remark");
    d.settled = numberField(o, "settled");
    d.type = nameField(o, "type");
    d.amount = numberField(o, "amount");
    d.warehouse = nameField(o, "warehouse");
    d.reason = nameField(o, "reason");
    const QJsonValue lines = o.value(QStringLiteral("lines"));
    if (!lines.isUndefined() && !lines.isNull() && !lines.isArray())
        throw FieldError{QStringLiteral("lines 不是明细数组（[...]）")};
    const QJsonArray list = lines.toArray();
    if (!hasLines(d.code) && !list.isEmpty())
        throw FieldError{QStringLiteral("此类单据没有明细，lines 应为空")};
    d.lines.reserve(list.size());
    for (int j = 0; j < list.size(); ++j) {
        try {
            if (!list[j].isObject())
                throw FieldError{QStringLiteral("不是一个对象（{...}）")};
            const QJsonObject l = list[j].toObject();
            DocumentLine line;
            line.goods = nameField(l, "goods");
            line.unit = nameField(l, "unit");
            line.warehouse = l.contains(QStringLiteral("from")) ? nameField(l, "from") : nameField(l, "warehouse");
            line.warehouseTo = nameField(l, "to");
            line.quantity = numberField(l, "qty");
            line.unitPrice = numberField(l, "price");
            line.remark = fieldText(l, "remark");
            line.cost = numberField(l, "cost");
            line.barcode = fieldText(l, "barcode").trimmed();
            // A line without goods would be dropped by the save: with anything else on it, that loses data.
            if (line.goods.isEmpty() && line.barcode.isEmpty())
                throw FieldError{QStringLiteral("没有货品名称（goods）或条码（barcode）")};
            d.lines << line;
        } catch (const FieldError &e) {
            throw FieldError{QStringLiteral("第%1行明细：%2").arg(j + 1).arg(e.message)};
        }
    }
}

} // namespace

QString readDocument(const QJsonValue &value, int position, Document &d)
{
    d = Document();
    try {
        readFields(value, d);
    } catch (const FieldError &e) {
        d = Document();
        return QStringLiteral("第%1张单据：%2").arg(position).arg(e.message);
    }
    return QString();
}

bool ImportFile::load(const QByteArray &file)
{
    // Editors on Windows save "UTF-8" with a byte-order mark; the JSON after it is what counts.
    const QByteArray json = file.startsWith("\xEF\xBB\xBF") ? file.mid(3) : file;
    m_json.clear();
    m_ranges.clear();
    m_error.clear();
    m_lines = 0;
    const auto notJson = [&](qsizetype offset, const QString &why) {
        m_error = QStringLiteral("JSON 格式错误（位置 %1）：%2").arg(offset).arg(why);
        return false;
    };
    const JsonArrayRanges found = scanJsonArrayMember(json, QStringLiteral("documents"));
    if (found.outcome == JsonArrayRanges::NotJson)
        return notJson(found.errorOffset, found.errorText);
    if (found.outcome == JsonArrayRanges::NoArray) {
        m_error = QStringLiteral("JSON 中没有 documents 数组");
        return false;
    }
    // Every document is read once now, so a file with a fault anywhere saves nothing.
    Document d;
    for (int i = 0; i < found.elements.size(); ++i) {
        QJsonValue value;
        QString why;
        qsizetype offset = 0;
        if (!parseJsonElement(json, found.elements.at(i), value, why, offset))
            return notJson(found.elements.at(i).first + offset, why);
        m_error = readDocument(value, i + 1, d);
        if (!m_error.isEmpty())
            return false;
        m_lines += d.lines.size();
    }
    m_json = json;
    m_ranges = found.elements;
    return true;
}

Document ImportFile::document(int i) const
{
    Document d;
    QJsonValue value;
    QString why;
    qsizetype offset = 0;
    // Read and checked by load already.
    parseJsonElement(m_json, m_ranges.at(i), value, why, offset);
    readDocument(value, i + 1, d);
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
    out.documents.reserve(file.documentCount());
    for (int i = 0; i < file.documentCount(); ++i)
        out.documents << file.document(i);
    return out;
}

namespace {

// The document stored under the reference, empty when none.
QString documentOfRef(Database &db, const QString &ref)
{
    Query q(db, QStringLiteral("select id from t_importref where ref=:ref"), Query::Cached);
    q.bind(QStringLiteral("ref"), ref).exec();
    return q.next() ? q.text(QStringLiteral("id")) : QString();
}

ImportResult alreadyImported(const QString &ref, const QString &id)
{
    ImportResult r;
    r.ok = true;
    r.skipped = true;
    r.id = id;
    r.message = QStringLiteral("ref“%1”已导入为单据 %2，跳过").arg(ref, id);
    return r;
}

} // namespace

ImportResult importDocument(Session &s, Document &doc, bool answerYes, const SaveOptions &options)
{
    ImportResult r;
    if (!doc.externalRef.isEmpty()) {
        if (const QString id = documentOfRef(s.AdoConn, doc.externalRef); !id.isEmpty())
            return alreadyImported(doc.externalRef, id);
    }
    const int editMode = doc.id.isEmpty() ? 1 : 2;
    if (editMode == 2 && documentCodeOf(s.AdoConn, doc.id) != doc.code) {
        r.message = QStringLiteral("单据“%1”不存在").arg(doc.id);
        return r;
    }
    // Lines named by a barcode get their goods' name; a code of no goods never makes one.
    for (int j = 0; j < doc.lines.size(); ++j) {
        DocumentLine &line = doc.lines[j];
        if (line.barcode.isEmpty())
            continue;
        const QString name = goodsNameOfBarcode(s.AdoConn, line.barcode);
        if (name.isEmpty()) {
            r.message = QStringLiteral("第%1行明细：%2").arg(j + 1).arg(unknownBarcodeText(line.barcode));
            return r;
        }
        if (!line.goods.isEmpty() && line.goods != name) {
            r.message = QStringLiteral("第%1行明细：条码“%2”是货品“%3”的条码，不是“%4”的").arg(j + 1).arg(line.barcode, name, line.goods);
            return r;
        }
        line.goods = name;
    }
    // The cost cell is filled when the line is entered, before its names are saved.
    fillCostPrices(s, doc);
    addNewNames(s.lists(), doc);
    const CheckResult check = checkDocument(s, doc);
    if (!check.passed()) {
        discardPendingNames(s.lists(), doc.code);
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
        discardPendingNames(s.lists(), doc.code);
        r.message = refusedWith;
        return r;
    }
    SaveResult saved;
    try {
        saved = storeDocument(s, doc, editMode, options);
    } catch (const DbError &) {
        // Another client's transaction got in the way of the group this save is part of: the group is
        // saved again from its start.
        discardPendingNames(s.lists(), doc.code);
        throw;
    }
    if (!saved.ok) {
        discardPendingNames(s.lists(), doc.code);
        // Another client imported the same reference meanwhile: its unique key refused this one.
        if (!doc.externalRef.isEmpty()) {
            if (const QString id = documentOfRef(s.AdoConn, doc.externalRef); !id.isEmpty())
                return alreadyImported(doc.externalRef, id);
        }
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

int importGroupSize(const Database &db)
{
    return db.engine() == Engine::Sqlite ? kSqliteImportGroupSize : kServerImportGroupSize;
}

ImportSummary importDocuments(Session &s, const ImportFile &file, bool answerYes, const ImportSink &sink, int groupSize,
                              const SaveOptions &options, int groupMilliseconds)
{
    ImportSummary summary;
    Database &db = s.AdoConn;
    groupSize = groupSize > 0 ? groupSize : importGroupSize(db);
    struct Outcome
    {
        int position;
        bool ok;
        bool skipped;
        QString id;
        QString text;
        int lines;
    };
    QList<Outcome> group;
    group.reserve(groupSize);
    auto refuse = [&](int position, const QString &why) {
        ++summary.refused;
        if (sink.refused)
            sink.refused(position, why);
    };
    auto report = [&](const Outcome &o) {
        if (!o.ok) {
            refuse(o.position, o.text);
        } else if (o.skipped) {
            ++summary.skipped;
            if (sink.skipped)
                sink.skipped(o.position, o.id, o.text);
        } else {
            ++summary.saved;
            summary.lines += o.lines;
            if (sink.saved)
                sink.saved(o.position, o.id);
        }
    };
    auto outcomeOf = [](int position, const Document &doc, const ImportResult &r) {
        int lines = 0;
        for (const DocumentLine &l : doc.lines)
            lines += l.isLine() ? 1 : 0;
        return Outcome{position, r.ok, r.skipped, r.id, r.message, r.skipped ? 0 : lines};
    };
    // Set once a group's transaction collided with another client's (a deadlock, a serialization
    // failure): from then on every document is saved in its own transaction, which is retried on its
    // own, so clients importing at the same moment interleave document by document instead of colliding
    // over the locks a whole group gathers.
    bool oneByOne = false;
    for (int first = 0, end = 0; first < file.documentCount(); first = end) {
        end = qMin(file.documentCount(), first + groupSize);
        // A group also ends once it has held the account set for groupMilliseconds: other clients'
        // saves (and, on SQLite, every other writer) get in between groups.
        QElapsedTimer groupTime;
        groupTime.start();
        bool endedByTime = false;
        const QList<int> sizes = listSizes(s.lists());
        // Documents whose work failed the group's transaction itself: reported, and the group is saved
        // again without them.
        QSet<int> failed;
        while (!oneByOne) {
            group.clear();
            QString failure;
            int current = 0;
            try {
                Transaction t(db);
                for (int i = first; i < end; ++i) {
                    if (i > first && groupMilliseconds >= 0 && groupTime.elapsed() >= groupMilliseconds) {
                        end = i;
                        endedByTime = true;
                        break;
                    }
                    if (failed.contains(i))
                        continue;
                    current = i;
                    Document doc = file.document(i);
                    const ImportResult r = importDocument(s, doc, answerYes, options);
                    group.append(outcomeOf(i + 1, doc, r));
                }
                current = -1;
                t.commit();
            } catch (const DbError &e) {
                if (e.isTransient()) {
                    // Nothing of the group is stored: it is saved again from its start, one by one.
                    forgetNamesSince(s.lists(), sizes);
                    oneByOne = true;
                    break;
                }
                failure = e.message();
            } catch (const UserError &e) {
                failure = e.message();
            }
            if (failure.isEmpty()) {
                for (const Outcome &o : std::as_const(group))
                    report(o);
                // A SQLite client waiting for the write lock looks again only every 100 ms or so: the
                // next group begins after that, or the waiting save would miss its turn.
                if (endedByTime && db.engine() == Engine::Sqlite && end < file.documentCount())
                    QThread::msleep(kImportYieldMilliseconds);
                break;
            }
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
            summary.notAttempted = file.documentCount() - end;
            return summary;
        }
        if (oneByOne) {
            for (int i = first; i < end; ++i) {
                if (failed.contains(i))
                    continue;
                Document doc = file.document(i);
                try {
                    // Outside a transaction the save retries a collision by itself.
                    report(outcomeOf(i + 1, doc, importDocument(s, doc, answerYes, options)));
                } catch (const DbError &e) {
                    refuse(i + 1, e.isTransient() ? transientFailureText() : e.message());
                } catch (const UserError &e) {
                    refuse(i + 1, e.message());
                }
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
