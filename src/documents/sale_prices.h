#pragma once

#include <QString>

namespace velmora {

struct Document;
class Session;

// The last sale price per customer and goods, kept in ph.ini beside the program: one section per
// customer name, one key per goods name. Names holding "]", "=" or line breaks are stored escaped and
// read back unchanged.

// Writes the unit price of every line of a sales bill under its customer.
void RememberSalePrices(Session &s, const Document &doc);
// The remembered price, or an empty text when there is none (or ph.ini cannot be read).
QString rememberedSalePrice(Session &s, const QString &customer, const QString &goods);

} // namespace velmora
