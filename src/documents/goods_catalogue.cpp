/*
 * Reads and writes the goods catalogue. Each GoodsRecord joins a goods row with its info row, its
 * category name and its barcodes, and keeps numbers as text, where zero shows as empty.
 * goodsFields lists the editable fields with titles and a numeric flag, and goodsFieldText and
 * setGoodsFieldText convert each field to and from text. storeGoodsRecords checks a whole batch
 * inside one transaction, creates names that are missing, replaces barcodes and upserts the info
 * rows, then updates the session's goods list after commit. A scanned barcode resolves to a goods,
 * its unit and a price chosen by the document kind.
 */
#include "documents/goods_catalogue.h"

#include "app/session.h"
#include "app/text_format.h"
#include "data/barcode_rules.h"
#include "data/database.h"
#include "data/goods_kinds.h"
#include "data/lookup_lists.h"
#include "data/schema.h"
#include "data/unique_names.h"
#include "documents/sale_prices.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace velmora {

namespace {

const int GoodsKindCode = 1005; // t_basedata.billtype of the goods list

// Longest texts the columns keep (PostgreSQL refuses longer ones, SQLite would keep them silently).
const int SpecLength = 100;
const int UnitLength = 20;
const int RemarkLength = 255;

// A stored zero reads back as empty text; numberOf turns empty text back into 0 on the way in.
QString numberText(double value)
{
    return value == 0 ? QString() : formatNumber(value);
}

// Empty or unparsable text counts as 0.
double numberOf(const QString &text)
{
    bool ok = false;
    const double v = parseNumber(text, &ok);
    return ok ? v : 0;
}

// Splitting is on ASCII or full-width semicolons. Parts are trimmed, and empty or repeated codes
// are dropped in first-seen order: "a; b；a;" gives [a, b].
QStringList splitBarcodes(const QString &text)
{
    QStringList out;
    for (QString code : text.split(QRegularExpression(QStringLiteral("[;；]")), Qt::SkipEmptyParts)) {
        code = code.trimmed();
        if (!code.isEmpty() && !out.contains(code))
            out << code;
    }
    return out;
}

// The left joins keep goods that have no info row or no category; the where clause keeps only
// goods rows.
const QString recordSelect = QStringLiteral(
    "select g.id, g.name, c.name as category, i.spec, i.unit, i.inprice, i.retailprice, i.wholesaleprice, i.minstock, i.maxstock, "
    "i.disabled, i.remark from t_basedata g left join t_goodsinfo i on i.goods=g.id "
    "left join t_basedata c on c.id=g.type and c.billtype=1013 where g.billtype=1005");

GoodsRecord readRecord(const Query &q)
{
    GoodsRecord r;
    r.id = q.text(QStringLiteral("id"));
    r.name = q.text(QStringLiteral("name"));
    r.category = q.text(QStringLiteral("category"));
    r.spec = q.text(QStringLiteral("spec"));
    r.unit = q.text(QStringLiteral("unit"));
    r.purchasePrice = numberText(q.number(QStringLiteral("inprice")));
    r.retailPrice = numberText(q.number(QStringLiteral("retailprice")));
    r.wholesalePrice = numberText(q.number(QStringLiteral("wholesaleprice")));
    r.minStock = numberText(q.number(QStringLiteral("minstock")));
    r.maxStock = numberText(q.number(QStringLiteral("maxstock")));
    // Any non-zero value counts as disabled.
    r.disabled = q.integer(QStringLiteral("disabled")) != 0;
    r.remark = q.text(QStringLiteral("remark"));
    return r;
}

QStringList barcodesOf(Database &db, const QString &goodsId)
{
    Query q(db, QStringLiteral("select code from t_barcode where goods=:goods order by code"));
    q.bind(QStringLiteral("goods"), goodsId).exec();
    QStringList out;
    while (q.next())
        out << q.text(QStringLiteral("code"));
    return out;
}

} // namespace

const QList<GoodsFieldInfo> &goodsFields()
{
    // Only the fields flagged numeric are checked by checkGoodsRecords as non-negative numbers.
    static const QList<GoodsFieldInfo> fields = {
        {GoodsField::Name, QStringLiteral("品名"), false},
        {GoodsField::Barcodes, QStringLiteral("条码"), false},
        {GoodsField::Spec, QStringLiteral("规格"), false},
        {GoodsField::Unit, QStringLiteral("默认单位"), false},
        {GoodsField::PurchasePrice, QStringLiteral("参考进价"), true},
        {GoodsField::RetailPrice, QStringLiteral("零售价"), true},
        {GoodsField::WholesalePrice, QStringLiteral("批发价"), true},
        {GoodsField::MinStock, QStringLiteral("最低库存"), true},
        {GoodsField::MaxStock, QStringLiteral("最高库存"), true},
        {GoodsField::Disabled, QStringLiteral("停用"), false},
        {GoodsField::Remark, QStringLiteral("备注"), false},
    };
    return fields;
}

std::optional<GoodsField> goodsFieldOfTitle(const QString &title)
{
    // A title matches only exactly, after trimming.
    const QString t = title.trimmed();
    for (const GoodsFieldInfo &f : goodsFields()) {
        if (f.title == t)
            return f.field;
    }
    return std::nullopt;
}

QString goodsFieldText(const GoodsRecord &r, GoodsField field)
{
    switch (field) {
    case GoodsField::Name: return r.name;
    // Barcodes are joined with ';', which splitBarcodes reads back. Disabled shows as the yes
    // text, or as empty when not disabled.
    case GoodsField::Barcodes: return r.barcodes.join(QLatin1Char(';'));
    case GoodsField::Spec: return r.spec;
    case GoodsField::Unit: return r.unit;
    case GoodsField::PurchasePrice: return r.purchasePrice;
    case GoodsField::RetailPrice: return r.retailPrice;
    case GoodsField::WholesalePrice: return r.wholesalePrice;
    case GoodsField::MinStock: return r.minStock;
    case GoodsField::MaxStock: return r.maxStock;
    case GoodsField::Disabled: return r.disabled ? QStringLiteral("是") : QString();
    case GoodsField::Remark: return r.remark;
    }
    return QString();
}

bool setGoodsFieldText(GoodsRecord &r, GoodsField field, const QString &text)
{
    // Every field except Remark stores trimmed text; Remark keeps the text as given, surrounding
    // spaces included.
    const QString t = text.trimmed();
    switch (field) {
    case GoodsField::Name: r.name = t; break;
    case GoodsField::Barcodes: r.barcodes = splitBarcodes(t); break;
    case GoodsField::Spec: r.spec = t; break;
    case GoodsField::Unit: r.unit = t; break;
    case GoodsField::PurchasePrice: r.purchasePrice = t; break;
    case GoodsField::RetailPrice: r.retailPrice = t; break;
    case GoodsField::WholesalePrice: r.wholesalePrice = t; break;
    case GoodsField::MinStock: r.minStock = t; break;
    case GoodsField::MaxStock: r.maxStock = t; break;
    case GoodsField::Disabled: {
        static const QStringList yes = {QStringLiteral("是"),   QStringLiteral("1"),    QStringLiteral("y"), QStringLiteral("yes"),
                                        QStringLiteral("true"), QStringLiteral("停用"), QStringLiteral("√")};
        static const QStringList no = {QString(),           QStringLiteral("否"), QStringLiteral("0"),
                                       QStringLiteral("n"), QStringLiteral("no"), QStringLiteral("false")};
        // Yes and no words match case-insensitively, and empty counts as no. Any other text
        // returns false and leaves the record unchanged.
        if (yes.contains(t, Qt::CaseInsensitive))
            r.disabled = true;
        else if (no.contains(t, Qt::CaseInsensitive))
            r.disabled = false;
        else
            return false;
        break;
    }
    case GoodsField::Remark: r.remark = text; break;
    }
    return true;
}

QList<GoodsRecord> loadGoodsCatalogue(Database &db)
{
    QList<GoodsRecord> out;
    QHash<QString, int> byId;
    {
        // Records come in pinyin order of name. byId maps each id to its index, so the second
        // query can attach codes without a query per goods.
        Query q(db, recordSelect + QStringLiteral(" order by ") + Dialect::pinyinOrder(QStringLiteral("g.name")));
        q.setForwardOnly(true);
        q.exec();
        while (q.next()) {
            out.append(readRecord(q));
            byId.insert(out.last().id, int(out.size()) - 1);
        }
    }
    Query codes(db, QStringLiteral("select goods, code from t_barcode order by code"));
    codes.setForwardOnly(true);
    codes.exec();
    while (codes.next()) {
        // Codes of goods that are not in the list are skipped. Because the query orders by code,
        // each record's codes end up sorted.
        const int i = byId.value(codes.text(QStringLiteral("goods")), -1);
        if (i >= 0)
            out[i].barcodes << codes.text(QStringLiteral("code"));
    }
    return out;
}

std::optional<GoodsRecord> findGoodsRecord(Database &db, const QString &name)
{
    // Only an exact name match is found, and the first row read becomes the record.
    Query q(db, recordSelect + QStringLiteral(" and g.name=:name"));
    q.bind(QStringLiteral("name"), name).exec();
    if (!q.next())
        return std::nullopt;
    GoodsRecord r = readRecord(q);
    r.barcodes = barcodesOf(db, r.id);
    return r;
}

QString goodsNameOfBarcode(Database &db, const QString &code)
{
    Query q(db,
            QStringLiteral("select g.name from t_barcode b inner join t_basedata g on g.id=b.goods and g.billtype=1005 where b.code=:code"),
            Query::Cached);
    // The code is trimmed before the lookup, and an unknown code gives an empty name.
    q.bind(QStringLiteral("code"), code.trimmed()).exec();
    return q.next() ? q.text(QStringLiteral("name")) : QString();
}

// Every problem is collected with its record's index rather than stopping at the first. A record
// can therefore have several problems, and the empty list means the batch passed.
QList<GoodsProblem> checkGoodsRecords(Database &db, const QList<GoodsRecord> &records)
{
    QList<GoodsProblem> problems;
    QHash<QString, int> names;
    QHash<QString, int> codes;
    QSet<QString> savedIds;
    for (const GoodsRecord &r : records) {
        if (!r.id.isEmpty())
            savedIds.insert(r.id);
    }
    Query held(db, QStringLiteral("select b.goods, g.name from t_barcode b left join t_basedata g on g.id=b.goods where b.code=:code"),
               Query::Cached);
    for (int i = 0; i < records.size(); ++i) {
        const GoodsRecord &r = records[i];
        auto refuse = [&](const QString &text) { problems.append({i, text}); };
        if (r.name.trimmed().isEmpty()) {
            refuse(QStringLiteral("品名为空"));
        } else if (r.name.size() > column_width::Name) {
            refuse(QStringLiteral("品名太长（最多 %1 个字）").arg(column_width::Name));
        } else if (names.contains(r.name)) {
            refuse(QStringLiteral("品名“%1”重复").arg(r.name));
        } else {
            names.insert(r.name, i);
        }
        for (const QString &code : r.barcodes) {
            const QString problem = barcodeProblem(code);
            if (!problem.isEmpty()) {
                refuse(problem);
                continue;
            }
            // A barcode repeated within the batch is refused on the later record, naming the goods
            // that used it first.
            if (const int other = codes.value(code, -1); other >= 0) {
                refuse(QStringLiteral("条码“%1”重复：货品“%2”也用它").arg(code, records[other].name));
                continue;
            }
            codes.insert(code, i);
            held.bind(QStringLiteral("code"), code).exec();
            if (held.next()) {
                const QString holder = held.text(QStringLiteral("goods"));
                // A goods stored in the same batch gives its codes up or keeps them by its own record.
                if (holder != r.id && !savedIds.contains(holder))
                    refuse(QStringLiteral("条码“%1”已是货品“%2”的条码").arg(code, held.text(QStringLiteral("name"))));
            }
        }
        if (r.spec.size() > SpecLength)
            refuse(QStringLiteral("规格太长（最多 %1 个字）").arg(SpecLength));
        if (r.unit.size() > UnitLength)
            refuse(QStringLiteral("默认单位太长（最多 %1 个字）").arg(UnitLength));
        if (r.remark.size() > RemarkLength)
            refuse(QStringLiteral("备注太长（最多 %1 个字）").arg(RemarkLength));
        bool numbersOk = true;
        for (const GoodsFieldInfo &f : goodsFields()) {
            if (!f.numeric)
                continue;
            const QString text = goodsFieldText(r, f.field);
            if (text.trimmed().isEmpty())
                continue;
            bool ok = false;
            const double v = parseNumber(text, &ok);
            if (!ok) {
                refuse(QStringLiteral("%1“%2”不是数字").arg(f.title, text));
                numbersOk = false;
            } else if (v < 0) {
                refuse(QStringLiteral("%1不能为负数（%2）").arg(f.title, text));
                numbersOk = false;
            }
        }
        // Minimum and maximum are compared only when every number parsed and both are above zero.
        // For example, 10 against 5 is refused, while 10 against an empty maximum is accepted.
        if (numbersOk) {
            const double low = numberOf(r.minStock);
            const double high = numberOf(r.maxStock);
            if (low > 0 && high > 0 && low > high)
                refuse(QStringLiteral("最低库存 %1 高于最高库存 %2").arg(r.minStock, r.maxStock));
        }
    }
    return problems;
}

void storeGoodsRecords(Session &s, QList<GoodsRecord> &records)
{
    Database &db = s.AdoConn;
    QStringList newNames;
    {
        Transaction t(db);
        // The check runs inside the transaction, so it sees the rows that will be written. Any
        // problem throws UserError with one line per problem, prefixed by the record's name when
        // it has one, before anything is written.
        const QList<GoodsProblem> problems = checkGoodsRecords(db, records);
        if (!problems.isEmpty()) {
            QStringList lines;
            for (const GoodsProblem &p : problems)
                lines << (records[p.index].name.isEmpty() ? p.text : QStringLiteral("%1：%2").arg(records[p.index].name, p.text));
            throw UserError(lines.join(QLatin1Char('\n')));
        }
        LookupList &goods = s.lists().goods;
        Query info(
            db,
            QStringLiteral("insert into t_goodsinfo(goods,spec,unit,inprice,retailprice,wholesaleprice,minstock,maxstock,disabled,remark) "
                           "values(:goods,:spec,:unit,:inprice,:retailprice,:wholesaleprice,:minstock,:maxstock,:disabled,:remark) "
                           "on conflict(goods) do update set spec=excluded.spec, unit=excluded.unit, inprice=excluded.inprice, "
                           "retailprice=excluded.retailprice, wholesaleprice=excluded.wholesaleprice, minstock=excluded.minstock, "
                           "maxstock=excluded.maxstock, disabled=excluded.disabled, remark=excluded.remark"),
            Query::Cached);
        Query dropCodes(db, QStringLiteral("delete from t_barcode where goods=:goods"), Query::Cached);
        Query addCode(db, QStringLiteral("insert into t_barcode(code,goods) values(:code,:goods)"), Query::Cached);
        QList<QString> ids;
        for (GoodsRecord &r : records) {
            QString id = r.id;
            // A record without an id is matched by name in the lookup list first, and only names
            // it does not hold are inserted.
            if (id.isEmpty()) {
                id = goods.idOfName(r.name);
                if (id.isEmpty()) {
                    id = insertOrFindName(db, GoodsKindCode, goods.numberingName(), goods.prefix(), r.name);
                    newNames << r.name;
                }
            }
            ids << id;
            // Codes move between goods of one batch: every old code goes before any new one is added.
            dropCodes.bind(QStringLiteral("goods"), id).exec();
        }
        for (int i = 0; i < records.size(); ++i) {
            const GoodsRecord &r = records[i];
            // Each info row is inserted or, when it already exists, updated. Number fields go
            // through numberOf, so blanks are stored as 0.
            info.bind(QStringLiteral("goods"), ids[i])
                .bind(QStringLiteral("spec"), r.spec)
                .bind(QStringLiteral("unit"), r.unit)
                .bind(QStringLiteral("inprice"), numberOf(r.purchasePrice))
                .bind(QStringLiteral("retailprice"), numberOf(r.retailPrice))
                .bind(QStringLiteral("wholesaleprice"), numberOf(r.wholesalePrice))
                .bind(QStringLiteral("minstock"), numberOf(r.minStock))
                .bind(QStringLiteral("maxstock"), numberOf(r.maxStock))
                .bind(QStringLiteral("disabled"), r.disabled ? 1 : 0)
                .bind(QStringLiteral("remark"), r.remark)
                .exec();
            for (const QString &code : r.barcodes)
                addCode.bind(QStringLiteral("code"), code).bind(QStringLiteral("goods"), ids[i]).exec();
        }
        t.commit();
        // The new ids reach the records only after the commit succeeds.
        for (int i = 0; i < records.size(); ++i)
            records[i].id = ids[i];
    }
    // After the transaction, names the lookup list lacks are added, and each goods is hidden or
    // shown there according to its disabled flag.
    LookupList &goods = s.lists().goods;
    for (const GoodsRecord &r : records) {
        if (goods.IndexOfName(r.name) < 0)
            goods.Add(r.id, r.name, true);
        goods.setHidden(r.name, r.disabled);
    }
}

ScannedGoods scannedGoods(Session &s, int documentCode, const QString &partner, const QString &code)
{
    ScannedGoods out;
    const QString name = goodsNameOfBarcode(s.AdoConn, code);
    // An unknown code, or a goods that cannot be read back, gives an empty result.
    if (name.isEmpty())
        return out;
    const std::optional<GoodsRecord> r = findGoodsRecord(s.AdoConn, name);
    if (!r)
        return out;
    out.goods = r->name;
    out.unit = r->unit;
    const GoodsKind *kind = goodsKind(documentCode);
    // A transfer or an unknown kind gets goods and unit but no price. Outgoing kinds take the
    // partner's remembered sale price and fall back to the retail price; all other kinds take the
    // purchase price.
    if (!kind || kind->isTransfer())
        return out;
    if (kind->isOutgoing()) {
        out.price = rememberedSalePrice(s, partner, r->name);
        if (out.price.isEmpty())
            out.price = r->retailPrice;
    } else {
        out.price = r->purchasePrice;
    }
    return out;
}

QString unknownBarcodeText(const QString &code)
{
    // The message for a code that belongs to no goods.
    return QStringLiteral("条码“%1”不是任何货品的条码").arg(code);
}

} // namespace velmora
