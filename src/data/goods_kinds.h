#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace velmora {

// What each kind of goods document does to stock and money, in one place: posting, take-back, costing,
// the stock summary, the views, the integrity check and the goods reports read it here instead of
// deciding by the kind's code. Adding a goods kind is one entry in goods_kinds.cpp.

// Which way a line moves stock. Lines are stored with a signed quantity (returns negative), so a
// purchase return is an incoming kind whose quantity is negative, and a sales return an outgoing one.
enum class StockFlow {
    In,       // purchases, their returns, opening stock: + stored quantity at the line's warehouse
    Out,      // sales and their returns: − stored quantity at the line's warehouse
    Transfer, // − at the leaving warehouse (storage), + at the entering one (storage1)
    Adjust,   // stock adjustments: + stored quantity (gains positive, losses negative) at the line's
              // warehouse, valued at the line's cost; neither a purchase nor a sale
};

// What a line does to the goods' average under 移动加权平均 (see costing::movingAverageCosts).
enum class AverageRule {
    InAtPrice,     // comes in at its own unit price
    OutAtAverage,  // leaves at the average
    SaleAtAverage, // leaves at the average, which a later return of the same customer brings back
    InAtSaleCost,  // comes back at the cost of the customer's latest earlier sale, else the average
    KeepsAverage,  // moves between warehouses at the average, which it does not change
    AtAverage,     // a gain comes in and a loss leaves at the average, which neither changes
};

// The cost a line stores under 最近进价 (see costing::lastPriceCosts).
enum class LastPriceRule {
    Zero,      // none
    Own,       // the cost the form stored
    LinePrice, // its own unit price
    UnitValue, // the unit value the latest value-setting line left
};

// The cost a line is saved with.
enum class SavedCost {
    None,      // 0: the line shows no cost
    Typed,     // the cost cell of the line
    UnitPrice, // its unit price: the value at which it moves the goods
    UnitValue, // the goods' unit value on hand when it is saved (moving average re-costs it afterwards)
};

// A column of t_balance that takes a head amount.
enum class BalanceColumn { None, MustPrice, InPrice, OutPrice };

// The side of a line a stock effect is at: 0 its warehouse (storage), 1 the entering warehouse of a
// transfer (storage1).
enum class LineSide { Storage = 0, Storage1 = 1 };

struct GoodsKind
{
    int code = 0;
    StockFlow flow = StockFlow::In;
    bool postsUnitPrice = false; // PostStock gets the line's unit price (0 keeps the stored unit value)
    bool setsUnitValue = false;  // UpdateGoodsValue with the line's unit price after each line
    SavedCost savedCost = SavedCost::None;
    AverageRule average = AverageRule::KeepsAverage;
    LastPriceRule lastPrice = LastPriceRule::Zero;
    // The money row (t_balance) of the document; an empty type means the kind posts none.
    QString balanceType;
    QString balanceMode;
    bool balanceHasPartner = false; // depa: the document's partner, or empty
    int balanceSign = 1;            // returns post their amounts negative
    BalanceColumn totalColumn = BalanceColumn::None;
    BalanceColumn settledColumn = BalanceColumn::None; // takes the amount settled at once (give)
    // The movement's caption in the goods reports (transfers show where the goods leave and enter).
    QString activity;

    bool isTransfer() const { return flow == StockFlow::Transfer; }
    bool isIncoming() const { return flow == StockFlow::In; }
    bool isOutgoing() const { return flow == StockFlow::Out; }
    // A gain or loss of stock found on the shelf: it moves stock and its value at cost, but is neither
    // bought nor sold, so purchase, sales and margin figures leave it out.
    bool isAdjustment() const { return flow == StockFlow::Adjust; }
    // A return undoes a purchase or a sale: its lines and money row are stored negative.
    bool isReturn() const { return balanceSign < 0; }
    // A sale: checked against the stock before it is saved, and its prices are remembered per customer.
    bool isSale() const { return isOutgoing() && !isReturn(); }
    bool postsBalance() const { return !balanceType.isEmpty(); }
    // The stock effect at one side, as a multiple of the stored quantity (0: the side moves nothing).
    int effectAt(LineSide side) const;
    // The effect on what the goods hold over all warehouses (a transfer moves nothing out of stock).
    int netEffect() const { return effectAt(LineSide::Storage) + effectAt(LineSide::Storage1); }
};

// Every goods kind, in the order SQL lists them.
const QList<GoodsKind> &goodsKinds();
// The goods kind of a code, or nullptr when documents of the code move no goods.
const GoodsKind *goodsKind(int code);

// SQL pieces made from the description; they hold numbers made here, never user values.

// The codes of the goods kinds `which` accepts (every goods kind without it), as "2001,9201,…".
QString goodsCodes(const std::function<bool(const GoodsKind &)> &which = {});
QString goodsCodes(StockFlow flow);
// "case when <billtype> in (…) then v … else <otherwise> end", each kind taking value(kind); kinds whose
// value is `otherwise` are left to the else.
QString goodsCase(const QString &billtype, const std::function<int(const GoodsKind &)> &value, int otherwise = 0);
// The stock effect of a line's side (a multiple of its stored quantity) for rows of lines joined to
// goodsLineSides: "(case when <side>=1 then … else … end)".
QString stockEffectSql(const QString &billtype, const QString &side);
// The two sides of every line, as a table `x` of one column `side` to join lines with, and the condition
// that keeps the goods lines' sides that move stock (side 1 only for transfers).
QString goodsLineSides();
QString goodsLineSideFilter(const QString &billtype, const QString &side);

} // namespace velmora
