/*
 * Builds the fixed table of document kinds: for each kind code, its family, numbering name,
 * partner side, captions, print template, the header and line-grid column layouts, and the
 * master-data lists its form offers. Helper functions produce the column lists that several kinds
 * share. buildKinds turns a compact table of literals into DocumentKind values. documentKinds
 * builds that table once and keeps it; documentKind and headerColumnOf look kinds up by code
 * through it.
 */
#include "documents/document_kinds.h"

#include "data/code_table.h"

namespace velmora {

namespace {

using H = HeaderField;
using L = LineField;

// Until the user keeps widths of his own, the goods column has room for a name with its specification.
constexpr int goodsWidth = 200;

// Purchase and purchase-return bills pass true and sales bills false; only the caption of the
// unit-price column differs between them.
QList<LineColumn> billLines(bool purchase)
{
    return {{L::Goods, QStringLiteral("品名+规格+其他"), false, false, goodsWidth},
            {L::Unit, QStringLiteral("单位"), false},
            {L::Quantity, QStringLiteral("数量"), true},
            {L::UnitPrice, purchase ? QStringLiteral("进价") : QStringLiteral("售价"), true},
            {L::Amount, QStringLiteral("金额"), true},
            {L::Warehouse, QStringLiteral("货位"), false},
            {L::Remark, QStringLiteral("备注"), false},
            {L::Cost, QStringLiteral("成本价"), true, true}};
}

QList<LineColumn> transferLines()
{
    // A transfer has two warehouse columns, from and to, and puts the unit price before the
    // quantity; no cost column, which matches reloadLines leaving a transfer's cost empty.
    return {{L::Goods, QStringLiteral("品名"), false, false, goodsWidth},
            {L::Unit, QStringLiteral("单位"), false},
            {L::Warehouse, QStringLiteral("从(调出)"), false},
            {L::WarehouseTo, QStringLiteral("到(调入)"), false},
            {L::UnitPrice, QStringLiteral("单价"), true, true},
            {L::Quantity, QStringLiteral("数量"), true},
            {L::Amount, QStringLiteral("金额"), true, true},
            {L::Remark, QStringLiteral("备注"), false}};
}

QList<LineColumn> openingStockLines()
{
    return {{L::Goods, QStringLiteral("品名"), false, false, goodsWidth},
            {L::Unit, QStringLiteral("单位"), false},
            {L::UnitPrice, QStringLiteral("单价"), true},
            {L::Quantity, QStringLiteral("数量"), true},
            {L::Amount, QStringLiteral("金额"), true},
            {L::Warehouse, QStringLiteral("货位"), false},
            {L::Remark, QStringLiteral("备注"), false},
            {L::Cost, QStringLiteral("成本价"), true}};
}

// A bill's settled amount is named by its direction of money, a sale's handler is its salesman.
QList<HeaderColumn> billHeader(const char *partner, const char *settled, const char *handler)
{
    // The varying captions arrive as UTF-8 char literals from the kinds table and are turned into
    // QString here, so the table can stay a plain list of literals.
    return {{H::Id, QStringLiteral("单号")},          {H::Voucher, QStringLiteral("凭证编号")}, {H::Date, QStringLiteral("交易日期")},
            {H::Partner, QString::fromUtf8(partner)}, {H::Total, QStringLiteral("金额合计")},   {H::Settled, QString::fromUtf8(settled)},
            {H::Handler, QString::fromUtf8(handler)}, {H::Purpose, QStringLiteral("用途")},     {H::Remark, QStringLiteral("说明")},
            {H::Operator, QStringLiteral("操作员")}};
}

QList<HeaderColumn> voucherHeader(const char *type, const char *amount)
{
    // Receipts pass 收入类型/实收金额 and payments 支出类型/实付金额; the rest of the header is the same for both.
    return {{H::Id, QStringLiteral("单号")},     {H::Date, QStringLiteral("交易日期")},  {H::Partner, QStringLiteral("往来单位")},
            {H::Type, QString::fromUtf8(type)},  {H::Amount, QString::fromUtf8(amount)}, {H::Handler, QStringLiteral("经手人")},
            {H::Remark, QStringLiteral("说明")}, {H::Operator, QStringLiteral("操作员")}};
}

QList<HeaderColumn> stockHeader()
{
    return {{H::Id, QStringLiteral("单号")},        {H::Date, QStringLiteral("交易日期")}, {H::Total, QStringLiteral("金额合计")},
            {H::Handler, QStringLiteral("经手人")}, {H::Purpose, QStringLiteral("用途")},  {H::Remark, QStringLiteral("说明")},
            {H::Operator, QStringLiteral("操作员")}};
}

// An adjustment's lines all move stock in the warehouse of its header, for the reason of its header.
QList<HeaderColumn> adjustmentHeader()
{
    return {{H::Id, QStringLiteral("单号")},         {H::Date, QStringLiteral("交易日期")},    {H::Warehouse, QStringLiteral("货位")},
            {H::Reason, QStringLiteral("调整原因")}, {H::Voucher, QStringLiteral("盘点单号")}, {H::Handler, QStringLiteral("经手人")},
            {H::Remark, QStringLiteral("说明")},     {H::Operator, QStringLiteral("操作员")}};
}

// A positive quantity is a gain (报溢), a negative one a loss (报损).
QList<LineColumn> adjustmentLines()
{
    return {{L::Goods, QStringLiteral("品名"), false, false, goodsWidth},
            {L::Unit, QStringLiteral("单位"), false},
            {L::Quantity, QStringLiteral("数量"), true},
            {L::Remark, QStringLiteral("备注"), false}};
}

QList<HeaderColumn> openingBalanceHeader(const char *amount)
{
    // The opening claim (8003) and opening debt (8004) share this header; only the amount caption
    // differs.
    return {{H::Id, QStringLiteral("单号")},        {H::Date, QStringLiteral("交易日期")},  {H::Partner, QStringLiteral("往来单位")},
            {H::Amount, QString::fromUtf8(amount)}, {H::Handler, QStringLiteral("经手人")}, {H::Remark, QStringLiteral("说明")},
            {H::Operator, QStringLiteral("操作员")}};
}

QList<DocumentKind> buildKinds()
{
    using F = DocumentFamily;
    using P = PartnerSide;
    // Holds captions as char pointers so that each kind can be written as one literal row. The
    // trailing members have defaults, though every row below spells them out.
    struct Entry
    {
        int code;
        F family;
        const char *numberingName;
        P partner;
        const char *partnerTitle;
        const char *settledLabel;
        const char *printTemplate;
        QList<HeaderColumn> header;
        QList<LineColumn> lines;
        const char *amountTitle = "";
        const char *amountColumn = "";
        const char *typeTitle = "";
        QList<int> lists = {};
    };
    // The master-data lists of the forms, by billtype (goods 1005, suppliers 1001, customers 1004, units
    // 1006, warehouses 1007, handlers 1008, income types 1009, expense types 1010, reasons 1014).
    const QList<int> supplierBill{1005, 1001, 1006, 1007, 1008};
    const QList<int> customerBill{1005, 1004, 1006, 1007, 1008};
    const QList<int> stockLines{1005, 1006, 1007, 1008};
    // The order of these rows is the order documentKinds returns the kinds in. Receipts and
    // payments have no line columns, so their lines list is empty.
    const QList<Entry> entries{
        {2001, F::GoodsBill, "进货单", P::Supplier, "供货单位", "本次支付:", "2001", billHeader("供货单位", "本次支付", "经手人"),
         billLines(true), "", "", "", supplierBill},
        {9201, F::GoodsBill, "进货退货单", P::Supplier, "供货单位", "退货收入:", "9201", billHeader("供货单位", "本次收入", "经手人"),
         billLines(true), "", "", "", supplierBill},
        {2002, F::GoodsBill, "销售单", P::Customer, "购货单位", "销售收入:", "2002", billHeader("购货单位", "本次收入", "业务员"),
         billLines(false), "", "", "", customerBill},
        {9202, F::GoodsBill, "销售退货单", P::Customer, "购货单位", "退货支付:", "9202", billHeader("购货单位", "本次支付", "业务员"),
         billLines(false), "", "", "", customerBill},
        {2003,
         F::MoneyVoucher,
         "收款收据",
         P::Customer,
         "往来单位",
         "",
         "RPBalanceIn",
         voucherHeader("收入类型", "实收金额"),
         {},
         "实收金额",
         "inprice",
         "收入类型",
         {1008, 1009, 1004}},
        {2004,
         F::MoneyVoucher,
         "支出凭证",
         P::Supplier,
         "往来单位",
         "",
         "RPBalanceOut",
         voucherHeader("支出类型", "实付金额"),
         {},
         "实付金额",
         "outprice",
         "支出类型",
         {1008, 1010, 1001}},
        {8002, F::OpeningStock, "期初存货", P::None, "", "", "RPFirstGoods", stockHeader(), openingStockLines(), "", "", "", stockLines},
        {2012, F::Transfer, "调拨单", P::None, "", "", "RPMove", stockHeader(), transferLines(), "", "", "", stockLines},
        {2013,
         F::Adjustment,
         "库存调整单",
         P::None,
         "",
         "",
         "RPAdjust",
         adjustmentHeader(),
         adjustmentLines(),
         "",
         "",
         "",
         {1005, 1006, 1007, 1008, 1014}},
        {8003,
         F::OpeningBalance,
         "期初债权",
         P::Customer,
         "客户",
         "",
         "RPFirstBalanceIn",
         openingBalanceHeader("债权金额"),
         {},
         "债权金额",
         "mustprice",
         "",
         {1008, 1004}},
        {8004,
         F::OpeningBalance,
         "期初债务",
         P::Supplier,
         "供应商",
         "",
         "RPFirstBalanceOut",
         openingBalanceHeader("债务金额"),
         {},
         "债务金额",
         "mustprice",
         "",
         {1008, 1001}},
    };
    QList<DocumentKind> kinds;
    for (const Entry &e : entries) {
        // DocumentKind is filled by position, so this list must follow the order of its members:
        // code, family, numberingName, partner, partnerTitle, settledLabel, amountTitle,
        // amountColumn, printTemplate, typeTitle, header, lineColumns, lookupLists. Swapping two
        // QString members in the struct would compile and silently swap captions. amountColumn and
        // printTemplate are ASCII names and are read as Latin-1; the captions are Chinese and read
        // as UTF-8.
        kinds.append({e.code, e.family, QString::fromUtf8(e.numberingName), e.partner, QString::fromUtf8(e.partnerTitle),
                      QString::fromUtf8(e.settledLabel), QString::fromUtf8(e.amountTitle), QString::fromLatin1(e.amountColumn),
                      QString::fromLatin1(e.printTemplate), QString::fromUtf8(e.typeTitle), e.header, e.lines, e.lists});
    }
    return kinds;
}

} // namespace

const QList<DocumentKind> &documentKinds()
{
    // A function-local static: built on the first call (initialisation is thread-safe in C++11)
    // and kept for the program's life, so the returned reference and pointers into it stay valid.
    static const QList<DocumentKind> kinds = buildKinds();
    return kinds;
}

const DocumentKind *documentKind(int code)
{
    return entryOfCode(documentKinds(), code);
}

int headerColumnOf(int code, HeaderField field)
{
    const DocumentKind *kind = documentKind(code);
    // An unknown code gives -1 as well, the same answer as a missing field.
    if (!kind)
        return -1;
    // The position is 1-based, to match the tag a form's control carries. Example: for 2013,
    // Warehouse is the third header column, so 3. For 2001 there is no Warehouse column, so -1,
    // and loadDocument then leaves the header warehouse unread.
    for (int i = 0; i < kind->header.size(); ++i) {
        if (kind->header[i].field == field)
            return i + 1;
    }
    return -1;
}

} // namespace velmora
