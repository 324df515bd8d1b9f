#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace velmora {

class Database;

// How the cost of goods leaving stock is found: an account-set parameter (成本计算方法).
//   LastPrice      最近进价: the goods' unit value, which every purchase, opening stock and transfer line
//                  sets for the goods in all warehouses; sales take it as their cost.
//   MovingAverage  移动加权平均: one average per goods over all warehouses, moved by every line in
//                  trade-date order (then the order of saving).
enum class CostingMethod { LastPrice, MovingAverage };

// The parameter's name in t_param and its stored values, the captions 系统参数 shows, and the words of
// velmora-cli costing — one description every reader uses.
struct CostingMethodInfo
{
    CostingMethod method;
    const char *stored;  // t_param value and command-line word
    const char *caption; // Chinese name
};
const QList<CostingMethodInfo> &costingMethods();
const CostingMethodInfo &costingMethodInfo(CostingMethod method);
// The method named by a stored value or command-line word; false when there is none.
bool costingMethodOf(const QString &word, CostingMethod &method);
QString costingParamName();

CostingMethod costingMethod(Database &db);
// The same read as a statement for a batch: its text and values, and the method its first value (a
// null text when the set never stored one) means.
QString costingMethodQuery();
QVariantMap costingMethodParams();
CostingMethod costingMethodFromStored(const QString &stored);

namespace costing {

// One stored line of one goods, in the sequence the costs are found in.
struct Movement
{
    int billtype = 0; // a goods kind (data/goods_kinds.h)
    double num = 0;   // as stored: purchase and sales returns negative
    double unitPrice = 0;
    QString partner; // the document's partner id (finds the sale a sales return returns)
};

// What the goods hold after a sequence: quantity, stock value and unit value.
struct Holding
{
    double quantity = 0;
    double value = 0;
    double unitCost = 0;
};

// The cost each line stores under moving weighted average (same order as the input), and the
// holding at the end. A line's cost is the unit value it moves stock at:
//  - purchase and opening stock: its price, or when the stock on hand was not positive before it, the
//    unit value that leaves the whole quantity at its price (so a negative stock refilled to zero is
//    worth zero); the average becomes (value + q × p) / (quantity + q), or p when nothing was on hand;
//  - purchase return: the average (its difference to the return price is no stock value);
//  - sale: the average; a sale that takes all that is on hand takes all its value;
//  - sales return: the cost of the latest earlier sale of the goods to the same customer, otherwise
//    the average; it comes back in like a purchase at that cost;
//  - transfer: the average, which it does not change;
//  - stock adjustment: a loss leaves at the average like a sale; a gain comes in at the average, which
//    it leaves as it is (with nothing on hand, everything held afterwards is worth that average).
// Unit costs are kept to 6 decimals, except where a line takes the remaining value exactly.
QList<double> movingAverageCosts(const QList<Movement> &lines, Holding *end = nullptr);

// The costs under 最近进价 for lines in trade-date order: a sale or sales return takes the unit value the
// latest purchase, opening stock or transfer before it set (0 before any); other lines keep the cost
// the forms store (purchases 0, opening stock its own, transfers their price). `current` are the
// stored costs, in the same order. The end holding's unit cost is the last unit value.
QList<double> lastPriceCosts(const QList<Movement> &lines, const QList<double> &current, Holding *end = nullptr);

// What lines hold when each moves stock at the given unit cost (incoming lines bring their cost in, as
// under 移动加权平均): quantity and value; the unit value is left 0.
Holding heldAt(const QList<Movement> &lines, const QList<double> &costs);

} // namespace costing

} // namespace velmora
