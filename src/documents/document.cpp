#include "documents/document.h"

#include "app/money.h"

#include "app/text_format.h"
#include "data/goods_kinds.h"
#include "data/lookup_lists.h"
#include "documents/document_kinds.h"

namespace velmora {

DocumentFamily familyOf(int code)
{
    const DocumentKind *kind = documentKind(code);
    return kind ? kind->family : DocumentFamily::None;
}

bool isDocumentCode(int code)
{
    return familyOf(code) != DocumentFamily::None;
}

bool hasLines(int code)
{
    const DocumentFamily f = familyOf(code);
    return f == DocumentFamily::GoodsBill || f == DocumentFamily::Transfer || f == DocumentFamily::OpeningStock;
}

bool hasPartner(int code)
{
    const DocumentKind *kind = documentKind(code);
    return kind && kind->partner != PartnerSide::None;
}

bool partnerIsSupplier(int code)
{
    const DocumentKind *kind = documentKind(code);
    return kind && kind->partner == PartnerSide::Supplier;
}

QString numberingName(int code)
{
    const DocumentKind *kind = documentKind(code);
    return kind ? kind->numberingName : QString();
}

QString saveFailureMessage(int code)
{
    return hasLines(code) ? QStringLiteral("保存失败！") : QStringLiteral("数据更新失败！");
}

QList<LineColumn> lineColumns(int code)
{
    using F = LineField;
    switch (familyOf(code)) {
    case DocumentFamily::GoodsBill: {
        const bool purchase = partnerIsSupplier(code);
        return {{F::Goods, QStringLiteral("品名+规格+其他"), false},
                {F::Unit, QStringLiteral("单位"), false},
                {F::Quantity, QStringLiteral("数量"), true},
                {F::UnitPrice, purchase ? QStringLiteral("进价") : QStringLiteral("售价"), true},
                {F::Amount, QStringLiteral("金额"), true},
                {F::Warehouse, QStringLiteral("货位"), false},
                {F::Remark, QStringLiteral("备注"), false},
                {F::Cost, QStringLiteral("成本价"), true, true}};
    }
    case DocumentFamily::Transfer:
        return {{F::Goods, QStringLiteral("品名"), false},          {F::Unit, QStringLiteral("单位"), false},
                {F::Warehouse, QStringLiteral("从(调出)"), false},  {F::WarehouseTo, QStringLiteral("到(调入)"), false},
                {F::UnitPrice, QStringLiteral("单价"), true, true}, {F::Quantity, QStringLiteral("数量"), true},
                {F::Amount, QStringLiteral("金额"), true, true},    {F::Remark, QStringLiteral("备注"), false}};
    case DocumentFamily::OpeningStock:
        return {{F::Goods, QStringLiteral("品名"), false},    {F::Unit, QStringLiteral("单位"), false},
                {F::UnitPrice, QStringLiteral("单价"), true}, {F::Quantity, QStringLiteral("数量"), true},
                {F::Amount, QStringLiteral("金额"), true},    {F::Warehouse, QStringLiteral("货位"), false},
                {F::Remark, QStringLiteral("备注"), false},   {F::Cost, QStringLiteral("成本价"), true}};
    default: return {};
    }
}

int lineColumnOf(int code, LineField field)
{
    const QList<LineColumn> cols = lineColumns(code);
    for (int i = 0; i < cols.size(); ++i) {
        if (cols[i].field == field)
            return i + 1;
    }
    return -1;
}

QString &DocumentLine::field(LineField f)
{
    switch (f) {
    case LineField::Goods: return goods;
    case LineField::Unit: return unit;
    case LineField::Quantity: return quantity;
    case LineField::UnitPrice: return unitPrice;
    case LineField::Amount: return amount;
    case LineField::Warehouse: return warehouse;
    case LineField::WarehouseTo: return warehouseTo;
    case LineField::Remark: return remark;
    case LineField::Cost: return cost;
    }
    return remark;
}

const QString &DocumentLine::field(LineField f) const
{
    return const_cast<DocumentLine *>(this)->field(f);
}

QStringList Document::headerValues() const
{
    const QString day = formatDate(date);
    switch (familyOf(code)) {
    case DocumentFamily::GoodsBill: return {id, voucher, day, partner, total, settled, handler, purpose, remark, operatorName};
    case DocumentFamily::MoneyVoucher: return {id, day, partner, type, amount, handler, remark, operatorName};
    case DocumentFamily::Transfer:
    case DocumentFamily::OpeningStock: return {id, day, total, handler, purpose, remark, operatorName};
    case DocumentFamily::OpeningBalance: return {id, day, partner, amount, handler, remark, operatorName};
    case DocumentFamily::None: break;
    }
    return {};
}

Document Document::fromHeaderValues(int code, const QStringList &values)
{
    Document d;
    d.code = code;
    auto v = [&](int column) { return column - 1 < values.size() ? values.at(column - 1) : QString(); };
    d.id = v(1);
    switch (familyOf(code)) {
    case DocumentFamily::GoodsBill:
        d.voucher = v(2);
        d.date = parseDate(v(3));
        d.partner = v(4);
        d.total = v(5);
        d.settled = v(6);
        d.handler = v(7);
        d.purpose = v(8);
        d.remark = v(9);
        d.operatorName = v(10);
        break;
    case DocumentFamily::MoneyVoucher:
        d.date = parseDate(v(2));
        d.partner = v(3);
        d.type = v(4);
        d.amount = v(5);
        d.handler = v(6);
        d.remark = v(7);
        d.operatorName = v(8);
        break;
    case DocumentFamily::Transfer:
    case DocumentFamily::OpeningStock:
        d.date = parseDate(v(2));
        d.total = v(3);
        d.handler = v(4);
        d.purpose = v(5);
        d.remark = v(6);
        d.operatorName = v(7);
        break;
    case DocumentFamily::OpeningBalance:
        d.date = parseDate(v(2));
        d.partner = v(3);
        d.amount = v(4);
        d.handler = v(5);
        d.remark = v(6);
        d.operatorName = v(7);
        break;
    case DocumentFamily::None: break;
    }
    return d;
}

QList<CellError> computeTotals(Document &doc, bool settleInFull)
{
    QList<CellError> errors;
    double total = 0;
    for (int i = 0; i < doc.lines.size(); ++i) {
        DocumentLine &l = doc.lines[i];
        for (QString *cell : {&l.quantity, &l.unitPrice, &l.amount}) {
            if (cell->isEmpty())
                *cell = QStringLiteral("0");
        }
        bool okQ = false, okP = false;
        const double q = parseNumber(l.quantity, &okQ);
        const double p = parseNumber(l.unitPrice, &okP);
        if (!okQ)
            errors.append({i, LineField::Quantity, l.quantity});
        else if (!money::inRange(q))
            errors.append({i, LineField::Quantity, l.quantity, true});
        if (!okP)
            errors.append({i, LineField::UnitPrice, l.unitPrice});
        else if (!money::inRange(p))
            errors.append({i, LineField::UnitPrice, l.unitPrice, true});
        if (okQ && okP)
            l.amount = money::lineAmount(q, p);
        if (!l.isLine())
            continue;
        bool okA = false;
        const double a = parseNumber(l.amount, &okA);
        if (okA && !money::inRange(a))
            errors.append({i, LineField::Amount, l.amount, true});
        else if (okA)
            total += a;
        else if (okQ && okP)
            errors.append({i, LineField::Amount, l.amount});
    }
    // Amounts are whole cents; their binary sum is brought back to the cent it stands for.
    doc.total = formatNumber(money::roundHalfUp(total, 2));
    if (settleInFull)
        doc.settled = doc.total;
    return errors;
}

namespace {

// One written form of what a field holds: trimmed text, numbers as numbers (an empty number cell is 0).
QString enteredValue(const QString &text, bool numeric)
{
    const QString t = text.trimmed();
    if (!numeric)
        return t;
    if (t.isEmpty())
        return QStringLiteral("0");
    bool ok = false;
    const double v = parseNumber(t, &ok);
    return ok ? QString::number(v, 'g', 15) : t;
}

} // namespace

QString enteredState(const Document &doc)
{
    QStringList parts{doc.id,
                      doc.voucher,
                      formatDate(doc.date),
                      doc.partner.trimmed(),
                      doc.type.trimmed(),
                      enteredValue(doc.amount, true),
                      enteredValue(doc.settled, true),
                      doc.handler.trimmed(),
                      doc.purpose.trimmed(),
                      doc.remark.trimmed()};
    const QList<LineColumn> columns = lineColumns(doc.code);
    for (const DocumentLine &l : doc.lines) {
        QStringList cells;
        bool holdsSomething = false;
        for (const LineColumn &c : columns) {
            if (c.field == LineField::Amount)
                continue;
            const QString v = enteredValue(l.field(c.field), c.numeric);
            holdsSomething = holdsSomething || (c.numeric ? v != QLatin1String("0") : !v.isEmpty());
            cells.append(v);
        }
        // Empty rows (one the grid added, one left at the end) change nothing.
        if (holdsSomething)
            parts.append(cells.join(QChar(0x1f)));
    }
    return parts.join(QChar(0x1e));
}

QString numberCellRefusal(const QString &columnTitle, const QString &refused)
{
    return QStringLiteral("【%1】只能输入数字、小数点和负号，“%2”未输入").arg(columnTitle, refused);
}

QString cellErrorText(int code, const CellError &error)
{
    QString title;
    for (const LineColumn &c : lineColumns(code)) {
        if (c.field == error.field)
            title = c.title;
    }
    if (error.outOfRange)
        return QStringLiteral("第%1行").arg(error.line + 1) + money::outOfRangeText(title, error.text);
    return QStringLiteral("第%1行【%2】的“%3”不是有效的数字").arg(error.line + 1).arg(title, error.text);
}

QList<LookupList *> documentLists(LookupLists &lists, int code)
{
    switch (code) {
    case 2001:
    case 9201: return {&lists.goods, &lists.suppliers, &lists.units, &lists.warehouses, &lists.handlers};
    case 2002:
    case 9202: return {&lists.goods, &lists.customers, &lists.units, &lists.warehouses, &lists.handlers};
    case 2003: return {&lists.handlers, &lists.incomeTypes, &lists.customers};
    case 2004: return {&lists.handlers, &lists.expenseTypes, &lists.suppliers};
    case 2012:
    case 8002: return {&lists.goods, &lists.units, &lists.warehouses, &lists.handlers};
    case 8003: return {&lists.handlers, &lists.customers};
    case 8004: return {&lists.handlers, &lists.suppliers};
    default: return {};
    }
}

namespace {

// Every name field of the document with the list it belongs to: the header's partner, handler and
// income or expense type, and the goods, unit and warehouse cells of its lines.
template <typename Visit>
void forEachName(LookupLists &lists, const Document &doc, Visit visit)
{
    const int code = doc.code;
    if (hasPartner(code))
        visit(partnerIsSupplier(code) ? lists.suppliers : lists.customers, doc.partner);
    visit(lists.handlers, doc.handler);
    if (code == 2003)
        visit(lists.incomeTypes, doc.type);
    else if (code == 2004)
        visit(lists.expenseTypes, doc.type);
    if (!hasLines(code))
        return;
    for (const DocumentLine &l : doc.lines) {
        if (!l.isLine())
            continue;
        visit(lists.goods, l.goods);
        visit(lists.units, l.unit);
        visit(lists.warehouses, l.warehouse);
        if (const GoodsKind *kind = goodsKind(code); kind && kind->isTransfer())
            visit(lists.warehouses, l.warehouseTo);
    }
}

} // namespace

void addNewNames(LookupLists &lists, const Document &doc)
{
    forEachName(lists, doc, [](LookupList &list, const QString &name) {
        if (!name.trimmed().isEmpty() && list.IndexOfName(name) < 0)
            list.AddPending(name);
    });
}

QHash<LookupList *, QSet<QString>> referencedNames(LookupLists &lists, const Document &doc)
{
    QHash<LookupList *, QSet<QString>> used;
    forEachName(lists, doc, [&](LookupList &list, const QString &name) {
        if (!name.trimmed().isEmpty())
            used[&list].insert(name);
    });
    return used;
}

void discardPendingNames(LookupLists &lists, int code)
{
    for (LookupList *l : documentLists(lists, code))
        l->DiscardPending();
}

} // namespace velmora
