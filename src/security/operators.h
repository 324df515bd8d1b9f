#pragma once

#include "security/super_user.h"

#include <QList>
#include <QString>
#include <optional>

namespace velmora {

class Database;
class Session;

// The message texts of the operator windows and their logic, one place for the windows and the CLI.
namespace OperatorText {
inline QString EmptyName()
{
    return QStringLiteral("用户名不能为空,请选择再重试!");
}
inline QString UnknownUser()
{
    return QStringLiteral("此用户不存在，您无权使用本系统，请与系统管理员联系！");
}
inline QString WrongPassword()
{
    return QStringLiteral("密码错误,请重输或退出");
}
inline QString TooManyAttempts()
{
    return QStringLiteral("您无权使用本系统，请与系统管理员联系！");
}
inline QString FieldsRequired()
{
    return QStringLiteral("操作员编号、姓名、密码均不能为空！");
}
inline QString NumberNotDigits()
{
    return QStringLiteral("操作员编号只能是1到3位数字！");
}
inline QString NumberOrNameTaken()
{
    return QStringLiteral("此操作编号或姓名已存在！");
}
inline QString AskContinueAdding()
{
    return QStringLiteral("还要继续增加吗?");
}
inline QString CannotModifySuperUser()
{
    return QStringLiteral("不能修改超级用户信息！");
}
inline QString NameRequired()
{
    return QStringLiteral("操作员姓名不能为空！");
}
inline QString NameTaken()
{
    return QStringLiteral("此操作员姓名已存在！");
}
inline QString NoSuchOperator()
{
    return QStringLiteral("此操作员不存在！");
}
inline QString ModifySucceeded()
{
    return QStringLiteral("数据修改成功");
}
inline QString CannotDeleteSuperUser()
{
    return QStringLiteral("不能删除超级用户！");
}
inline QString AskDelete()
{
    return QStringLiteral("确实要删除操作员");
}
inline QString OldPasswordWrong()
{
    return QStringLiteral("操作员密码错误,请重新输入!");
}
inline QString PasswordsDiffer()
{
    return QStringLiteral("两次输入的密码不同，不能保存！");
}
inline QString PasswordSaved()
{
    return QStringLiteral("新密码已经保存。谢谢！");
}
inline QString PasswordSaveFailed()
{
    return QStringLiteral("数据保存失败！");
}
} // namespace OperatorText

// The password boxes of the password change window take at most this many characters.
inline constexpr int MaxPasswordLength = 10;
// The number field of the operator edit window takes at most this many digits.
inline constexpr int MaxOperatorNumberLength = 3;

// One row of T_Pwd as the operator list shows it (the password is never handed out).
struct OperatorRow
{
    QString userid;
    QString username;
};

// Inserts the super user ("000", "超级用户", empty password) when T_Pwd holds no row. True when it did.
bool EnsureSuperUser();
bool EnsureSuperUser(Database &db);

// Every operator in number order: the operator list's rows.
QList<OperatorRow> ListOperators();
// The login window's pick list: EnsureSuperUser, then every operator name in number order.
QStringList LoginOperatorNames();
// The row of an operator name (exact), if any.
std::optional<OperatorRow> FindOperator(const QString &username);

// The login check of one login window: its attempt counter starts at 1, the third wrong password in a row
// ends the program. On success session().CurrentOperator is the name as stored.
class LoginCheck
{
public:
    enum Outcome {
        LoggedIn,
        EmptyName,       // not counted; the window keeps waiting
        WrongPassword,   // counted; the window focuses the password box
        UnknownUser,     // fatal: the program ends
        TooManyAttempts, // fatal: the program ends
    };

    struct Result
    {
        Outcome outcome = EmptyName;
        QString message; // empty for LoggedIn
        bool loggedIn() const { return outcome == LoggedIn; }
        bool fatal() const { return outcome == UnknownUser || outcome == TooManyAttempts; }
    };

    LoginCheck();
    explicit LoginCheck(Session &session);

    // One press of 确定 with the pick-list text (as typed, not trimmed) and the password box text.
    // An empty T_Pwd gets the super user first, as when the login window is shown.
    Result attempt(const QString &name, const QString &password);
    int loginAttempt() const { return m_loginAttempt; }

private:
    Session &m_session;
    int m_loginAttempt = 1;
    std::optional<Result> m_ended;
};

// Operator list and edit window. Each throws UserError with the message to show when it refuses;
// database errors arrive as DbError and leave the account set unchanged.

// 新增: trims the three fields, writes the number with three digits, inserts the row and its default
// rights in one transaction. Returns the stored row.
OperatorRow AddOperator(const QString &number, const QString &name, const QString &password);

// The refusal of 修改 / 删除 for the selected row, or an empty text when the window may go on.
QString ModifyRefusal(const QString &username);
QString DeleteRefusal(const QString &username);

// 修改 of the operator with this number: the trimmed name must be non-empty and not another operator's;
// the operator's rights rows follow the new name in the same transaction. Without a password the stored
// one stays; with one, its trimmed text is stored (hashed).
OperatorRow ModifyOperator(const QString &userid, const QString &name, const std::optional<QString> &password);

// 删除 of the operator with this number: its rights rows and its row go in one transaction.
void DeleteOperator(const QString &userid);

// The password change window of one operator (Edit1): step 1 checks the old password, step 2 saves.
class PasswordChange
{
public:
    struct Result
    {
        bool ok = false;
        QString message; // empty when step 1 passes
    };

    explicit PasswordChange(const QString &operatorName);
    PasswordChange(Session &session, const QString &operatorName);

    int step() const { return m_step; }
    QString operatorName() const { return m_name; }

    // 下一步: the old password must equal the stored one exactly; then step 2.
    Result checkOldPassword(const QString &oldPassword);
    // 完成: the trimmed new and confirmed passwords must agree; the new one is stored as typed.
    Result save(const QString &newPassword, const QString &confirmation);

private:
    Session &m_session;
    QString m_name;
    int m_step = 1;
};

} // namespace velmora
