/*
 * Builds, once, the fixed list of function codes: master-data lists, documents with their head and
 * line tables, number prefix and sign, and reports, charts and the rights window, each with the
 * window kind that shows it. A hash from code to list position serves find. SelectFunction copies
 * an entry's fields into a CurrentFunctionRecord, by default the session's one. List and hash are
 * built on first use and never change afterwards, so pointers returned by find stay valid for the
 * program's life.
 */
#include "app/function_registry.h"

#include "app/session.h"

#include <QHash>

namespace velmora {

namespace {

QList<FunctionInfo> buildRegistry()
{
    QList<FunctionInfo> r;
    const QString base = QStringLiteral("T_BaseData");
    const QString inOut = QStringLiteral("T_InOut");
    const QString lines = QStringLiteral("T_InOutD");
    const QString balance = QStringLiteral("T_Balance");
    const QString rebate = QStringLiteral("T_Rebate");

    // Master-data lists all live in T_BaseData, with no line table, no window kind and sign 1;
    // only the caption and the two-letter prefix differ, e.g. 1001 gets "SB".
    auto master = [&](int code, const char *caption, const char *prefix) {
        r.append({code, base, QString(), QString::fromUtf8(caption), FormKind::None, 1, QString::fromLatin1(prefix)});
    };
    master(1001, "供货单位", "SB");
    master(1002, "领用部门", "LB");
    master(1003, "生产部门", "MB");
    master(1004, "购货单位", "CB");
    master(1005, "货品名称", "GB");
    master(1006, "计量单位", "UB");
    master(1007, "货位", "TB");
    master(1008, "经手人", "HB");
    master(1009, "收入类型", "IT");
    master(1010, "支出类型", "OT");
    master(1011, "收款方式", "IM");
    master(1012, "付款方式", "OM");
    master(1013, "商品类别", "TY");
    master(1014, "调整原因", "AR");

    // The fields follow FunctionInfo's order: code, head table, detail table, caption, window
    // kind, sign, prefix.
    auto doc = [&](int code, const char *caption, const QString &head, const QString &detail, const char *prefix, FormKind kind, int sign) {
        r.append({code, head, detail, QString::fromUtf8(caption), kind, sign, QString::fromLatin1(prefix)});
    };
    doc(2001, "进货单", inOut, lines, "RU", FormKind::TInOutFrm, 1);
    // Sign -1 appears only on the two return documents, 9201 and 9202.
    doc(9201, "进货退换单", inOut, lines, "RT", FormKind::TInOutFrm, -1);
    doc(2002, "销售出库单", inOut, lines, "SU", FormKind::TInOutFrm, 1);
    doc(9202, "销售退换单", inOut, lines, "ST", FormKind::TInOutFrm, -1);
    // Balance documents have only a head table; the detail table stays empty.
    doc(2003, "收款收据", balance, QString(), "RR", FormKind::TBalanceFrm, 1);
    doc(2004, "支出凭证", balance, QString(), "RP", FormKind::TBalanceFrm, 1);
    doc(2012, "调拨单", inOut, lines, "DB", FormKind::TMoveFrm, 1);
    doc(2013, "库存调整单", inOut, lines, "TZ", FormKind::TAdjustFrm, 1);
    doc(8002, "期初存货", inOut, lines, "FG", FormKind::TFirstGoodsFrm, 1);
    doc(8003, "期初债权", balance, QString(), "FR", FormKind::TFirstBalanceFrm, 1);
    doc(8004, "期初债务", balance, QString(), "FP", FormKind::TFirstBalanceFrm, 1);
    doc(2014, "盘点单", QStringLiteral("T_Count"), QStringLiteral("T_CountD"), "PD", FormKind::TCountFrm, 1);
    // The goods-category window moved from 2014 when count sheets took that code.
    doc(2015, "商品类别设置", base, QString(), "", FormKind::TGoodsSetFrm, 1);
    // An empty prefix gives an empty numberPrefix; the goods catalogue uses the shared constant
    // GoodsCatalogueCode, 2020.
    doc(GoodsCatalogueCode, "货品资料", base, QString(), "", FormKind::TGoodsInfoFrm, 1);
    // Registered kinds that no window opens.
    doc(2005, "银行收入单", balance, QString(), "BB", FormKind::None, 1);
    doc(2006, "银行支出单", balance, QString(), "BT", FormKind::None, 1);
    doc(2007, "采购订单", rebate, QString(), "OR", FormKind::None, 1);
    doc(2008, "销售订单", rebate, QString(), "SR", FormKind::None, 1);
    doc(2009, "报价单", rebate, QString(), "BJ", FormKind::None, 1);
    doc(2010, "领料出库单", rebate, QString(), "LL", FormKind::None, 1);
    doc(2011, "产品入库单", rebate, QString(), "CR", FormKind::None, 1);
    doc(9210, "领料退换单", rebate, QString(), "LT", FormKind::None, 1);
    doc(9211, "产品退换单", rebate, QString(), "CT", FormKind::None, 1);

    // Reports, charts and the rights window have no tables and no prefix, and sign 1; they differ
    // only in caption and window kind.
    auto report = [&](int code, const char *caption, FormKind kind) {
        r.append({code, QString(), QString(), QString::fromUtf8(caption), kind, 1, QString()});
    };
    // Most reports share TQueryFrm; the code alone tells that window which report to show.
    report(3001, "应付账款汇总表", FormKind::TQueryFrm);
    report(3002, "应收账款汇总表", FormKind::TQueryFrm);
    report(3003, "存货一览表", FormKind::TQueryFrm);
    report(3004, "存货查询(按货品)", FormKind::TQueryFrm);
    report(3005, "存货查询(按货位)", FormKind::TQueryFrm);
    report(3006, "销售排行榜", FormKind::TQueryFrm);
    report(3007, "收支明细表", FormKind::TQueryFrm);
    report(3008, "月份收支汇总表", FormKind::TQueryFrm);
    report(3009, "货品进销一览表", FormKind::TQueryFrm);
    report(3010, "进货明细表", FormKind::TQueryFrm);
    report(9310, "进货退换明细表", FormKind::TQueryFrm);
    report(3011, "销售明细表", FormKind::TQueryFrm);
    report(9311, "销售退换明细表", FormKind::TQueryFrm);
    report(3012, "存货明细表", FormKind::TQueryFrm);
    report(3013, "应付账款明细表", FormKind::TQueryFrm);
    report(3014, "应收账款明细表", FormKind::TQueryFrm);
    report(3015, "经营业绩表", FormKind::TDealInFrm);
    report(3016, "存货查询(按类别)", FormKind::TQueryFrm);
    report(3017, "调拨明细表", FormKind::TQueryFrm);
    report(3018, "费用明细表", FormKind::TQueryFrm);
    report(3019, "应收对账单", FormKind::TQueryFrm);
    report(3020, "应付对账单", FormKind::TQueryFrm);
    report(3021, "货品进销明细表", FormKind::TQueryFrm);
    report(3022, "应付账款明细帐", FormKind::TPayBalanceFrm);
    report(3023, "应收账款明细帐", FormKind::TRecBalanceFrm);
    report(3024, "应付账款总帐", FormKind::TPayBalanceAmountFrm);
    report(3025, "应收账款总帐", FormKind::TRecBalanceAmountFrm);
    report(3026, "盘点盈亏表", FormKind::TQueryFrm);
    report(3027, "库存预警表", FormKind::TQueryFrm);
    report(4001, "现金收支图", FormKind::TChartFrm);
    report(4002, "货品进销趋势图", FormKind::TChartFrm);
    report(4003, "客户销售趋势图", FormKind::TChartFrm);
    report(4004, "费用趋势图", FormKind::TChartFrm);
    // The rights window is listed here because it needs no tables either.
    report(8001, "权限设置", FormKind::TF_Right);
    // all() returns the entries in exactly this order of appending.
    return r;
}

struct Registry
{
    // Member initialisers run before the constructor body, so entries is complete before byCode is
    // filled.
    QList<FunctionInfo> entries = buildRegistry();
    QHash<int, int> byCode;
    Registry()
    {
        // QHash::insert replaces, so a repeated code would keep only its last position; the list
        // above holds no repeats.
        for (int i = 0; i < entries.size(); ++i)
            byCode.insert(entries[i].code, i);
    }
};

const Registry &registry()
{
    // A static const is initialised once, on the first call, and C++ makes that first
    // initialisation thread-safe.
    static const Registry r;
    return r;
}

} // namespace

const FunctionInfo *FunctionRegistry::find(int code)
{
    const Registry &r = registry();
    const auto it = r.byCode.constFind(code);
    // The pointer points into entries, which never changes after construction, so it never
    // dangles.
    return it == r.byCode.cend() ? nullptr : &r.entries[*it];
}

const QList<FunctionInfo> &FunctionRegistry::all()
{
    return registry().entries;
}

void SelectFunction(CurrentFunctionRecord &current, int code)
{
    // The code is stored even when it is unknown; the other fields then keep the previous
    // selection's values, such as its caption.
    current.code = code;
    const FunctionInfo *info = FunctionRegistry::find(code);
    if (!info)
        return;
    // editMode is left as it was in both cases.
    current.headTable = info->headTable;
    current.detailTable = info->detailTable;
    current.caption = info->caption;
    current.formClass = info->formClass;
    current.sign = info->sign;
    current.numberPrefix = info->numberPrefix;
}

void SelectFunction(int code)
{
    SelectFunction(session().CurrentFunction, code);
}

} // namespace velmora
