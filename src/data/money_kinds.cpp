/*
 * Builds, once, the table of document kinds that post a money row, and turns it into SQL fragments
 * for the account and cash reports. The goods kinds that post a balance come first and derive
 * their account, cash direction and return flag from their goods description. The two vouchers and
 * the two opening kinds follow. Lookups by code, code lists and account filters all read the same
 * cached table.
 */
#include "data/money_kinds.h"

#include "data/code_table.h"
#include "data/dialect.h"
#include "data/goods_kinds.h"

#include <QStringList>
#include <stdexcept>

namespace velmora {

namespace {

QList<MoneyKind> buildMoneyKinds()
{
    QList<MoneyKind> kinds;
    // A goods bill with a partner moves the customer's account when it takes goods out, the supplier's
    // when it brings them in; its mode says which way its cash goes.
    for (const GoodsKind &g : goodsKinds()) {
        if (!g.postsBalance())
            continue;
        MoneyKind k;
        k.code = g.code;
        // A goods kind without a partner keeps PartnerAccount::None and CashFlow::None, so it
        // stays out of every account filter.
        if (g.balanceHasPartner) {
            k.account = g.isOutgoing() ? PartnerAccount::Receivable : PartnerAccount::Payable;
            // Any mode other than "收入" counts as cash going out.
            k.cash = g.balanceMode == QStringLiteral("收入") ? CashFlow::In : CashFlow::Out;
            k.isReturn = g.isReturn();
        }
        kinds << k;
    }
    auto add = [&](int code, PartnerAccount account, CashFlow cash, const char *settlingType, bool opening) {
        MoneyKind k;
        k.code = code;
        k.account = account;
        k.cash = cash;
        k.settlingType = QString::fromUtf8(settlingType);
        k.isOpening = opening;
        kinds << k;
    };
    add(2003, PartnerAccount::Receivable, CashFlow::In, "收入货款", false);
    add(2004, PartnerAccount::Payable, CashFlow::Out, "支付货款", false);
    add(8003, PartnerAccount::Receivable, CashFlow::None, "", true);
    add(8004, PartnerAccount::Payable, CashFlow::None, "", true);
    return kinds;
}

} // namespace

const QList<MoneyKind> &moneyKinds()
{
    // Built on the first call and shared afterwards; the table assumes goodsKinds() is already
    // usable at that point.
    static const QList<MoneyKind> kinds = buildMoneyKinds();
    return kinds;
}

const MoneyKind *moneyKind(int code)
{
    return entryOfCode(moneyKinds(), code);
}

QString moneyCodes(const std::function<bool(const MoneyKind &)> &which)
{
    return codeList(moneyKinds(), which);
}

QString accountRowsSql(PartnerAccount account)
{
    // Vouchers are kept out of the plain code list because only their settling rows belong to the
    // account. Each voucher is appended as its own "or" clause with its type.
    QString sql = QStringLiteral("(a.billtype in (")
                  + moneyCodes([account](const MoneyKind &k) { return k.account == account && !k.isVoucher(); }) + QLatin1Char(')');
    for (const MoneyKind &k : moneyKinds()) {
        if (k.account == account && k.isVoucher())
            sql += QStringLiteral(" or (") + settlingRowsSql(k) + QLatin1Char(')');
    }
    return sql + QLatin1Char(')');
}

QString settlingRowsSql(const MoneyKind &voucher)
{
    return QStringLiteral("a.billtype=%1 and a.type=%2").arg(voucher.code).arg(sqlQuote(voucher.settlingType));
}

const MoneyKind &accountKind(PartnerAccount account, const std::function<bool(const MoneyKind &)> &which)
{
    // The first kind in table order that matches is returned. No match is a programming error and
    // throws std::logic_error rather than returning a null.
    for (const MoneyKind &k : moneyKinds()) {
        if (k.account == account && which(k))
            return k;
    }
    throw std::logic_error("no such money kind");
}

} // namespace velmora
