/*
 * Computes the open amount of one partner from T_Balance and turns it into label text. The query
 * joins the balance rows to every master record of that name, of the customer or supplier kind. It
 * sums mustprice minus the received or paid column over the listed types. partnerBalanceText only
 * formats that result and flags a negative sign.
 */
#include "documents/partner_balance.h"

#include "app/session.h"
#include "app/text_format.h"
#include "data/database.h"

namespace velmora {

std::optional<double> PartnerBalanceQuery(Session &s, bool receivable, const QString &partner)
{
    // Partners of the same name count together, as the name is what the form knows.
    const QString sql = receivable ? QStringLiteral("select sum(a.mustprice-a.inprice) as amount, count(*) as n from t_balance a "
                                                    "join (select id from t_basedata where billtype=1004 and name=:name) b on a.depa=b.id "
                                                    "where a.type in ('销售','销售退货','收入货款','期初债权')")
                                   : QStringLiteral("select sum(a.mustprice-a.outprice) as amount, count(*) as n from t_balance a "
                                                    "join (select id from t_basedata where billtype=1001 and name=:name) b on a.depa=b.id "
                                                    "where a.type in ('进货','进货退货','支付货款','期初债务')");
    Query q(s.AdoConn, sql);
    q.bind(QStringLiteral("name"), partner).exec();
    // The row count separates "no rows" from a real sum of 0. A partner without rows gets nullopt
    // rather than 0.
    if (!q.next() || q.integer(QStringLiteral("n")) == 0)
        return std::nullopt;
    return q.number(QStringLiteral("amount"));
}

PartnerBalanceText partnerBalanceText(Session &s, bool receivable, const QString &partner)
{
    PartnerBalanceText t;
    const std::optional<double> amount = PartnerBalanceQuery(s, receivable, partner);
    // Without rows the text stays empty and negative stays false.
    if (amount) {
        t.amount = formatNumber(*amount);
        t.negative = *amount < 0;
    }
    return t;
}

} // namespace velmora
