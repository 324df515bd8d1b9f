#include "cli/commands.h"

#include "security/operators.h"
#include "security/rights.h"
#include "security/rights_editor.h"
#include "security/super_user.h"

namespace velmora::cli {

namespace {

// The number as the operator window stores it: up to three digits written with three ("5" → "005").
QString operatorNumber(const QString &typed)
{
    const QString n = typed.trimmed();
    bool digits = !n.isEmpty() && n.size() <= MaxOperatorNumberLength;
    for (const QChar c : n)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digits)
        throw CliError(OperatorText::NumberNotDigits());
    return QString::asprintf("%.3d", n.toInt());
}

int addOperatorCommand(CliContext &ctx, const QStringList &args)
{
    const OperatorRow row = AddOperator(args.at(0), args.at(1), args.at(2));
    ctx.out << QStringLiteral("已增加操作员 %1 %2").arg(row.userid, row.username) << Qt::endl;
    return 0;
}

int modifyOperatorCommand(CliContext &ctx, const QStringList &args)
{
    const QString number = operatorNumber(args.at(0));
    ModifyOperator(number, args.at(1), args.at(2));
    ctx.out << OperatorText::ModifySucceeded() << Qt::endl;
    return 0;
}

int deleteOperatorCommand(CliContext &ctx, const QStringList &args)
{
    const QString name = args.at(0);
    if (const QString refusal = DeleteRefusal(name); !refusal.isEmpty())
        throw CliError(refusal);
    const std::optional<OperatorRow> row = FindOperator(name);
    if (!row)
        throw CliError(OperatorText::NoSuchOperator() + QStringLiteral("（") + name + QStringLiteral("）"));
    DeleteOperator(row->userid);
    ctx.out << QStringLiteral("已删除操作员 %1 %2").arg(row->userid, row->username) << Qt::endl;
    return 0;
}

int listOperatorsCommand(CliContext &ctx, const QStringList &)
{
    for (const OperatorRow &row : ListOperators())
        ctx.out << row.userid << QLatin1Char('\t') << row.username << Qt::endl;
    return 0;
}

// The operator's rights as the rights editor shows them, without creating missing rows.
int showRightsCommand(CliContext &ctx, const QStringList &args)
{
    const QString name = args.at(0);
    if (IsSuperUser(name)) {
        ctx.out << QStringLiteral("%1 拥有全部权限").arg(SuperUserName()) << Qt::endl;
        return 0;
    }
    if (!FindOperator(name))
        throw CliError(OperatorText::NoSuchOperator() + QStringLiteral("（") + name + QStringLiteral("）"));
    const QList<RightNode> nodes = ReadRightTree(ctx.session.AdoConn, name);
    if (nodes.isEmpty()) {
        ctx.out << QStringLiteral("操作员 %1 还没有权限记录，不能使用任何模块").arg(name) << Qt::endl;
        return 0;
    }
    for (const RightNode &n : nodes) {
        ctx.out << QString(2 * (n.level - 1), QLatin1Char(' ')) << n.modal << QLatin1Char('\t') << n.billType;
        if (n.level > 1)
            ctx.out << QLatin1Char('\t') << n.priority << QLatin1Char('\t') << DescribeRights(n.priority, n.flag);
        ctx.out << Qt::endl;
    }
    return 0;
}

void registerOperatorCommands(CommandTable &table)
{
    const QString op = QStringLiteral("operator");
    table.addCommand({{op, QStringLiteral("add")},
                      QStringLiteral("NUMBER NAME PASSWORD"),
                      QStringLiteral("新增操作员（编号 1 到 3 位数字），并给他默认权限"),
                      Access::SuperUser,
                      3,
                      3,
                      addOperatorCommand});
    table.addCommand({{op, QStringLiteral("modify")},
                      QStringLiteral("NUMBER NAME PASSWORD"),
                      QStringLiteral("修改编号为 NUMBER 的操作员的姓名和密码（权限随姓名一起改）"),
                      Access::SuperUser,
                      3,
                      3,
                      modifyOperatorCommand});
    table.addCommand({{op, QStringLiteral("delete")},
                      QStringLiteral("NAME"),
                      QStringLiteral("删除操作员和他的权限"),
                      Access::SuperUser,
                      1,
                      1,
                      deleteOperatorCommand});
    table.addCommand({{op, QStringLiteral("list")},
                      QString(),
                      QStringLiteral("列出操作员：编号<Tab>姓名"),
                      Access::SuperUser,
                      0,
                      0,
                      listOperatorsCommand});
    table.addCommand({{QStringLiteral("rights"), QStringLiteral("show")},
                      QStringLiteral("NAME"),
                      QStringLiteral("显示操作员的权限树：模块<Tab>代码<Tab>权限串<Tab>说明"),
                      Access::SuperUser,
                      1,
                      1,
                      showRightsCommand});
}

} // namespace

VELMORA_CLI_GROUP(registerOperatorCommands)

} // namespace velmora::cli
