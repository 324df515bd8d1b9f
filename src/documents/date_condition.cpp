/*
 * Maps a condition window's code to its layout, fills its pick lists, gives its starting inputs
 * and builds the SQL condition text from those inputs. conditionLayout decides which lists a code
 * shows and where their items come from. conditionItems reads those items from the session's
 * lookup lists or the database. BuildCondition calls both, so a name filter matches against the
 * same items the window offers. BuildCondition can rewrite the texts in the input it receives, so
 * callers must read them back after the call.
 */
#include "documents/date_condition.h"

#include "app/clock.h"
#include "app/session.h"
#include "data/database.h"
#include "data/lookup_lists.h"
#include "data/pinyin.h"

namespace velmora {

// Starts from the struct defaults (both labels "名    称:", no sources, nothing shown) and overrides
// only what each code needs. Any code not listed keeps those defaults.
ConditionLayout conditionLayout(int code)
{
    using S = ConditionSource;
    ConditionLayout l;
    switch (code) {
    case 2001:
    case 9201:
    case 2002:
    case 9202: {
        // purchase selects suppliers and purchase usages, and the other pair of codes gets
        // customers and sales usages. label1 keeps its default in this case.
        const bool purchase = code == 2001 || code == 9201;
        l.source1 = purchase ? S::Suppliers : S::Customers;
        l.label2 = QStringLiteral("用    途:");
        l.source2 = purchase ? S::PurchaseUsages : S::SalesUsages;
        l.show1 = l.show2 = true;
        l.showAmountTotal = l.showSettledTotal = true;
        // Only 2002 and 9201 change the settled label. 2001 and 9202 keep the default "本次支付:".
        if (code == 2002 || code == 9201)
            l.settledLabel = QStringLiteral("本次收款:");
        break;
    }
    case 2003:
    case 2004:
        l.label1 = QStringLiteral("往来单位:");
        l.source1 = code == 2003 ? S::Customers : S::Suppliers;
        l.label2 = code == 2003 ? QStringLiteral("收入类型:") : QStringLiteral("支出类型:");
        l.source2 = code == 2003 ? S::IncomeTypes : S::ExpenseTypes;
        l.show1 = l.show2 = true;
        l.showAmountTotal = true;
        break;
    case 3006:
        l.label1 = QStringLiteral("查询种类:");
        l.source1 = S::RankingKinds;
        l.label2 = QStringLiteral("商品类别:");
        l.source2 = S::Categories;
        l.show1 = true;
        // Only list one is marked shown. Whether list two appears depends on
        // secondFollowsCategoryKind, so show2 stays false.
        l.secondFollowsCategoryKind = true;
        break;
    case 3009:
    case 3026:
        l.label1 = QStringLiteral("仓  库");
        l.source1 = S::Warehouses;
        l.label2 = QStringLiteral("品    名");
        l.source2 = S::Goods;
        l.show1 = l.show2 = true;
        break;
    case 3010:
    case 3020:
    case 9310:
        l.label1 = QStringLiteral("供 应 商:");
        l.source1 = S::Suppliers;
        l.show1 = true;
        break;
    case 3011:
    case 3019:
    case 9311:
        l.label1 = QStringLiteral("客户名称:");
        l.source1 = S::Customers;
        l.show1 = true;
        break;
    default:
        // 2012, 2013, 8002, 8003, 8004, 3018: dates only.
        break;
    }
    return l;
}

namespace {

// Collects the usages column of every returned row in the order the query yields them. A query
// with no rows gives an empty list.
QStringList distinctUsages(Session &s, const QString &sql)
{
    QStringList out;
    Query q(s.AdoConn, sql);
    q.exec();
    while (q.next())
        out << q.text(QStringLiteral("usages"));
    return out;
}

} // namespace

// Named sources come from the session's lookup lists. Usages and categories are queried again on
// every call.
QStringList conditionItems(Session &s, ConditionSource source)
{
    LookupLists &lists = s.lists();
    switch (source) {
    case ConditionSource::None: return {};
    case ConditionSource::Suppliers: return lists.suppliers.names();
    case ConditionSource::Customers: return lists.customers.names();
    case ConditionSource::IncomeTypes: return lists.incomeTypes.names();
    case ConditionSource::ExpenseTypes: return lists.expenseTypes.names();
    case ConditionSource::Warehouses: return lists.warehouses.names();
    case ConditionSource::Goods: return lists.goods.names();
    case ConditionSource::PurchaseUsages:
        // The two usage sources differ only in the billtype pair they read, which matches the code
        // pairs that show them in conditionLayout.
        return distinctUsages(s, QStringLiteral("select distinct usages from t_inout where billtype=2001 or billtype=9201"));
    case ConditionSource::SalesUsages:
        return distinctUsages(s, QStringLiteral("select distinct usages from t_inout where billtype=2002 or billtype=9202"));
    case ConditionSource::RankingKinds:
        return {QStringLiteral("按货品"), QStringLiteral("按经手人"), QStringLiteral("按货位"), QStringLiteral("按货品货位"),
                QStringLiteral("按类别")};
    case ConditionSource::Categories: {
        QStringList out;
        Query q(s.AdoConn, QStringLiteral("select name from t_basedata where billtype=1013"));
        q.exec();
        while (q.next())
            out << q.text(QStringLiteral("name"));
        return out;
    }
    }
    // Reached only when source holds a value outside the enumerators.
    return {};
}

ConditionInput defaultConditionInput(int code)
{
    ConditionInput in;
    // from is the first of the current month, so on the first day of a month the period covers
    // that single day.
    const QDate day = today();
    in.from = QDate(day.year(), day.month(), 1);
    in.to = day;
    if (code == 3006)
        in.text1 = QStringLiteral("按货品");
    return in;
}

// Linear scan that returns the first case-insensitive match, spelled as in the list. An empty text
// matches only an empty entry.
QString matchingEntry(const QStringList &items, const QString &text)
{
    for (const QString &item : items) {
        if (item.compare(text, Qt::CaseInsensitive) == 0)
            return item;
    }
    return QString();
}

QString BuildCondition(Session &s, int code, ConditionInput &input)
{
    // Only these codes get the " where 1=1 " prefix. Every other code returns text that starts
    // with " and ", to be appended to a where clause the caller already has. The 1=1 lets every
    // later clause start with " and ".
    static const QList<int> whereCodes = {2001, 2002, 2003, 2004, 2012, 2013, 3010, 3011, 3019,
                                          3020, 8002, 8003, 8004, 9201, 9202, 9310, 9311};
    QString w = whereCodes.contains(code) ? QStringLiteral(" where 1=1 ") : QString();

    const Dialect &d = s.AdoConn.dialect();
    // Codes 3009, 3018 and 3026 compare makedate and all others compare the quoted 交易日期 column.
    // Both bounds are inclusive and pass through the dialect's date literal.
    const QString column = (code == 3009 || code == 3018 || code == 3026) ? QStringLiteral("makedate") : QStringLiteral("\"交易日期\"");
    w += QStringLiteral(" and ") + column + QStringLiteral(">=") + d.dateLiteral(input.from.toString(QStringLiteral("yyyy-MM-dd")))
         + QStringLiteral(" and ") + column + QStringLiteral("<=") + d.dateLiteral(input.to.toString(QStringLiteral("yyyy-MM-dd")));

    // Adds an exact-match clause on the quoted alias. Empty text adds nothing.
    auto filter = [&](const QString &alias, const QString &text) {
        if (!text.isEmpty())
            w += QStringLiteral(" and \"") + alias + QStringLiteral("\"=") + sqlQuote(text);
    };
    // The browser's lists: a name of the list filters on itself, other text on every name it matches.
    const ConditionLayout layout = conditionLayout(code);
    // If the text is exactly one of the items, or matches none of them by pinyin keys, it falls
    // through to an exact filter. Otherwise every matching item is quoted into an in list: a text
    // that matches the names X and Y gives "alias" in (X, Y), with each name passed through
    // sqlQuote.
    auto nameFilter = [&](const QString &alias, const QString &text, ConditionSource source) {
        if (text.isEmpty())
            return;
        const QStringList items = conditionItems(s, source);
        if (!items.contains(text)) {
            const pinyin::Matcher matcher(text);
            QStringList found;
            for (const QString &item : items) {
                if (matcher.matches(pinyin::searchKeys(item)))
                    found << sqlQuote(item);
            }
            if (!found.isEmpty()) {
                w += QStringLiteral(" and \"") + alias + QStringLiteral("\" in (") + found.join(QLatin1Char(',')) + QStringLiteral(")");
                return;
            }
        }
        filter(alias, text);
    };
    switch (code) {
    case 2001:
    case 9201:
        nameFilter(QStringLiteral("供货单位"), input.text1, layout.source1);
        nameFilter(QStringLiteral("用途"), input.text2, layout.source2);
        break;
    case 2002:
    case 9202:
        nameFilter(QStringLiteral("购货单位"), input.text1, layout.source1);
        nameFilter(QStringLiteral("用途"), input.text2, layout.source2);
        break;
    case 2003:
        nameFilter(QStringLiteral("往来单位"), input.text1, layout.source1);
        nameFilter(QStringLiteral("收入类型"), input.text2, layout.source2);
        break;
    case 2004:
        nameFilter(QStringLiteral("往来单位"), input.text1, layout.source1);
        nameFilter(QStringLiteral("支出类型"), input.text2, layout.source2);
        break;
    case 3010:
    case 3011:
    case 3019:
    case 3020:
    case 9310:
    // These codes filter the partner column on the exact text, with no pinyin lookup.
    case 9311: filter(QStringLiteral("往来单位"), input.text1); break;
    case 3009:
    case 3026:
        // No SQL is added for these codes. Only the input texts are normalised, and a text that
        // matches nothing becomes empty.
        input.text1 = matchingEntry(s.lists().warehouses.names(), input.text1);
        input.text2 = matchingEntry(s.lists().goods.names(), input.text2);
        break;
    default: break;
    }
    return w;
}

} // namespace velmora
