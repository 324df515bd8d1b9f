/*
 * Generates a repeatable run of sample documents from fixed name tables and one seeded Mersenne
 * Twister. The constructor builds every name, unit and base cost up front and splits the document
 * budget. next() then hands out one document per call in three phases: opening stock, opening
 * balances, then dated business and money documents. Every random draw goes through uniform or
 * chance on the same generator, so the same scale and call order give the same documents. Calling
 * purchaseBill between next() calls shifts all later draws.
 */
#include "documents/demo_data.h"

#include "app/text_format.h"
#include "data/goods_kinds.h"

#include <cmath>

namespace velmora {

namespace {

const char *const kBrands[] = {"晨光", "得力", "真彩", "齐心",   "广博", "英雄", "白雪", "金万年", "三木",   "宝克",
                               "国誉", "百乐", "斑马", "飞利浦", "公牛", "南孚", "双鹿", "洁柔",   "心相印", "维达"};
struct Product
{
    const char *name;
    int unit;
    double cost;
};
// unit index into kUnits; cost is the typical purchase price.
const Product kProducts[] = {
    {"笔记本", 1, 3.5},   {"中性笔", 2, 1.2},   {"圆珠笔", 2, 0.8},   {"铅笔", 2, 0.5},   {"橡皮", 0, 0.6},     {"文件夹", 0, 2.8},
    {"订书机", 3, 12},    {"透明胶带", 4, 1.5}, {"剪刀", 3, 6.5},     {"计算器", 3, 28},  {"台灯", 5, 45},      {"插线板", 0, 32},
    {"电池", 6, 5.5},     {"毛巾", 7, 8},       {"牙刷", 2, 3.2},     {"牙膏", 2, 6.8},   {"洗发水", 8, 22},    {"沐浴露", 8, 19},
    {"洗衣粉", 9, 12.5},  {"香皂", 0, 3},       {"抽纸", 9, 9.9},     {"保温杯", 0, 36},  {"玻璃水杯", 0, 7.5}, {"雨伞", 3, 18},
    {"拖鞋", 10, 9},      {"衣架", 6, 6},       {"垃圾袋", 9, 4.5},   {"保鲜膜", 4, 5.2}, {"饭盒", 0, 11},      {"竹筷子", 6, 4},
    {"陶瓷碗", 0, 3.8},   {"瓷盘", 0, 5.5},     {"锅铲", 3, 7},       {"菜刀", 3, 26},    {"砧板", 0, 15},      {"扫把", 3, 9.5},
    {"拖把", 3, 16},      {"水桶", 0, 10},      {"脸盆", 0, 6},       {"手电筒", 3, 14},  {"节能灯泡", 0, 8.5}, {"开关面板", 0, 6.2},
    {"五孔插座", 0, 7.8}, {"电线", 11, 1.6},    {"胶水", 8, 2.2},     {"便利贴", 1, 2.5}, {"信封", 9, 3},       {"档案盒", 0, 4.2},
    {"白板笔", 2, 2},     {"荧光笔", 2, 1.8},   {"彩色铅笔", 7, 9.8}, {"蜡笔", 7, 6.5},   {"水彩笔", 7, 12},    {"书包", 0, 45},
    {"笔袋", 0, 8},       {"直尺", 0, 1},       {"圆规", 7, 5},       {"练习本", 1, 0.9}, {"作文本", 1, 1.1},   {"日记本", 1, 6},
    {"相册", 1, 15},      {"挂钟", 0, 25},      {"闹钟", 0, 16},      {"体温计", 2, 4.5}, {"口罩", 9, 8},       {"劳保手套", 10, 2.5},
    {"围裙", 3, 7},       {"棉袜", 10, 4},      {"枕头", 0, 22},      {"床单", 3, 35},    {"被套", 3, 58},      {"凉席", 3, 40},
    {"蚊香", 7, 3.5},     {"杀虫剂", 8, 13},    {"洗洁精", 8, 6.5},   {"消毒液", 8, 9},   {"抹布", 6, 3},       {"钢丝球", 6, 2.4},
    {"鞋油", 2, 3.6},     {"鞋刷", 3, 2.8},     {"晾衣绳", 3, 5},     {"收纳箱", 0, 28},  {"置物架", 0, 39},    {"粘钩", 6, 2},
    {"门垫", 3, 14},      {"地毯", 3, 68},      {"窗帘", 3, 55},      {"花瓶", 0, 18},    {"花盆", 0, 6},       {"喷壶", 0, 5.5},
    {"保温饭盒", 0, 42},  {"电热水壶", 5, 49},  {"电风扇", 5, 88},    {"电吹风", 5, 56},  {"剃须刀", 5, 65},    {"计时器", 0, 11},
    {"订书钉", 7, 1.2},   {"回形针", 7, 1.5},   {"长尾夹", 7, 2.6},   {"印台", 0, 6}};
const char *const kSpecs[] = {"标准装", "加大号", "小号", "经济装", "精装", "红色", "蓝色", "黑色", "白色", "绿色"};
const char *const kUnits[] = {"个", "本", "支", "把", "卷", "台", "节", "条", "瓶", "包", "双", "米"};
const char *const kCities[] = {"北京", "上海", "广州", "深圳", "杭州", "宁波", "义乌", "温州", "苏州", "南京",
                               "武汉", "成都", "重庆", "西安", "天津", "青岛", "厦门", "福州", "长沙", "郑州"};
const char *const kWords[] = {"华联", "鑫源", "恒通", "宏达", "金利", "永盛", "新世纪", "东方", "海川", "瑞丰"};
const char *const kSupplierKinds[] = {"文具批发部", "商贸有限公司", "日用品经营部", "五金交电公司", "贸易商行"};
const char *const kCustomerKinds[] = {"超市",   "便利店", "实验小学", "第一中学",   "物业公司",
                                      "大酒店", "餐厅",   "幼儿园",   "办公用品店", "科技公司"};
const char *const kWarehouses[] = {"总仓",   "门市部", "一号库", "二号库", "三号库", "四号库", "五号库", "六号库", "七号库", "八号库",
                                   "九号库", "十号库", "东区仓", "西区仓", "南区仓", "北区仓", "周转库", "退货库", "样品库", "促销仓"};
const char *const kHandlers[] = {"张伟", "王芳", "李娜", "刘洋", "陈静", "杨磊", "赵敏", "黄强", "周杰", "吴婷", "徐明", "孙丽"};
const char *const kCategories[] = {"书写工具", "本册纸品", "办公用品", "学生用品", "洗护用品", "清洁用品",
                                   "厨房用品", "家居用品", "床上用品", "五金电工", "小家电",   "季节用品"};
const char *const kPurposes[] = {"门市零售", "批发", "补货", "团购", "学校订货", "节日备货"};
const char *const kIncomeTypes[] = {"利息收入", "其他收入"};
const char *const kExpenseTypes[] = {"房租", "水电费", "运费", "办公费", "工资"};

// Array length as an int, taken at compile time from the array's type.
template <typename T, size_t N>
constexpr int countOf(const T (&)[N])
{
    return int(N);
}

QString text(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

PlanScale PlanScale::demo()
{
    // The field initialisers of PlanScale are the demo scale.
    return PlanScale();
}

PlanScale PlanScale::large()
{
    PlanScale s;
    s.goods = 20000;
    s.suppliers = 1000;
    s.customers = 1000;
    s.warehouses = 20;
    s.handlers = 12;
    s.categories = 12;
    // With linesMax 20, opening stock takes (20000 + 19) / 20 = 1000 of these documents, which
    // leaves 99000 business goods documents.
    s.goodsDocuments = 100000;
    s.moneyDocuments = 20000;
    s.linesMin = 1;
    s.linesMax = 20;
    s.from = QDate(2025, 1, 1);
    s.to = QDate(2026, 12, 31);
    s.seed = 1000000;
    return s;
}

DocumentPlanner::DocumentPlanner(const PlanScale &scale) : m_scale(scale), m_rng(scale.seed)
{
    // Goods: brand × product × variant, spread so that a small set still covers many products.
    const int products = countOf(kProducts);
    // Goods index i steps through products fastest, then brands, then specs. For example, i =
    // products + 3 gives product 3 with brand 1 and spec 0. Names repeat only after products × 20
    // × 10 items.
    for (int i = 0; i < m_scale.goods; ++i) {
        const int p = i % products;
        const int b = (i / products) % countOf(kBrands);
        const int s = (i / products / countOf(kBrands)) % countOf(kSpecs);
        m_goods << text(kBrands[b]) + text(kProducts[p].name) + QLatin1Char('(') + text(kSpecs[s]) + QLatin1Char(')');
        m_unitOf << kProducts[p].unit;
        // The price factor cycles 0.85, 0.90, … 1.15 with i % 7, so goods of one product differ in
        // cost. For example, i % 7 == 3 gives exactly the table cost.
        m_cost << kProducts[p].cost * (0.85 + 0.05 * (i % 7));
    }
    for (int u = 0; u < countOf(kUnits); ++u)
        m_units << text(kUnits[u]);
    for (int i = 0; i < m_scale.suppliers; ++i) {
        // Cities vary fastest, then words, then kinds. The 20 × 10 × 5 = 1000 combinations are all
        // distinct, and names repeat past that count.
        const int c = i % countOf(kCities), w = (i / countOf(kCities)) % countOf(kWords);
        const int k = (i / countOf(kCities) / countOf(kWords)) % countOf(kSupplierKinds);
        m_suppliers << text(kCities[c]) + text(kWords[w]) + text(kSupplierKinds[k]);
    }
    // Customers use cities, then kinds, then words, giving 20 × 10 × 10 = 2000 distinct names
    // before they repeat.
    for (int i = 0; i < m_scale.customers; ++i) {
        const int c = i % countOf(kCities), k = (i / countOf(kCities)) % countOf(kCustomerKinds);
        const int w = (i / countOf(kCities) / countOf(kCustomerKinds)) % countOf(kWords);
        m_customers << text(kCities[c]) + text(kWords[w]) + text(kCustomerKinds[k]);
    }
    for (int i = 0; i < m_scale.warehouses; ++i)
        m_warehouses << (i < countOf(kWarehouses) ? text(kWarehouses[i]) : QStringLiteral("%1号仓").arg(i + 1));
    for (int i = 0; i < m_scale.handlers; ++i)
        m_handlers << (i < countOf(kHandlers) ? text(kHandlers[i]) : QStringLiteral("业务员%1").arg(i + 1));
    // Categories are capped at the table's twelve entries, even if the scale asks for more.
    for (int i = 0; i < qMin(m_scale.categories, countOf(kCategories)); ++i)
        m_categories << text(kCategories[i]);

    // Opening stock packs linesMax goods per document, rounded up. For example, 300 goods with
    // linesMax 8 give 307 / 8 = 38 documents. These count against goodsDocuments, so the demo
    // keeps 1500 − 38 = 1462 business goods documents. qMax guards against a zero linesMax.
    const int openingDocs = (m_scale.goods + m_scale.linesMax - 1) / qMax(1, m_scale.linesMax);
    m_goodsLeft = qMax(0, m_scale.goodsDocuments - openingDocs);
    m_moneyLeft = m_scale.moneyDocuments;
    m_businessTotal = m_goodsLeft + m_moneyLeft;
}

int DocumentPlanner::uniform(int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(m_rng);
}

double DocumentPlanner::chance()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_rng);
}

// Draws r in [0, total) and subtracts each weight until r falls below one. For example, with {30,
// 3, 58, 4, 5} and r = 40: 40 ≥ 30 leaves 10, 10 ≥ 3 leaves 7, and 7 < 58 returns index 2.
int DocumentPlanner::pickWeighted(const QList<int> &weights)
{
    int total = 0;
    for (int w : weights)
        total += w;
    int r = uniform(0, total - 1);
    for (int i = 0; i < weights.size(); ++i) {
        if (r < weights[i])
            return i;
        r -= weights[i];
    }
    return int(weights.size()) - 1;
}

QString DocumentPlanner::price(double value) const
{
    // Rounds to whole cents before formatting.
    return formatNumber(std::round(value * 100.0) / 100.0);
}

DocumentLine DocumentPlanner::lineFor(int code, int goods, int warehouse)
{
    DocumentLine l;
    l.goods = m_goods[goods];
    l.unit = m_units[m_unitOf[goods]];
    l.warehouse = m_warehouses[warehouse];
    const double cost = m_cost[goods];
    // Quantity and price ranges depend on the code. Any code not listed leaves both cells empty,
    // and computeTotals later turns them into "0".
    switch (code) {
    case 2001:
        l.quantity = QString::number(uniform(1, 20) * 5);
        l.unitPrice = price(cost * (0.95 + 0.1 * chance()));
        break;
    case 9201:
        l.quantity = QString::number(uniform(1, 5));
        l.unitPrice = price(cost);
        break;
    case 2002:
        l.quantity = QString::number(uniform(1, 12));
        // The sale price is cost × 1.3 rounded to one decimal. For example, cost 3.5 gives
        // round(45.5) / 10 = 4.6.
        l.unitPrice = price(std::round(cost * 13.0) / 10.0);
        break;
    case 9202:
        l.quantity = QString::number(uniform(1, 3));
        l.unitPrice = price(std::round(cost * 13.0) / 10.0);
        break;
    case 2012:
        l.quantity = QString::number(uniform(1, 20));
        l.unitPrice = price(cost);
        break;
    case 8002:
        l.quantity = QString::number(uniform(4, 40) * 5);
        l.unitPrice = price(cost);
        // Opening stock lines carry a cost equal to their price. 2002 and 9202 keep cost empty,
        // and every other code gets "0" below.
        l.cost = l.unitPrice;
        break;
    default: break;
    }
    // A transfer's target is the source warehouse plus an offset from 1 to size − 1, modulo the
    // count, so it differs from the source whenever there are two or more warehouses. For example,
    // with 4 warehouses, source 3 and offset 1, the target is (3 + 1) % 4 = 0.
    const GoodsKind *kind = goodsKind(code);
    // A transfer takes its goods to another warehouse.
    if (kind && kind->isTransfer())
        l.warehouseTo = m_warehouses[(warehouse + 1 + uniform(0, qMax(0, int(m_warehouses.size()) - 2))) % m_warehouses.size()];
    if (code != 2002 && code != 9202 && code != 8002)
        l.cost = QStringLiteral("0");
    if (chance() < 0.05)
        l.remark = code == 2002 ? QStringLiteral("赠品另计") : QStringLiteral("包装破损");
    // A placeholder only. settle runs computeTotals, which rewrites the amount from quantity and
    // price.
    l.amount = QStringLiteral("0");
    return l;
}

// Totals are computed first so the choices below can copy doc.total. Families other than goods
// bills end with no settled value.
void DocumentPlanner::settle(Document &doc)
{
    computeTotals(doc);
    if (familyOf(doc.code) != DocumentFamily::GoodsBill) {
        doc.settled.clear();
        return;
    }
    bool ok = false;
    const double total = parseNumber(doc.total, &ok);
    const double r = chance();
    // 2002 settles in full 70% of the time and otherwise pays nothing. 2001 settles in full 50%,
    // pays nothing 30% and pays half the total rounded down 20%. Other goods bills settle in full
    // or pay nothing, evenly.
    if (doc.code == 2002)
        doc.settled = r < 0.7 ? doc.total : QStringLiteral("0");
    else if (doc.code == 2001)
        doc.settled = r < 0.5 ? doc.total : (r < 0.8 ? QStringLiteral("0") : formatNumber(std::floor(total / 2)));
    else
        doc.settled = r < 0.5 ? doc.total : QStringLiteral("0");
}

Document DocumentPlanner::businessDocument(int code, const QDate &date)
{
    Document d;
    d.code = code;
    d.date = date;
    d.handler = m_handlers[uniform(0, int(m_handlers.size()) - 1)];
    if (code == 2001 || code == 9201)
        d.partner = m_suppliers[uniform(0, int(m_suppliers.size()) - 1)];
    else if (code == 2002 || code == 9202)
        d.partner = m_customers[uniform(0, int(m_customers.size()) - 1)];
    const GoodsKind *kind = goodsKind(code);
    const bool transfer = kind && kind->isTransfer();
    if (familyOf(code) == DocumentFamily::GoodsBill) {
        d.purpose = text(kPurposes[uniform(0, countOf(kPurposes) - 1)]);
        if (chance() < 0.3)
            d.voucher = QStringLiteral("PZ%1").arg(uniform(1000, 9999));
    } else if (transfer) {
        d.purpose = QStringLiteral("库存调整");
    }
    // 9201 and 9202 get between 1 and at most 3 lines. Other codes use the scale's line range.
    const int n = (code == 9201 || code == 9202) ? uniform(1, qMin(3, m_scale.linesMax)) : uniform(m_scale.linesMin, m_scale.linesMax);
    for (int i = 0; i < n; ++i) {
        const int goods = uniform(0, int(m_goods.size()) - 1);
        // Goods live mostly in their home warehouse; a third of the movements use another one.
        int warehouse = goods % int(m_warehouses.size());
        if (!transfer && chance() < 0.3)
            warehouse = uniform(0, int(m_warehouses.size()) - 1);
        d.lines << lineFor(code, goods, warehouse);
    }
    settle(d);
    return d;
}

Document DocumentPlanner::moneyDocument(int code, const QDate &date)
{
    Document d;
    d.code = code;
    d.date = date;
    d.handler = m_handlers[uniform(0, int(m_handlers.size()) - 1)];
    const double r = chance();
    if (code == 2003) {
        d.partner = m_customers[uniform(0, int(m_customers.size()) - 1)];
        d.type = r < 0.85 ? QStringLiteral("收入货款") : text(kIncomeTypes[uniform(0, countOf(kIncomeTypes) - 1)]);
    } else {
        d.partner = m_suppliers[uniform(0, int(m_suppliers.size()) - 1)];
        d.type = r < 0.7 ? QStringLiteral("支付货款") : text(kExpenseTypes[uniform(0, countOf(kExpenseTypes) - 1)]);
    }
    // Amounts are multiples of 10, from 100 to 5000.
    d.amount = QString::number(uniform(10, 500) * 10);
    if (chance() < 0.2)
        d.remark = QStringLiteral("转账");
    return d;
}

Document DocumentPlanner::purchaseBill(int lines, const QDate &date)
{
    Document d;
    d.code = 2001;
    d.date = date;
    d.partner = m_suppliers[uniform(0, int(m_suppliers.size()) - 1)];
    d.handler = m_handlers[uniform(0, int(m_handlers.size()) - 1)];
    d.purpose = QStringLiteral("补货");
    for (int i = 0; i < lines; ++i) {
        const int goods = uniform(0, int(m_goods.size()) - 1);
        d.lines << lineFor(2001, goods, goods % int(m_warehouses.size()));
    }
    settle(d);
    return d;
}

// Three phases run in order, each driven by its own counter: opening stock until every goods item
// is covered, then one balance draw per partner, then business documents until both budgets are
// spent.
bool DocumentPlanner::next(Document &doc)
{
    // First day: opening stock for every goods item, in its home warehouse.
    if (m_openingStockDone < m_goods.size()) {
        Document d;
        d.code = 8002;
        d.date = m_scale.from;
        d.handler = m_handlers.first();
        d.purpose = QStringLiteral("期初建账");
        // Each opening document takes the next linesMax goods, and the last one may be shorter.
        const int end = qMin(int(m_goods.size()), m_openingStockDone + m_scale.linesMax);
        for (int g = m_openingStockDone; g < end; ++g)
            d.lines << lineFor(8002, g, g % int(m_warehouses.size()));
        m_openingStockDone = end;
        settle(d);
        doc = d;
        return true;
    }
    // Then opening payables and receivables for some partners.
    const int partners = int(m_suppliers.size() + m_customers.size());
    // Each partner gets one draw, suppliers first (8004) and then customers (8003). A partner that
    // loses the draw still uses up that draw and yields no document, so the loop moves on until
    // one is chosen or all partners have been seen.
    while (m_openingBalanceDone < partners) {
        const int i = m_openingBalanceDone++;
        if (chance() >= m_scale.openingBalanceShare)
            continue;
        Document d;
        d.date = m_scale.from;
        d.handler = m_handlers.first();
        if (i < m_suppliers.size()) {
            d.code = 8004;
            d.partner = m_suppliers[i];
        } else {
            d.code = 8003;
            d.partner = m_customers[i - int(m_suppliers.size())];
        }
        // Opening balances are multiples of 100, from 500 to 20000.
        d.amount = QString::number(uniform(5, 200) * 100);
        doc = d;
        return true;
    }
    if (m_goodsLeft + m_moneyLeft <= 0)
        return false;
    const qint64 days = m_scale.from.daysTo(m_scale.to) + 1;
    // The k-th business document falls on day k × days / total, so dates never go back. For
    // example, with a 181-day period and 1712 documents, document 856 lands on day 856 × 181 /
    // 1712 = 90.
    const QDate date = m_scale.from.addDays(qint64(m_business) * days / qMax(1, m_businessTotal));
    ++m_business;
    // A money document is chosen with probability moneyLeft / (goodsLeft + moneyLeft), so both
    // budgets tend to run out together. Once goods are spent, only money documents remain.
    const bool money = m_goodsLeft == 0 || (m_moneyLeft > 0 && chance() * (m_goodsLeft + m_moneyLeft) < m_moneyLeft);
    if (money) {
        --m_moneyLeft;
        doc = moneyDocument(chance() < 0.5 ? 2003 : 2004, date);
        return true;
    }
    --m_goodsLeft;
    static const QList<int> kinds = {2001, 9201, 2002, 9202, 2012};
    // Out of a total weight of 100, the five kinds get weights 30, 3, 58, 4 and 5, in the order
    // listed.
    doc = businessDocument(kinds[pickWeighted({30, 3, 58, 4, 5})], date);
    return true;
}

} // namespace velmora
