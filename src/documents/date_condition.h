#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace velmora {

class Session;

// The condition window the document browser and eleven reports embed: a period and up to two pick
// lists whose meaning depends on the code, turned into a piece of SQL condition text.

enum class ConditionSource {
    None,
    Suppliers,
    Customers,
    IncomeTypes,
    ExpenseTypes,
    Warehouses,
    Goods,
    PurchaseUsages, // distinct usages of 2001 and 9201
    SalesUsages,    // distinct usages of 2002 and 9202
    RankingKinds,   // 3006: 按货品, 按经手人, 按货位, 按货品货位, 按类别
    Categories,     // goods-category names
};

struct ConditionLayout
{
    QString label1 = QStringLiteral("名    称:");
    QString label2 = QStringLiteral("名    称:");
    ConditionSource source1 = ConditionSource::None;
    ConditionSource source2 = ConditionSource::None;
    bool show1 = false;
    bool show2 = false;
    bool showAmountTotal = false;  // "金额合计:" edt1
    bool showSettledTotal = false; // edt2
    // Money paid out at once, or taken in (sales bills and purchase returns).
    QString settledLabel = QStringLiteral("本次支付:");
    // 3006: the second list is shown only while the fifth query kind "按类别" is chosen.
    bool secondFollowsCategoryKind = false;
};

ConditionLayout conditionLayout(int code);
// The items of a pick list: lookup-list names in list order, or the distinct values read for it.
QStringList conditionItems(Session &s, ConditionSource source);

struct ConditionInput
{
    QDate from;
    QDate to;
    QString text1; // cb1
    QString text2; // cb2
};

// The inputs a freshly shown window holds: the first day of the current month to today, empty lists
// (3006 starts on its first query kind).
ConditionInput defaultConditionInput(int code);

// BuildCondition: empty, " where 1=1 …" or " and …" by code; dates inclusive, pick-list values quoted.
// In the document browser a typed text that is not one of its list's names finds the names it matches
// as the pick lists do (part of the name, pinyin initials or full pinyin) and lists the documents of
// all of them.
// For 3009 the two texts are first replaced by the list entry they name without regard to case, or
// emptied when they name none (the report reads them itself).
QString BuildCondition(Session &s, int code, ConditionInput &input);

// The list entry equal to text without regard to case, or an empty text.
QString matchingEntry(const QStringList &items, const QString &text);

} // namespace velmora
