#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

class Database;
class Session;

namespace RightsEditorText {
inline QString NoOperators()
{
    return QStringLiteral("没有用户，不能授权！");
}
inline QString AskSave()
{
    return QStringLiteral("是否保存所做的修改？");
}
inline QString RightsSaved()
{
    return QStringLiteral("保存成功！");
}
inline QString GrantAll()
{
    return QStringLiteral("赋于全部权限");
}
} // namespace RightsEditorText

// One shown T_Right row of the rights tree (the node data of the editor).
struct RightNode
{
    QString id;
    QString EmpID;
    QString modal;
    QString priority;
    QString seqn;
    QString flag;
    int billType = 0;
    int level = 0;   // 1: group, 2 and deeper: module
    int parent = -1; // index of the parent node in nodes(), -1: the root "权限树"
};

// The tree level of a rights id: its trimmed length must be a sum of the leading digits of "333333"
// (3 → 1, 6 → 2, … 18 → 6); 0 when it is none of them, and such a row is not shown.
int RightLevel(const QString &id);

// The rights tree of one operator as stored, without creating anything: the operator's T_Right rows in
// seqn order, each with its level and parent; rows without a level are left out. Empty when the operator
// has no rows.
QList<RightNode> ReadRightTree(Database &db, const QString &operatorName);

// The rights editor (权限管理) without its window. The operator tree lists every operator except the
// super user; the rights tree is the rows of the selected operator in seqn order. Rights change only
// in edit mode (after 权授); 保存 writes them back in one transaction.
class RightsEditorModel
{
public:
    RightsEditorModel();
    explicit RightsEditorModel(Session &session);

    // Opening the window: reads the operators and shows the first one's rights.
    void open();

    const QStringList &operators() const { return m_operators; }
    QString currentOperator() const { return m_operator; }
    const QList<RightNode> &nodes() const { return m_nodes; }

    // Whether the window must ask "是否保存所做的修改？" before another operator is shown.
    bool needsSaveQuestion() const { return m_modified; }
    // Shows another operator's rights (creating the default rows when it has none). With saveChanges the
    // rights on screen are written first; otherwise they are dropped. Edit mode stays as it was.
    void selectOperator(const QString &name, bool saveChanges = false);

    // 权授: enters edit mode; returns "没有用户，不能授权！" and stays browsing when there is no operator.
    QString beginEdit();
    bool editMode() const { return m_editMode; }
    bool modified() const { return m_modified; }

    // The context menu on a node: modules (level 2 and deeper) only; a module granted as a whole
    // (flag other than "0") offers only 赋于全部权限.
    bool isModule(int node) const;
    bool offersKinds(int node) const;
    bool kindTicked(int node, int kind) const;
    bool allTicked(int node) const;
    // Whether the node shows the "something granted" icon.
    bool granted(int node) const;

    // Menu commands on a module in edit mode; false when nothing changed (not a module, not offered,
    // not in edit mode).
    bool toggleKind(int node, int kind);
    bool toggleAll(int node);
    // Grants (every right kind) or revokes (none) all modules under a node at once: a module itself, the
    // modules of a group, or every module for the root (-1). Returns how many modules changed.
    int setAllUnder(int node, bool grant);
    // The modules a node stands for (itself, a group's modules, every module for the root).
    QList<int> modulesUnder(int node) const;

    // 保存: writes every shown row's priority by EmpID and seqn in one transaction, leaves edit mode and
    // returns "保存成功！". A database error leaves edit mode and the changes on screen as they were.
    QString save();
    // 取消: leaves edit mode and shows the operator's rights again from the database.
    void cancel();

    // Status bar texts of a node.
    QString statusUser(int node) const;
    QString statusModule(int node) const;
    QString statusRights(int node) const;

private:
    void loadRights();
    void writeRights();
    bool validNode(int node) const { return node >= 0 && node < m_nodes.size(); }

    Session &m_session;
    QStringList m_operators;
    QString m_operator;
    QList<RightNode> m_nodes;
    bool m_editMode = false;
    bool m_modified = false;
};

// Sets or clears the right of kind k (1-8) in a priority text; a shorter text is padded with "0" first,
// so the character always lands at position k.
QString SetRightKind(const QString &priority, int kind, bool grant);

} // namespace velmora
