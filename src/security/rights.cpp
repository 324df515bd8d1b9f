/*
 * Holds the default rights table and answers rights questions from T_Right. Each operator has rows
 * per module whose priority characters 1 to 8 grant the kinds of RightKind. HasRight reads the
 * first row by seqn for an operator and bill type, and kind 9 asks whether any character is '1'.
 * New operators get every default row with DefaultPriority, and default rows an older operator
 * lacks are added with NoRightsPriority, matched by id and seqn. The remaining functions turn
 * priorities into status text and into refusals for the session's current operator.
 */
#include "security/rights.h"

#include "app/function_registry.h"
#include "app/session.h"
#include "data/database.h"
#include "security/super_user.h"

#include <QSet>

namespace velmora {

const QList<DefaultRightRow> &DefaultRightRows()
{
    // Built once, on the first call, from a static array; the returned reference stays valid for
    // the rest of the program.
    static const QList<DefaultRightRow> rows = [] {
        struct Raw
        {
            int billType;
            const char *id;
            const char *flag;
            const char *modal;
            const char *seqn;
        };
        // 调拨明细表 and 费用明细表 share the id 003019; their seqn keeps them apart.
        static const Raw raw[] = {
            {2, "002", "0", "业务处理", "2"},
            {2001, "002001", "0", "进货单", "2001"},
            {9201, "002002", "0", "进货退换单", "2002"},
            {2002, "002003", "0", "销售出库单", "2003"},
            {9202, "002004", "0", "销售退换单", "2004"},
            {2012, "002008", "0", "调拨单", "20041"},
            {2013, "002009", "0", "库存调整单", "20042"},
            {2003, "002005", "0", "收款收据", "2005"},
            {2004, "002006", "0", "支出凭证", "2006"},
            {2014, "002010", "0", "盘点单", "20043"},
            {2015, "002007", "0", "商品类别设置", "2007"},
            {2020, "002020", "0", "货品资料", "2008"},
            {3, "003", "0", "经营报告", "3"},
            {3001, "003001", "1", "债务一览表", "3001"},
            {3002, "003002", "1", "债权一览表", "3002"},
            {3015, "003015", "1", "经营业绩表", "3003"},
            {3003, "003003", "1", "存货一览表", "3004"},
            {3004, "003004", "1", "存货查询(按货品)", "3005"},
            {3005, "003005", "1", "存货查询(按货位)", "3006"},
            {3016, "003016", "1", "存货查询(按类别)", "3007"},
            {3006, "003006", "1", "销售排行榜", "3008"},
            {3007, "003007", "1", "收支明细表", "3009"},
            {3008, "003008", "1", "月份收支汇总表", "3010"},
            {3009, "003009", "1", "货品进销一览表", "3011"},
            {3010, "003010", "1", "进货明细表", "3012"},
            {9310, "003011", "1", "进货退换明细表", "3013"},
            {3011, "003012", "1", "销售明细表", "3014"},
            {9311, "003013", "1", "销售退换明细表", "3015"},
            {3012, "003014", "1", "存货明细表", "3016"},
            {3017, "003019", "1", "调拨明细表", "30161"},
            {3013, "003017", "1", "债务明细表", "3017"},
            {3014, "003018", "1", "债权明细表", "3018"},
            {3018, "003019", "1", "费用明细表", "3019"},
            {3019, "003020", "1", "应收对账单", "3020"},
            {3020, "003021", "1", "应付对账单", "3021"},
            {3021, "003022", "1", "货品进销明细表", "3022"},
            {3022, "003023", "1", "应付账款明细帐", "3023"},
            {3023, "003024", "1", "应收账款明细帐", "3024"},
            {3024, "003025", "1", "应付账款总帐", "3025"},
            {3025, "003026", "1", "应收账款总帐", "3026"},
            {3026, "003027", "1", "盘点盈亏表", "3027"},
            {3027, "003028", "1", "库存预警表", "3028"},
            {4, "004", "0", "分析图表", "4"},
            {4001, "004001", "1", "现金收支图", "4001"},
            {4002, "004002", "1", "货品进销趋势图", "4002"},
            {4003, "004003", "1", "客户销售趋势图", "4003"},
            {4004, "004004", "1", "费用趋势图", "4004"},
            {8, "008", "0", "期初设置", "8"},
            {8002, "008001", "0", "期初存货", "8001"},
            {8003, "008002", "0", "期初债权", "8002"},
            {8004, "008003", "0", "期初债务", "8003"},
        };
        QList<DefaultRightRow> list;
        for (const Raw &r : raw)
            list.append({r.billType, QString::fromLatin1(r.id), QString::fromLatin1(r.flag), QString::fromUtf8(r.modal),
                         QString::fromLatin1(r.seqn)});
        return list;
    }();
    return rows;
}

bool OpensModule(const QString &priority)
{
    // Any '1' anywhere opens the module: "0010000" opens, while "0000000" and an empty priority do
    // not.
    return priority.contains(QLatin1Char('1'));
}

bool HasRight(Database &db, const QString &operatorName, int code, int kind)
{
    // The super user is answered before any other check, so even an out-of-range kind returns true
    // for it.
    if (IsSuperUser(operatorName))
        return true;
    if (operatorName.isEmpty() || kind < RightAdd || kind > RightOpen)
        return false;
    // When several rows share an operator and bill type, only the first by seqn counts.
    Query q(db, QStringLiteral("select priority from t_right where empid=:name and billtype=:billtype order by seqn"));
    q.bind(QStringLiteral("name"), operatorName).bind(QStringLiteral("billtype"), code).exec();
    if (!q.next())
        return false;
    const QString priority = q.text(QStringLiteral("priority"));
    if (kind == RightOpen)
        return OpensModule(priority);
    // A short priority denies the kinds it lacks. DefaultPriority "1111111" has seven characters,
    // so kind 8 (查看成本价) is false and kind 5 is true.
    return priority.size() >= kind && priority.at(kind - 1) == QLatin1Char('1');
}

bool HasRight(int code, int kind)
{
    Session &s = session();
    return HasRight(s.AdoConn, s.CurrentOperator, code, kind);
}

namespace {

// The operator's rows of the default table, each with the given priority.
void insertRightRows(Database &db, const QString &operatorName, const QList<DefaultRightRow> &rows, const char *priority)
{
    // One prepared statement is rebound and run for each row in the order given, and every row
    // gets the same priority text.
    Query q(db, QStringLiteral("insert into t_right(empid,billtype,id,flag,modal,priority,seqn) "
                               "values(:empid,:billtype,:id,:flag,:modal,:priority,:seqn)"));
    for (const DefaultRightRow &row : rows) {
        q.bind(QStringLiteral("empid"), operatorName)
            .bind(QStringLiteral("billtype"), row.billType)
            .bind(QStringLiteral("id"), row.id)
            .bind(QStringLiteral("flag"), row.flag)
            .bind(QStringLiteral("modal"), row.modal)
            .bind(QStringLiteral("priority"), QString::fromLatin1(priority))
            .bind(QStringLiteral("seqn"), row.seqn)
            .exec();
    }
}

} // namespace

void CreateDefaultRights(Database &db, const QString &operatorName)
{
    insertRightRows(db, operatorName, DefaultRightRows(), DefaultPriority);
}

QList<DefaultRightRow> MissingRightRows(Database &db, const QString &operatorName)
{
    QSet<QString> held;
    Query q(db, QStringLiteral("select id,seqn from t_right where empid=:name"));
    q.bind(QStringLiteral("name"), operatorName).exec();
    while (q.next())
        held.insert(q.text(QStringLiteral("id")) + QLatin1Char('/') + q.text(QStringLiteral("seqn")));
    QList<DefaultRightRow> missing;
    bool fromDefaults = false;
    // fromDefaults becomes true as soon as one default row is held. An operator holding none of
    // them gets an empty list, however many rows it has.
    for (const DefaultRightRow &row : DefaultRightRows()) {
        if (!held.contains(row.id + QLatin1Char('/') + row.seqn))
            missing << row;
        else
            fromDefaults = true;
    }
    // Rows an operator was given by hand, not from the defaults, are left as they are.
    return fromDefaults ? missing : QList<DefaultRightRow>();
}

void AddMissingRightRows(Database &db, const QString &operatorName)
{
    // Each inserted row grants nothing, so a newly listed module stays closed to the operator
    // until it is granted.
    insertRightRows(db, operatorName, MissingRightRows(db, operatorName), NoRightsPriority);
}

void CreateDefaultRights(const QString &operatorName)
{
    CreateDefaultRights(session().AdoConn, operatorName);
}

QString RightKindCaption(int kind)
{
    static const char *const captions[] = {"添加", "修改", "删除", "查询", "打印", "审核", "反审核", "查看成本价"};
    // Kinds 1 to 8 map to captions[kind - 1]; 0, 9 and any other value give an empty string.
    return kind >= RightAdd && kind <= RightCostPrice ? QString::fromUtf8(captions[kind - 1]) : QString();
}

QString DescribeRights(const QString &priority, const QString &flag)
{
    const QString none = QStringLiteral("不具有操作此模块的权限");
    // Whole-module rows (flag "1") are judged by OpensModule, as HasRight kind 9 is.
    if (flag == QLatin1String("1"))
        return OpensModule(priority) ? QStringLiteral("具有操作此模块的权限") : none;
    // The status bar says 新增 where the menu says 添加.
    static const char *const captions[] = {"新增", "修改", "删除", "查询", "打印", "审核", "反审核", "查看成本价"};
    QString text;
    // Captions of the granted positions are joined with no separator, so "1001000" gives 新增查询.
    // Characters past the eighth are ignored, and with no '1' among the first eight the refusal
    // text is returned.
    for (int k = 0; k < 8 && k < priority.size(); ++k) {
        if (priority.at(k) == QLatin1Char('1'))
            text += QString::fromUtf8(captions[k]);
    }
    return text.isEmpty() ? none : text;
}

OpenRightCheck CheckOpenRight(int code)
{
    Session &s = session();
    // SelectFunction fills CurrentFunction first; both the right asked for and the caption in the
    // refusal then come from it.
    SelectFunction(s.CurrentFunction, code);
    OpenRightCheck check;
    check.allowed = HasRight(s.CurrentFunction.code, RightOpen);
    if (!check.allowed)
        check.refusal = QStringLiteral("您不具有操作【") + s.CurrentFunction.caption + QStringLiteral("】的权限！");
    return check;
}

OpenRightCheck CheckPrintRight(int code)
{
    OpenRightCheck check;
    check.allowed = HasRight(code, RightPrint);
    if (!check.allowed) {
        // When the code is not in the registry, the refusal names the number itself.
        const FunctionInfo *f = FunctionRegistry::find(code);
        check.refusal = QStringLiteral("您不具有打印【") + (f ? f->caption : QString::number(code)) + QStringLiteral("】的权限！");
    }
    return check;
}

QString BrowserRightRefusal()
{
    return QStringLiteral("您不具有操作此功能的权限！");
}

} // namespace velmora
