/*
 * Looks up the last selling price stored for a customer and goods pair and formats it for the unit
 * price cell. Missing input, unsaved names, no stored price and database errors all give an empty
 * text.
 */
#include "documents/sale_prices.h"

#include "app/session.h"
#include "app/text_format.h"
#include "data/database.h"
#include "data/lookup_lists.h"
#include "data/sale_price_table.h"

namespace velmora {

QString rememberedSalePrice(Session &s, const QString &customer, const QString &goods)
{
    if (customer.isEmpty() || goods.isEmpty())
        return QString();
    const QString customerId = s.lists().customers.idOfName(customer);
    const QString goodsId = s.lists().goods.idOfName(goods);
    // A name with no id in its lookup list, such as a pending entry, cannot have a stored price.
    if (customerId.isEmpty() || goodsId.isEmpty())
        return QString();
    try {
        const std::optional<double> price = storedSalePrice(s.AdoConn, customerId, goodsId);
        return price ? formatNumber(*price) : QString();
    } catch (const DbError &) {
        // Offering a price never stops the entry of the bill.
        return QString();
    }
}

} // namespace velmora
