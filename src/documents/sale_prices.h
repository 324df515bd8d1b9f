#pragma once

#include <QString>

namespace velmora {

class Session;

// The last selling price per customer and goods, remembered in the account set (t_saleprice): the sales
// bill's save writes the unit price of every line under its customer inside its own transaction (see
// goods_bill), and the sales bill form offers it when the goods are chosen.

// The remembered price as the unit price cell shows it, or an empty text when there is none: a customer
// or goods not saved yet, no sale of it to that customer, or the account set cannot be read.
QString rememberedSalePrice(Session &s, const QString &customer, const QString &goods);

} // namespace velmora
