#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace velmora {

class LookupList;
class LookupLists;

// The document kinds fall into families that share their fields and their save.
enum class DocumentFamily {
    None,
    GoodsBill,      // 2001 purchase, 9201 purchase return, 2002 sale, 9202 sales return
    MoneyVoucher,   // 2003 receipt, 2004 payment
    Transfer,       // 2012
    OpeningStock,   // 8002
    OpeningBalance, // 8003 opening receivable, 8004 opening payable
    Adjustment,     // 2013 stock adjustment: gains and losses in one warehouse, no money
};

DocumentFamily familyOf(int code);
bool isDocumentCode(int code);
// Kinds with a line grid (T_InOut head, T_InOutD lines).
bool hasLines(int code);
// Kinds whose suppliers (true) or customers (false) are the partners; only meaningful with a partner.
bool partnerIsSupplier(int code);
bool hasPartner(int code);

// The numbering name NextBillNumber receives for a new document of the kind.
QString numberingName(int code);
// "保存失败！" for the kinds with lines, "数据更新失败！" for the single-panel kinds.
QString saveFailureMessage(int code);

// Which header value of a document a control of its form, and a column of its browser list, holds.
enum class HeaderField { Id, Voucher, Date, Partner, Type, Amount, Total, Settled, Handler, Purpose, Remark, Operator, Warehouse, Reason };

// The cells of a line, as the grid holds them: names and numbers as text.
enum class LineField { Goods, Unit, Quantity, UnitPrice, Amount, Warehouse, WarehouseTo, Remark, Cost };

struct LineColumn
{
    LineField field;
    QString title;
    bool numeric;
    // Enter passes the column by (a price the form fills in, a computed amount, the cost price); Tab
    // and the mouse still reach it.
    bool enterSkips = false;
    // The width the column starts with at least while the user has kept no widths of his own; 0: as
    // wide as its title and contents.
    int width = 0;
};

// The line grid's columns 1.. of a kind (column 0 is the marker column); empty for kinds without lines.
QList<LineColumn> lineColumns(int code);
// The grid column (1-based) of a field in the kind's grid, or -1.
int lineColumnOf(int code, LineField field);

struct DocumentLine
{
    QString goods;
    QString unit;
    QString quantity;
    QString unitPrice;
    QString amount;
    QString warehouse;   // 货位; for transfers the warehouse the goods leave
    QString warehouseTo; // transfers only: the warehouse the goods enter
    QString remark;
    QString cost;
    // An imported line may name its goods by one of its barcodes instead; the import puts the goods'
    // name into `goods` before the document is checked. No grid column shows it.
    QString barcode;

    QString &field(LineField f);
    const QString &field(LineField f) const;
    // A grid row whose goods cell is empty is not a line: totals and saving skip it.
    bool isLine() const { return !goods.isEmpty(); }
};

// One document as its form holds it: header values as text (names, not ids), lines as grid rows.
struct Document
{
    int code = 0;
    QString id;      // 单据编号; empty until the first save
    QString voucher; // 凭证编号 (bills)
    QDate date;      // 交易日期
    QString partner; // supplier or customer name
    QString type;    // income or expense type name (2003, 2004)
    QString amount;  // the single amount of 2003, 2004, 8003, 8004
    QString total;   // 金额合计 (kinds with lines)
    QString settled; // 本次支付 / 本次收入 (bills)
    QString handler;
    QString purpose;      // 用途
    QString remark;       // 说明
    QString operatorName; // 操作员
    QString warehouse;    // 货位 of a document whose lines all move stock in one warehouse (adjustments)
    QString reason;       // 调整原因 (adjustments)
    QString externalRef;  // the sender's own reference of an imported document (unique when given)
    // The key of a new document's save, kept from a failed attempt to the next one: a save whose commit
    // may have reached the server when the connection dropped finds its document by it instead of
    // saving it twice. Made by the first attempt; cleared when the save succeeds.
    QString saveKey;
    QList<DocumentLine> lines;

    // A header value as text (the date as yyyy-MM-dd), and the reverse.
    QString headerText(HeaderField f) const;
    void setHeaderText(HeaderField f, const QString &text);
    // The header in the order of the kind's browser columns, column 1 first (the form's tag order).
    QStringList headerValues() const;
    // The reverse: a document whose header is read from a browser row (values of columns 1..).
    static Document fromHeaderValues(int code, const QStringList &values);
};

// What the user has entered, to tell whether a form holds changes: the header values and the lines
// that hold anything, numbers in one written form; values the form computes (amounts, total, the
// operator) are left out.
QString enteredState(const Document &doc);

// The status-bar note when a number cell refuses typed characters: "【数量】只能输入数字、小数点和负号，“a”未输入".
QString numberCellRefusal(const QString &columnTitle, const QString &refused);

// A line cell whose text is not a number.
struct CellError
{
    int line = -1; // index into Document::lines
    LineField field = LineField::Quantity;
    QString text;
    bool outOfRange = false; // a number, but beyond money::Limit
};

// The grid's total rule: empty quantity, unit price or amount cells become "0"; every amount becomes
// quantity × unit price with two decimals; the total is the sum of the amounts of the lines, in the
// shortest form. A row whose quantity or price does not parse keeps its amount and is reported.
// settleInFull sets the settled amount to the total (the cash sale of a sales bill).
QList<CellError> computeTotals(Document &doc, bool settleInFull = false);
// "第2行【数量】的“abc”不是有效的数字" — names the grid row (1-based) and column title.
QString cellErrorText(int code, const CellError &error);

// The lookup lists a kind's form uses, in the order of SavePending, MarkPendingSaved and DiscardPending.
QList<LookupList *> documentLists(LookupLists &lists, int code);
// Adds every non-blank name of the document that its list does not know yet as a pending entry, as the
// form does when a pick list is left (the import and the data generator call this before saving).
void addNewNames(LookupLists &lists, const Document &doc);
// The names of each list the document refers to (header fields and the cells of its lines): the only
// pending names its save turns into master data.
QHash<LookupList *, QSet<QString>> referencedNames(LookupLists &lists, const Document &doc);
// Removes the pending entries of the kind's lists (the form closes, or an import gives up a document).
void discardPendingNames(LookupLists &lists, int code);

} // namespace velmora
