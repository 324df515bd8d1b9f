#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace velmora {

// What the money row (t_balance) of each document kind means: which account of its partner it moves and
// which way cash goes. The receivable and payable summaries, statements and ledgers, the cash reports,
// the performance statement and the charts read it here instead of listing codes. The goods kinds with a
// partner come from their own description (goods_kinds.h); the money vouchers and the opening claims and
// debts are described here.

enum class PartnerAccount {
    None,       // the row belongs to no partner's account (opening stock)
    Receivable, // what customers owe: sales, their returns, receipts for goods, opening claims
    Payable,    // what is owed to suppliers: purchases, their returns, payments for goods, opening debts
};

enum class CashFlow {
    None, // the row records no cash received or paid (opening stock, opening claims and debts)
    In,   // money received: sales, purchase returns, receipts
    Out,  // money paid: purchases, sales returns, payments
};

struct MoneyKind
{
    int code = 0;
    PartnerAccount account = PartnerAccount::None;
    CashFlow cash = CashFlow::None;
    bool isReturn = false; // a goods return, whose money row is posted negative
    // A voucher moves the partner's account only with rows of this type ("收入货款", "支付货款"); its other
    // types are income or expenses of the business. Empty: every row of the kind counts.
    QString settlingType;
    bool isOpening = false; // an opening claim or debt

    bool isVoucher() const { return !settlingType.isEmpty(); }
    // A document that is only its money row (a voucher, an opening claim or debt), without goods lines.
    bool isMoneyDocument() const { return isVoucher() || isOpening; }
    bool isGoodsBill() const { return !isVoucher() && !isOpening && account != PartnerAccount::None; }
};

// Every kind that posts a money row, goods kinds first, in the order SQL lists them.
const QList<MoneyKind> &moneyKinds();
// The money kind of a code, or nullptr when documents of the code post no money row.
const MoneyKind *moneyKind(int code);

// SQL pieces made from the description; they hold numbers and the system's own texts, never user values.
// The codes of the kinds `which` accepts, as "2001,9201,…" ("0" when none).
QString moneyCodes(const std::function<bool(const MoneyKind &)> &which);
// The money rows, over the alias `a`, that make up an account: "(a.billtype in (…) or (a.billtype=… and
// a.type='…'))".
QString accountRowsSql(PartnerAccount account);
// The rows of a voucher that settle its partner's account, over the alias `a`: "a.billtype=… and
// a.type='…'".
QString settlingRowsSql(const MoneyKind &voucher);
// The one kind of an account that `which` accepts (its voucher, its opening, its bill).
const MoneyKind &accountKind(PartnerAccount account, const std::function<bool(const MoneyKind &)> &which);

} // namespace velmora
