/*
 * Holds the catalogue of tabular reports as one list built on first use, answers lookups by code
 * against it, and gives the column layout of each run. buildDefinitions fills one ReportDefinition
 * per code through the add lambda, then patches the entry just added for extras such as kind
 * templates, document-line kinds and purchase proposals. definitions caches that list in a
 * function-local static, and tabularReportCodes takes its codes from it in the same order.
 * reportLayout does not read the list: it switches on the code and builds columns with the
 * one-letter helpers, and only 3006 depends on the conditions.
 */
#include "reports/report_catalogue.h"

#include "app/function_registry.h"
#include "data/code_table.h"
#include "reports/report_conditions.h"

#include <QHash>

namespace velmora::reports {

namespace {

// Each helper pairs a UTF-8 title with a column type, so the layouts below read as one call per
// column; T makes a text column.
ReportColumn T(const char *title)
{
    return {QString::fromUtf8(title), ColumnType::Text};
}
ReportColumn N(const char *title)
{
    return {QString::fromUtf8(title), ColumnType::Number};
}
ReportColumn D(const char *title)
{
    return {QString::fromUtf8(title), ColumnType::Date};
}
// Amounts of documents and their sums: whole cents.
ReportColumn M(const char *title)
{
    return {QString::fromUtf8(title), ColumnType::Money};
}
ReportColumn Q(const char *title)
{
    return {QString::fromUtf8(title), ColumnType::Quantity};
}
ReportColumn P(const char *title)
{
    return {QString::fromUtf8(title), ColumnType::Price};
}
// Values at cost (stock values, costs of sales and margins) carry the seven decimals of the costing and
// are plain figures (N), as are codes and percentages.

QList<ReportDefinition> buildDefinitions()
{
    using CW = ConditionWindow;
    using DF = DrillFilter;
    // A rule of kind None makes a double-click open nothing; the three rules here are shared by
    // several entries below.
    const DrillRule none;
    // Target 0 because a document opens in the browser of its own kind, found from the billtype
    // and number of columns 0 and 1.
    const DrillRule toDocument{DrillKind::Document, 0, DF::DocumentNumber, QString()};
    // The stock reports hand the text of their 品名 column to 3012, which takes the goods name.
    const DrillRule toStockDetail{DrillKind::Report, 3012, DF::KeyText, QStringLiteral("品名")};
    QList<ReportDefinition> list;
    // Appends one entry in call order, which is the order tabularReportCodes returns. Captions and
    // labels are read as UTF-8 but template names as Latin-1. info defaults to Conditions.
    auto add = [&](int code, CW cw, int height, const char *caption, bool hint, const char *listLabel, const DrillRule &drill,
                   const char *templateName, InfoRule info = InfoRule::Conditions) {
        ReportDefinition d;
        d.code = code;
        d.condition = cw;
        d.searchPanelHeight = height;
        d.panelCaption = QString::fromUtf8(caption);
        d.showsHint = hint;
        d.listLabel = QString::fromUtf8(listLabel);
        d.drill = drill;
        d.templateName = QString::fromLatin1(templateName);
        d.info = info;
        list << d;
    };
    // The payable and receivable summaries drill into their detail ledgers 3013 and 3014, filtered
    // by the partner in column 0.
    add(3001, CW::None, 63, "应付账款汇总表", true, "", {DrillKind::Report, 3013, DF::PayablePartner, QString()}, "RPMustPay");
    add(3002, CW::None, 63, "应收账款汇总表", true, "", {DrillKind::Report, 3014, DF::ReceivablePartner, QString()}, "RPMustGet");
    add(3003, CW::None, 63, "存货一览表", true, "", toStockDetail, "RPSumStock");
    add(3004, CW::OneList, 50, "", false, "品    名:", toStockDetail, "RPStockGoodsG");
    add(3005, CW::OneList, 50, "", false, "货    位:", toStockDetail, "RPStockGoodsS");
    // The template is left empty because 3006 prints through one template per query kind;
    // list.last() patches the entry just appended, so it must follow its add call.
    add(3006, CW::DateRange, 83, "", false, "", none, "", InfoRule::Dates);
    list.last().kindTemplates = {QStringLiteral("RPSaleSortG"), QStringLiteral("RPSaleSortM"), QStringLiteral("RPSaleSortS"),
                                 QStringLiteral("RPSaleSortGS"), QStringLiteral("RPSaleSortT")};
    add(3007, CW::None, 63, "收支明细表", true, "", toDocument, "RPInOutDetails");
    add(3008, CW::None, 33, "月份收支汇总表", false, "", none, "RPMonthInOutSum");
    add(3009, CW::DateRange, 83, "", false, "", none, "RPGoodsInOut", InfoRule::DatesWarehouse);
    add(3010, CW::DateRange, 70, "", false, "", none, "RPInDetails");
    // linesOf names the goods kind whose document lines this report lists.
    list.last().linesOf = 2001;
    add(3011, CW::DateRange, 70, "", false, "", none, "RPOutDetails");
    list.last().linesOf = 2002;
    add(3012, CW::Info, 50, "", false, "", none, "RPGoodsDetails", InfoRule::StockStrip);
    add(3013, CW::None, 63, "应付账款明细表", true, "", toDocument, "RPMustPayDetails");
    add(3014, CW::None, 63, "应收账款明细表", true, "", toDocument, "RPMustGetDetails");
    add(3016, CW::OneList, 50, "", false, "商品类别:", none, "RPStockGoodsT");
    add(3017, CW::None, 33, "调拨明细表", false, "", none, "RPMoveDetails");
    add(3018, CW::DateRange, 70, "", false, "", none, "RPFeeDetails", InfoRule::DashedDates);
    add(3019, CW::DateRange, 70, "", false, "", none, "RPRecdetails", InfoRule::DashedCustomer);
    add(3020, CW::DateRange, 70, "", false, "", none, "RPPaydetails", InfoRule::DashedSupplier);
    add(3021, CW::Full, 100, "", false, "", none, "RPGoodsInOutdetails", InfoRule::DashedDates);
    add(3026, CW::DateRange, 83, "", true, "", toDocument, "RPStockTake", InfoRule::DatesWarehouse);
    add(3027, CW::None, 63, "库存预警表", true, "", toStockDetail, "RPStockWarning");
    // Only 库存预警表 sets proposesPurchase, so only it enables 生成进货单.
    list.last().proposesPurchase = true;
    add(9310, CW::DateRange, 70, "", false, "", none, "RPInTDetails");
    list.last().linesOf = 9201;
    add(9311, CW::DateRange, 70, "", false, "", none, "RPOutTDetails");
    list.last().linesOf = 9202;
    return list;
}

// Built on the first call only; every later call returns the same list, and C++ makes that first
// initialization happen once even if several threads call.
const QList<ReportDefinition> &definitions()
{
    static const QList<ReportDefinition> list = buildDefinitions();
    return list;
}

// Takes the footer sums before the hidden columns, unlike ReportLayout's member order, and the
// brace initializer puts them back in member order; footerLabel defaults to 0.
ReportLayout layout(QList<ReportColumn> columns, QList<int> footerSums, QList<int> hidden = {}, int label = 0)
{
    return {std::move(columns), std::move(hidden), std::move(footerSums), label};
}

ReportLayout lineListLayout(const char *priceTitle)
{
    // Sums the quantity (2) and amount (4) columns; only the price column's title differs between
    // the purchase and sales lists.
    return layout({D("交易日期"), T("品名"), Q("数量"), P(priceTitle), M("金额"), T("往来单位"), T("经手人"), T("货位")}, {2, 4});
}

ReportLayout statementLayout(bool receivable)
{
    // The two statements differ only in the price and amount titles; both sum columns 5 and 6, the
    // owed amount and the amount paid or received.
    if (receivable) {
        return layout({D("交易日期"), T("类型"), T("品名"), Q("数量"), P("售价"), M("应收款"), M("收款金额"), T("往来单位"), T("凭证号")},
                      {5, 6});
    }
    return layout({D("交易日期"), T("类型"), T("品名"), Q("数量"), P("进价"), M("应付款"), M("支付金额"), T("往来单位"), T("凭证号")},
                  {5, 6});
}

// Expects an already normalized kind; any other text falls to the last branch, a single 品名 key.
ReportLayout salesRankingLayout(const QString &kind)
{
    QList<ReportColumn> keys;
    if (kind == QStringLiteral("按经手人"))
        keys = {T("经手人")};
    else if (kind == QStringLiteral("按货位"))
        keys = {T("货位")};
    else if (kind == QStringLiteral("按货品货位"))
        keys = {T("货位"), T("品名")};
    else if (kind == QStringLiteral("按类别"))
        keys = {T("商品种类"), T("品名")};
    else
        keys = {T("品名")};
    // The key count is taken before the figures are appended, so the sums follow the keys: for
    // 按货品货位, k is 2 and the sums are columns 2 to 5, while 毛利率% (column 6) is never summed.
    const int k = int(keys.size());
    keys << Q("销售数量") << M("销售金额") << N("销售成本") << N("销售毛利") << N("毛利率%");
    return layout(keys, {k, k + 1, k + 2, k + 3});
}

} // namespace

const QList<int> &tabularReportCodes()
{
    // Filled once from definitions, in catalogue order.
    static const QList<int> codes = [] {
        QList<int> c;
        for (const ReportDefinition &d : definitions())
            c << d.code;
        return c;
    }();
    return codes;
}

const ReportDefinition *findReport(int code)
{
    return entryOfCode(definitions(), code);
}

QString reportTitle(int code)
{
    // Without a registry entry the title is the bare number, for example "3001".
    const FunctionInfo *f = FunctionRegistry::find(code);
    return f ? f->caption : QString::number(code);
}

ReportLayout reportLayout(int code, const ReportConditions &conditions)
{
    switch (code) {
    case 3001: return layout({T("往来单位"), M("债务金额")}, {1});
    case 3002: return layout({T("往来单位"), M("债权金额")}, {1});
    case 3003: return layout({T("品名"), Q("存货数量"), N("存货金额")}, {1, 2});
    case 3004:
    case 3005: return layout({T("品名"), T("货位"), Q("存货数量"), N("存货金额")}, {2, 3});
    case 3016: return layout({T("商品类别"), T("品名"), T("货位"), Q("存货数量"), N("存货金额")}, {3, 4});
    // The kind is normalized first, so an empty or unknown 查询种类 lays out as 按货品.
    case 3006: return salesRankingLayout(salesRankingKind(conditions.kind));
    case 3007:
        // Columns 0 and 1 (billtype and id) stay hidden but carry what the document drill reads;
        // the footer label index 2 is the first shown column.
        return layout(
            {N("billtype"), T("id"), D("日期"), T("活动类型"), T("往来单位"), M("收入金额"), M("支出金额"), T("经手人"), T("说明")}, {5, 6},
            {0, 1}, 2);
    case 3008: return layout({T("月份"), M("收入金额"), M("支出金额"), M("收支净额")}, {1, 2, 3});
    case 3009:
        return layout({T("仓库"), T("品名"), T("单位"), Q("期初数量"), N("期初金额"), Q("进货数量"), M("进货金额"), Q("销售数量"),
                       M("销售金额"), Q("盘盈数量"), N("盘盈金额"), Q("盘亏数量"), N("盘亏金额"), Q("期末数量"), N("期末金额")},
                      {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    case 3010:
    case 9310: return lineListLayout("进价");
    case 3011:
    case 9311: return lineListLayout("售价");
    case 3012:
        return layout({D("交易日期"), T("交易类型"), T("往来单位"), P("进货单价"), Q("进货数量"), M("进货金额"), P("销售单价"),
                       Q("销售数量"), M("销售金额")},
                      {4, 5, 7, 8});
    case 3013:
        return layout({N("billtype"), T("id"), D("日期"), T("活动类型"), T("往来单位"), M("债务金额"), T("经手人"), T("说明")}, {5}, {0, 1},
                      2);
    case 3014:
        return layout({N("billtype"), T("id"), D("日期"), T("活动类型"), T("往来单位"), M("债权金额"), T("经手人"), T("说明")}, {5}, {0, 1},
                      2);
    case 3017:
        return layout({D("交易日期"), T("品名"), T("从(调出)"), T("到(调入)"), Q("数量"), P("进价"), M("金额"), T("经手人")}, {4, 6});
    case 3018: return layout({T("费用名称"), M("本期费用"), M("累计费用")}, {1, 2});
    // An empty sum list: 库存预警表 shows no footer totals.
    case 3027:
        return layout({T("品名"), T("规格"), T("单位"), Q("库存数量"), Q("最低库存"), Q("最高库存"), Q("短缺数量"), Q("超储数量"),
                       Q("建议进货数量"), T("供货单位")},
                      {});
    case 3019: return statementLayout(true);
    case 3020: return statementLayout(false);
    case 3021:
        return layout({T("凭证编号"), D("交易日期"), T("品名"), T("单位"), P("单价"), Q("数量"), M("金额"), T("备注"), T("活动类型"),
                       T("客户"), T("供应商"), T("货位"), T("经手人")},
                      {5, 6});
    case 3026:
        return layout({N("billtype"), T("id"), D("交易日期"), T("品名"), T("货位"), T("调整原因"), T("单位"), Q("盘盈数量"), N("盘盈金额"),
                       Q("盘亏数量"), N("盘亏金额"), N("盈亏金额")},
                      {7, 8, 9, 10, 11}, {0, 1}, 2);
    // An unlisted code gets an empty layout with no columns.
    default: return {};
    }
}

} // namespace velmora::reports
