#pragma once

#include <QString>
#include <optional>

namespace velmora {

class Session;

// The open amount of one partner, selected by name: for a supplier what is still to be paid (the sum of
// mustprice - outprice over purchases, purchase returns, payments of 支付货款 and opening payables),
// for a customer what is still to be received (mustprice - inprice over sales, sales returns, receipts
// of 收入货款 and opening receivables). Empty when the partner has no such row.
std::optional<double> PartnerBalanceQuery(Session &s, bool receivable, const QString &partner);

// The label a form shows beside the partner: the amount as text (empty without rows) and whether it is
// drawn in red (a negative amount) rather than blue.
struct PartnerBalanceText
{
    QString amount;
    bool negative = false;
};
PartnerBalanceText partnerBalanceText(Session &s, bool receivable, const QString &partner);

} // namespace velmora
