#include "documents/document_kinds.h"

#include <QHash>

namespace velmora {

namespace {

QList<DocumentKind> buildKinds()
{
    using F = DocumentFamily;
    using P = PartnerSide;
    auto kind = [](int code, F family, const char *numberingName, P partner, const char *partnerTitle, const char *settledLabel,
                   const char *printTemplate, const char *amountTitle = "", const char *amountColumn = "") {
        return DocumentKind{code,
                            family,
                            QString::fromUtf8(numberingName),
                            partner,
                            QString::fromUtf8(partnerTitle),
                            QString::fromUtf8(settledLabel),
                            QString::fromUtf8(amountTitle),
                            QString::fromLatin1(amountColumn),
                            QString::fromLatin1(printTemplate)};
    };
    QList<DocumentKind> kinds{
        kind(2001, F::GoodsBill, "进货单", P::Supplier, "供货单位", "本次支付:", "2001"),
        kind(9201, F::GoodsBill, "进货退货单", P::Supplier, "供货单位", "退货收入:", "9201"),
        kind(2002, F::GoodsBill, "销售单", P::Customer, "购货单位", "销售收入:", "2002"),
        kind(9202, F::GoodsBill, "销售退货单", P::Customer, "购货单位", "退货支付:", "9202"),
        kind(2003, F::MoneyVoucher, "收款收据", P::Customer, "往来单位", "", "RPBalanceIn", "实收金额", "inprice"),
        kind(2004, F::MoneyVoucher, "支出凭证", P::Supplier, "往来单位", "", "RPBalanceOut", "实付金额", "outprice"),
        kind(8002, F::OpeningStock, "期初存货", P::None, "", "", "RPFirstGoods"),
        kind(2012, F::Transfer, "调拨单", P::None, "", "", "RPMove"),
        kind(8003, F::OpeningBalance, "期初债权", P::Customer, "客户", "", "RPFirstBalanceIn", "债权金额", "mustprice"),
        kind(8004, F::OpeningBalance, "期初债务", P::Supplier, "供应商", "", "RPFirstBalanceOut", "债务金额", "mustprice"),
    };
    // The browser's columns: a bill's settled amount is named by its direction of money, a sale's handler
    // is its salesman.
    const QHash<int, QStringList> browser{
        {2001, {"单号", "凭证编号", "交易日期", "供货单位", "金额合计", "本次支付", "经手人", "用途", "说明", "操作员"}},
        {9201, {"单号", "凭证编号", "交易日期", "供货单位", "金额合计", "本次收入", "经手人", "用途", "说明", "操作员"}},
        {2002, {"单号", "凭证编号", "交易日期", "购货单位", "金额合计", "本次收入", "业务员", "用途", "说明", "操作员"}},
        {9202, {"单号", "凭证编号", "交易日期", "购货单位", "金额合计", "本次支付", "业务员", "用途", "说明", "操作员"}},
        {2003, {"单号", "交易日期", "往来单位", "收入类型", "实收金额", "经手人", "说明", "操作员"}},
        {2004, {"单号", "交易日期", "往来单位", "支出类型", "实付金额", "经手人", "说明", "操作员"}},
        {2012, {"单号", "交易日期", "金额合计", "经手人", "用途", "说明", "操作员"}},
        {8002, {"单号", "交易日期", "金额合计", "经手人", "用途", "说明", "操作员"}},
        {8003, {"单号", "交易日期", "往来单位", "债权金额", "经手人", "说明", "操作员"}},
        {8004, {"单号", "交易日期", "往来单位", "债务金额", "经手人", "说明", "操作员"}},
    };
    const QHash<int, QString> typeTitles{{2003, QStringLiteral("收入类型")}, {2004, QStringLiteral("支出类型")}};
    for (DocumentKind &k : kinds) {
        k.browserColumns = browser.value(k.code);
        k.typeTitle = typeTitles.value(k.code);
    }
    return kinds;
}

} // namespace

const QList<DocumentKind> &documentKinds()
{
    static const QList<DocumentKind> kinds = buildKinds();
    return kinds;
}

const DocumentKind *documentKind(int code)
{
    for (const DocumentKind &k : documentKinds()) {
        if (k.code == code)
            return &k;
    }
    return nullptr;
}

} // namespace velmora
