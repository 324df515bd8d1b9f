#pragma once

#include "documents/document.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <random>

namespace velmora {

// How much a planned account set holds.
struct PlanScale
{
    int goods = 300;
    int suppliers = 30;
    int customers = 60;
    int warehouses = 4;
    int handlers = 5;
    int categories = 12;
    int goodsDocuments = 1500;        // opening stock included
    int moneyDocuments = 250;         // receipts and payments
    double openingBalanceShare = 0.3; // partners that start with an opening receivable or payable
    int linesMin = 1;
    int linesMax = 8;
    QDate from = QDate(2026, 1, 1);
    QDate to = QDate(2026, 6, 30);
    quint32 seed = 20260101;

    // A small shop's half year: a few hundred goods, dozens of partners, four warehouses.
    static PlanScale demo();
    // The large account set of the benchmarks: 100,000 goods documents with about 1,000,000 lines.
    static PlanScale large();
};

// Plans a realistic run of documents of a small trading business, always the same for the same scale:
// opening stock for every goods item and opening balances on the first day, then purchases, sales,
// returns, transfers, receipts and payments spread over the period in date order. Documents are
// returned as a clerk would type them (names, numbers as text); the cost cells of sales lines are left
// empty for the save path to fill.
class DocumentPlanner
{
public:
    explicit DocumentPlanner(const PlanScale &scale);

    // The next document, false when the plan is done.
    bool next(Document &doc);

    const PlanScale &scale() const { return m_scale; }
    const QStringList &goodsNames() const { return m_goods; }
    const QStringList &categoryNames() const { return m_categories; }
    // The category (index into categoryNames) a goods item belongs to.
    int categoryOfGoods(int goodsIndex) const { return goodsIndex % qMax(1, int(m_categories.size())); }
    const QStringList &handlerNames() const { return m_handlers; }
    const QStringList &supplierNames() const { return m_suppliers; }
    const QStringList &customerNames() const { return m_customers; }
    const QStringList &warehouseNames() const { return m_warehouses; }

    // A purchase bill of n lines of known goods on a day (the benchmarks' bill).
    Document purchaseBill(int lines, const QDate &date);

private:
    int uniform(int lo, int hi);
    double chance();
    int pickWeighted(const QList<int> &weights);
    QString price(double value) const;
    DocumentLine lineFor(int code, int goods, int warehouse);
    Document businessDocument(int code, const QDate &date);
    Document moneyDocument(int code, const QDate &date);
    void settle(Document &doc);

    PlanScale m_scale;
    std::mt19937 m_rng;
    QStringList m_goods, m_units, m_suppliers, m_customers, m_warehouses, m_handlers, m_categories;
    QList<double> m_cost; // base purchase price of each goods item
    QList<int> m_unitOf;

    int m_openingStockDone = 0;   // goods items given opening stock so far
    int m_openingBalanceDone = 0; // partners looked at for an opening balance
    int m_business = 0;           // business documents planned so far
    int m_businessTotal = 0;
    int m_moneyLeft = 0;
    int m_goodsLeft = 0;
};

} // namespace velmora
