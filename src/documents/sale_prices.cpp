#include "documents/sale_prices.h"

#include "app/ini_file.h"
#include "app/session.h"
#include "documents/document.h"

namespace velmora {

void RememberSalePrices(Session &s, const Document &doc)
{
    if (doc.partner.isEmpty())
        return;
    IniFile ini;
    ini.load(s.priceIniPath());
    bool changed = false;
    for (const DocumentLine &l : doc.lines) {
        if (!l.isLine())
            continue;
        ini.setValue(doc.partner, l.goods, l.unitPrice);
        changed = true;
    }
    if (changed)
        ini.saveAs(s.priceIniPath());
}

QString rememberedSalePrice(Session &s, const QString &customer, const QString &goods)
{
    if (customer.isEmpty() || goods.isEmpty())
        return QString();
    IniFile ini;
    if (!ini.load(s.priceIniPath()))
        return QString();
    return ini.value(customer, goods);
}

} // namespace velmora
