#pragma once

#include "documents/document.h"

#include <QList>
#include <QString>

namespace velmora {

class Database;
class Session;

namespace reports {

// What 库存预警表 (3027) says of the goods below their 最低库存, for the notice after login and for the
// purchase bill the report proposes.
struct StockShortage
{
    QString goods;
    QString unit;
    double held = 0;
    double minimum = 0;
    double suggested = 0; // up to 最高库存
    QString supplier;     // of the latest purchase; empty when never bought
};

// The goods below their minimum, in the report's order.
QList<StockShortage> stockShortages(Database &db);

// The notice after login: how many goods are short and which; empty when none is.
QString lowStockNoticeText(Database &db);

// A new purchase bill (not saved) for one supplier: a line per short goods whose latest purchase was
// from that supplier (an empty supplier: the goods never bought), with the suggested quantity, the goods'
// 默认单位, its 参考进价 and the warehouse of its latest purchase.
Document purchaseProposal(Session &s, const QString &supplier);

} // namespace reports
} // namespace velmora
