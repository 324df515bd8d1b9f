#pragma once

#include <QList>
#include <QString>

namespace velmora {

class Database;

// The right kinds: positions 1 to 8 of T_Right.priority, and kind 9 for opening a module at all.
enum RightKind {
    RightAdd = 1,       // 添加 (the browser's 新增)
    RightModify = 2,    // 修改
    RightDelete = 3,    // 删除
    RightQuery = 4,     // 查询 (the browser's 查找)
    RightPrint = 5,     // 打印
    RightAudit = 6,     // 审核
    RightUnaudit = 7,   // 反审核
    RightCostPrice = 8, // 查看成本价
    RightOpen = 9,      // any right on the module
};

// A priority that grants nothing.
inline constexpr char NoRightsPriority[] = "00000000";
inline constexpr char AllRightsPriority[] = "11111111";
// What a new operator gets on every row: kinds 1 to 7, not 8.
inline constexpr char DefaultPriority[] = "1111111";

// Whether a module with this priority may be opened: some right is granted. A priority whose rights
// were all removed one by one ("0000000", seven characters from the defaults) opens nothing, as
// "00000000" does.
bool OpensModule(const QString &priority);

// One row of the default rights table.
struct DefaultRightRow
{
    int billType;
    QString id;
    QString flag;
    QString modal;
    QString seqn;
};

// The rows every new operator receives, in insertion order.
const QList<DefaultRightRow> &DefaultRightRows();

// Whether the current operator (session().CurrentOperator) holds the right. The super user holds every
// right; otherwise the first T_Right row of the operator and code decides: kinds 1-8 by the character
// at that position, kind 9 by OpensModule. Missing rows and other kinds answer false.
bool HasRight(int code, int kind);
bool HasRight(Database &db, const QString &operatorName, int code, int kind);

// Inserts the default rows for an operator. Opens no transaction of its own: callers run it inside theirs.
void CreateDefaultRights(const QString &operatorName);
void CreateDefaultRights(Database &db, const QString &operatorName);
// The default rows an operator made from the defaults of an earlier version lacks (modules added since;
// none for an operator whose rows were not made from the defaults), and their
// insertion granting nothing ("00000000"): the super user decides who may use a new module. Opens no
// transaction of its own.
QList<DefaultRightRow> MissingRightRows(Database &db, const QString &operatorName);
void AddMissingRightRows(Database &db, const QString &operatorName);

// The text shown after "权限：". A module granted as a whole (flag "1") is described as granted exactly
// when HasRight would let the operator open it; other modules list the captions of the granted kinds.
QString DescribeRights(const QString &priority, const QString &flag);

// Caption of a kind in the rights editor's menu ("添加" … "查看成本价"); empty for other kinds.
QString RightKindCaption(int kind);

// The check OpenBrowser and OpenFunctionForm make before a module opens: selects the function (as those
// commands do), then asks HasRight kind 9.
struct OpenRightCheck
{
    bool allowed = false;
    QString refusal; // "您不具有操作【caption】的权限！" when not allowed
};
OpenRightCheck CheckOpenRight(int code);

// The check every print makes (the preview of a document, a report, a ledger, 经营业绩表, and velmora-cli
// print and report --format pdf|png|html|txt): the 打印 right (kind 5) on the module printed.
// Designing a template is not printing and asks nothing.
OpenRightCheck CheckPrintRight(int code);

// The refusal the document browser shows before a command the operator may not use.
QString BrowserRightRefusal();

} // namespace velmora
