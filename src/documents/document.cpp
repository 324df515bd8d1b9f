/*
 * Answers per-code questions from the document-kind table and moves document data between its
 * fields, header rows and line columns. Header values and line cells are addressed through
 * HeaderField and LineField in the order of the kind's header and lineColumns, so headerValues and
 * fromHeaderValues mirror each other over the fields a kind lists. computeTotals normalises and
 * checks the numeric line cells and sums the total. enteredState gives a comparable snapshot of
 * the typed content. The name helpers pass every name-bearing field through one visitor, so
 * adding, collecting and discarding names all cover the same fields.
 */
#include "documents/document.h"

#include "app/money.h"

#include "app/text_format.h"
#include "data/goods_kinds.h"
#include "data/lookup_lists.h"
#include "documents/document_kinds.h"

namespace velmora {

// A code with no kind gives None, and the helpers below then report no lines, no partner, no
// columns and an empty numbering name.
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
    const DocumentKind *kind = documentKind(code);
    return kind && !kind->lineColumns.isEmpty();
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
    const DocumentKind *kind = documentKind(code);
    return kind ? kind->lineColumns : QList<LineColumn>();
}

// Returns a 1-based column index, or -1 when the kind lacks the field. For example, a field in the
// third column gives 3.
int lineColumnOf(int code, LineField field)
{
    const QList<LineColumn> cols = lineColumns(code);
    for (int i = 0; i < cols.size(); ++i) {
        if (cols[i].field == field)
            return i + 1;
    }
    return -1;
}

// Returns a reference so callers can write a cell by field. The fallback to remark runs only for a
// value outside the enumerators.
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
    // Shares the mapping with the non-const overload. The cast only makes the call possible, and
    // nothing is written.
    return const_cast<DocumentLine *>(this)->field(f);
}

QString Document::headerText(HeaderField f) const
{
    switch (f) {
    case HeaderField::Id: return id;
    case HeaderField::Voucher: return voucher;
    // The date is stored as a QDate and passes through formatDate here and parseDate in
    // setHeaderText.
    case HeaderField::Date: return formatDate(date);
    case HeaderField::Partner: return partner;
    case HeaderField::Type: return type;
    case HeaderField::Amount: return amount;
    case HeaderField::Total: return total;
    case HeaderField::Settled: return settled;
    case HeaderField::Handler: return handler;
    case HeaderField::Purpose: return purpose;
    case HeaderField::Remark: return remark;
    case HeaderField::Operator: return operatorName;
    case HeaderField::Warehouse: return warehouse;
    case HeaderField::Reason: return reason;
    }
    return QString();
}

void Document::setHeaderText(HeaderField f, const QString &text)
{
    switch (f) {
    case HeaderField::Id: id = text; break;
    case HeaderField::Voucher: voucher = text; break;
    case HeaderField::Date: date = parseDate(text); break;
    case HeaderField::Partner: partner = text; break;
    case HeaderField::Type: type = text; break;
    case HeaderField::Amount: amount = text; break;
    case HeaderField::Total: total = text; break;
    case HeaderField::Settled: settled = text; break;
    case HeaderField::Handler: handler = text; break;
    case HeaderField::Purpose: purpose = text; break;
    case HeaderField::Remark: remark = text; break;
    case HeaderField::Operator: operatorName = text; break;
    case HeaderField::Warehouse: warehouse = text; break;
    case HeaderField::Reason: reason = text; break;
    }
}

QStringList Document::headerValues() const
{
    QStringList values;
    if (const DocumentKind *kind = documentKind(code)) {
        for (const HeaderColumn &c : kind->header)
            values.append(headerText(c.field));
    }
    return values;
}

// QStringList::value gives an empty string past the end, so a short list leaves the remaining
// header fields empty.
Document Document::fromHeaderValues(int code, const QStringList &values)
{
    Document d;
    d.code = code;
    if (const DocumentKind *kind = documentKind(code)) {
        for (int i = 0; i < kind->header.size(); ++i)
            d.setHeaderText(kind->header[i].field, values.value(i));
    }
    return d;
}

// Empty numeric cells become "0" first so they parse. The amount is recomputed only when both
// quantity and price parse. Otherwise the typed amount stays and is checked itself. Only lines for
// which isLine() holds add to the total, and an out-of-range amount is reported and left out of
// the sum.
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
        // Text that does not parse gives an error without the out-of-range flag. A number outside
        // money's range gives one with outOfRange set to true.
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
    // With settleInFull, settled simply copies the new total text.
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
    // Numbers are written again with 15 significant digits, so "1.50" and "1.5" give the same
    // value. Text that does not parse stays as typed.
    return ok ? QString::number(v, 'g', 15) : t;
}

} // namespace

// Joins the header fields with 0x1e, and joins each line's cells with 0x1f before adding it as one
// more part. Two documents compare equal when their typed content does. Amount cells, total and
// operatorName are not part of the state.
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
                      doc.remark.trimmed(),
                      doc.warehouse.trimmed(),
                      doc.reason.trimmed()};
    const QList<LineColumn> columns = lineColumns(doc.code);
    for (const DocumentLine &l : doc.lines) {
        QStringList cells;
        bool holdsSomething = false;
        for (const LineColumn &c : columns) {
            if (c.field == LineField::Amount)
                continue;
            const QString v = enteredValue(l.field(c.field), c.numeric);
            // A row counts only if some numeric cell is nonzero or some text cell is non-empty.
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

// The title comes from the last column with the error's field, and line numbers are reported
// 1-based.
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

// Keeps the order of the kind's lookupLists and skips billtypes that have no list.
QList<LookupList *> documentLists(LookupLists &lists, int code)
{
    QList<LookupList *> out;
    if (const DocumentKind *kind = documentKind(code)) {
        for (const int billtype : kind->lookupLists) {
            if (LookupList *l = lists.byBilltype(billtype))
                out << l;
        }
    }
    return out;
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
    // Warehouse and reason are visited only when the kind's header has those columns.
    if (headerColumnOf(code, HeaderField::Warehouse) > 0)
        visit(lists.warehouses, doc.warehouse);
    if (headerColumnOf(code, HeaderField::Reason) > 0)
        visit(lists.adjustReasons, doc.reason);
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
        // Transfer lines also name a target warehouse, which is visited in the same list.
        if (const GoodsKind *kind = goodsKind(code); kind && kind->isTransfer())
            visit(lists.warehouses, l.warehouseTo);
    }
}

} // namespace

// Blank names are skipped, and a name the list already holds is not added again. The lookup uses
// the name as typed, without trimming.
void addNewNames(LookupLists &lists, const Document &doc)
{
    forEachName(lists, doc, [](LookupList &list, const QString &name) {
        if (!name.trimmed().isEmpty() && list.IndexOfName(name) < 0)
            list.AddPending(name);
    });
}

// Keys are the addresses of the list objects, so the result is valid only while lists exists. A
// name repeated across fields is stored once per list.
QHash<LookupList *, QSet<QString>> referencedNames(LookupLists &lists, const Document &doc)
{
    QHash<LookupList *, QSet<QString>> used;
    forEachName(lists, doc, [&](LookupList &list, const QString &name) {
        if (!name.trimmed().isEmpty())
            used[&list].insert(name);
    });
    return used;
}

// Clears the pending entries of every list the kind names in its lookupLists.
void discardPendingNames(LookupLists &lists, int code)
{
    for (LookupList *l : documentLists(lists, code))
        l->DiscardPending();
}

} // namespace velmora
