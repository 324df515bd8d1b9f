/*
 * Operator and rights commands of the command line, each registered for the super user only. Add
 * and modify get the new password through takeNewPassword, which chooses one of four sources and
 * cuts the arguments down to NUMBER NAME. Modify pads the number through operatorNumber before
 * ModifyOperator, while add hands the typed number to AddOperator as it stands. Delete and rights
 * show look the operator up by name. Rights show reads the rights tree without creating rows and
 * prints each node indented by its level.
 */
#include "cli/commands.h"
#include "cli/password_input.h"

#include "security/operators.h"
#include "security/rights.h"
#include "security/rights_editor.h"
#include "security/super_user.h"

namespace velmora::cli {

namespace {

// The number as the operator window stores it: up to three digits written with three ("5" → "005").
QString operatorNumber(const QString &typed)
{
    // Only surrounding spaces are dropped. An empty number, one longer than
    // MaxOperatorNumberLength or one with any character other than 0 to 9 is refused.
    const QString n = typed.trimmed();
    bool digits = !n.isEmpty() && n.size() <= MaxOperatorNumberLength;
    for (const QChar c : n)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digits)
        throw CliError(OperatorText::NumberNotDigits());
    // %.3d pads with zeros to at least three digits, so " 42 " becomes "042" and "7" becomes
    // "007".
    return QString::asprintf("%.3d", n.toInt());
}

// The new password of operator add/modify: a line of standard input (--new-password-stdin, after the
// login password's line when that comes from standard input too), VELMORA_NEW_PASSWORD, typed twice at
// the terminal without echo, or, as the last resort, the PASSWORD argument. Takes the command's
// arguments down to NUMBER NAME.
QString takeNewPassword(QStringList &args, const QString &usage)
{
    // The flag is taken out before the count check so it is not counted as a word. The environment
    // variable counts as a source as soon as it is set, even to an empty value.
    const bool fromStdin = takeFlag(args, QStringLiteral("--new-password-stdin"));
    const bool fromEnvironment = qEnvironmentVariableIsSet(NewPasswordVariable);
    // After the flag is removed, two or three words must remain: NUMBER NAME and an optional
    // PASSWORD.
    if (args.size() < 2 || args.size() > 3)
        throw CliError(QStringLiteral("参数不对，用法：") + usage);
    const bool argument = args.size() == 3;
    // Two sources at once are refused. For example, a PASSWORD argument while VELMORA_NEW_PASSWORD
    // is set adds up to 2, which is more than 1.
    if (int(argument) + int(fromStdin) + int(fromEnvironment) > 1)
        throw CliError(QStringLiteral("新密码只能用一种方式给出：--new-password-stdin、环境变量 %1 或 PASSWORD 参数")
                           .arg(QLatin1String(NewPasswordVariable)));
    // takeLast leaves args as NUMBER NAME for the caller.
    if (argument)
        return args.takeLast();
    QString password;
    if (fromStdin) {
        // Only the end of input is refused here. An empty line is returned as an empty password.
        if (!readStdinLine(&password))
            throw CliError(QStringLiteral("--new-password-stdin：标准输入中没有新密码"));
        return password;
    }
    if (fromEnvironment)
        return qEnvironmentVariable(NewPasswordVariable);
    QString again;
    // Both prompts need a terminal. The two entries are compared without surrounding spaces, but
    // the first entry is returned untrimmed.
    if (promptHidden(QStringLiteral("新密码："), &password) && promptHidden(QStringLiteral("请确认新密码："), &again)) {
        if (password.trimmed() != again.trimmed())
            throw CliError(OperatorText::PasswordsDiffer());
        return password;
    }
    // Reached when standard input is no terminal or the input ends while prompting.
    throw CliError(QStringLiteral("请给出新密码：--new-password-stdin（从标准输入读一行）、环境变量 %1，或在终端上运行时输入")
                       .arg(QLatin1String(NewPasswordVariable)));
}

const QString AddUsage = QStringLiteral("velmora-cli operator add NUMBER NAME [--new-password-stdin]");
const QString ModifyUsage = QStringLiteral("velmora-cli operator modify NUMBER NAME [--new-password-stdin]");

int addOperatorCommand(CliContext &ctx, const QStringList &arguments)
{
    QStringList args = arguments;
    const QString password = takeNewPassword(args, AddUsage);
    const OperatorRow row = AddOperator(args.at(0), args.at(1), password);
    ctx.out << QStringLiteral("已增加操作员 %1 %2").arg(row.userid, row.username) << Qt::endl;
    return 0;
}

int modifyOperatorCommand(CliContext &ctx, const QStringList &arguments)
{
    QStringList args = arguments;
    const QString password = takeNewPassword(args, ModifyUsage);
    // The number is checked only after the password has been obtained, so a bad number is reported
    // after the password was typed.
    const QString number = operatorNumber(args.at(0));
    ModifyOperator(number, args.at(1), password);
    ctx.out << OperatorText::ModifySucceeded() << Qt::endl;
    return 0;
}

int deleteOperatorCommand(CliContext &ctx, const QStringList &args)
{
    const QString name = args.at(0);
    // The refusal is checked before the lookup, so it is reported even for a name that matches no
    // operator. The stored userid of the found row is what gets deleted.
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
    // For the super user no operator lookup or rights tree is read.
    if (IsSuperUser(name)) {
        ctx.out << QStringLiteral("%1 拥有全部权限").arg(SuperUserName()) << Qt::endl;
        return 0;
    }
    if (!FindOperator(name))
        throw CliError(OperatorText::NoSuchOperator() + QStringLiteral("（") + name + QStringLiteral("）"));
    const QList<RightNode> nodes = ReadRightTree(ctx.session.AdoConn, name);
    // An operator without rights rows gets a message and exit code 0, not an error.
    if (nodes.isEmpty()) {
        ctx.out << QStringLiteral("操作员 %1 还没有权限记录，不能使用任何模块").arg(name) << Qt::endl;
        return 0;
    }
    for (const RightNode &n : nodes) {
        // Each level below the first adds two spaces, so a level-3 node starts with four.
        // First-level nodes print only the module and bill type; deeper nodes add the rights
        // string and its description.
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
    const QString passwordNote =
        QStringLiteral("；新密码从 --new-password-stdin（标准输入的一行）、环境变量 VELMORA_NEW_PASSWORD 或终端（输入两次，不显示）读取，"
                       "写在命令行上的 PASSWORD 运行期间本机其他用户可见，仅作最后的办法");
    // 2 to 4 words: NUMBER NAME plus the optional PASSWORD and --new-password-stdin.
    table.addCommand({{op, QStringLiteral("add")},
                      QStringLiteral("NUMBER NAME [--new-password-stdin]"),
                      QStringLiteral("新增操作员（编号 1 到 3 位数字），并给他默认权限") + passwordNote,
                      Access::SuperUser,
                      2,
                      4,
                      addOperatorCommand});
    table.addCommand({{op, QStringLiteral("modify")},
                      QStringLiteral("NUMBER NAME [--new-password-stdin]"),
                      QStringLiteral("修改编号为 NUMBER 的操作员的姓名和密码（权限随姓名一起改）") + passwordNote,
                      Access::SuperUser,
                      2,
                      4,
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
