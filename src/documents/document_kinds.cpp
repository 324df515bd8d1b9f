#include "documents/document_kinds.h"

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
    return {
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
