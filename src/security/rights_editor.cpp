/*
 * Backs the rights editor. It reads an operator's T_Right rows into a tree ordered by seqn, lets
 * module nodes be ticked kind by kind or as a whole, and writes every node's priority back in one
 * transaction. RightsEditorModel keeps the operator list without the super user, the current
 * operator's nodes, an edit mode that every change requires, and a modified flag. open picks the
 * first operator, and selectOperator, save and cancel decide whether pending changes are written
 * or reloaded. Loading first gives an operator its default or missing rows.
 */
#include "security/rights_editor.h"

#include "app/session.h"
#include "data/database.h"
#include "security/rights.h"
#include "security/super_user.h"

#include <algorithm>

namespace velmora {

int RightLevel(const QString &id)
{
    // The level is the trimmed id length in steps of three: "002" is level 1 and "002001" is level
    // 2. Any length other than 3, 6, …, 18 gives 0.
    const int length = id.trimmed().size();
    int sum = 0;
    for (int level = 1; level <= 6; ++level) {
        sum += 3;
        if (sum == length)
            return level;
    }
    return 0;
}

QString SetRightKind(const QString &priority, int kind, bool grant)
{
    if (kind < RightAdd || kind > RightCostPrice)
        return priority;
    QString text = priority;
    // A short priority is first padded with '0' to exactly kind characters, so granting kind 8 on
    // "1111111" gives "11111111".
    if (text.size() < kind)
        text = text.leftJustified(kind - 1, QLatin1Char('0')) + QLatin1Char('0');
    text[kind - 1] = grant ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

QList<RightNode> ReadRightTree(Database &db, const QString &operatorName)
{
    QList<RightNode> rows;
    Query q(db, QStringLiteral("select * from t_right where empid=:empid order by seqn"));
    q.bind(QStringLiteral("empid"), operatorName).exec();
    while (q.next()) {
        RightNode n;
        n.id = q.text(QStringLiteral("id"));
        n.EmpID = q.text(QStringLiteral("empid"));
        n.modal = q.text(QStringLiteral("modal"));
        n.priority = q.text(QStringLiteral("priority"));
        n.seqn = q.text(QStringLiteral("seqn"));
        n.flag = q.text(QStringLiteral("flag"));
        n.billType = int(q.integer(QStringLiteral("billtype")));
        rows.append(n);
    }
    // seqn is text and sorts as text; sorting here as well keeps both engines to the same order
    // whatever collation the server uses.
    std::stable_sort(rows.begin(), rows.end(), [](const RightNode &a, const RightNode &b) { return a.seqn < b.seqn; });

    QList<RightNode> tree;
    int lastAtLevel[7] = {-1, -1, -1, -1, -1, -1, -1};
    // Nodes of level 0 are dropped, so parent indexes refer to positions in tree, not in rows.
    for (RightNode &n : rows) {
        n.level = RightLevel(n.id);
        if (n.level == 0)
            continue;
        // The parent is the latest node of the level above (or of a higher level when there is none yet).
        n.parent = -1;
        // lastAtLevel holds the tree index of the newest node at each level. After 002 and 002001,
        // the row 002002 gets parent 0 (002); a level-2 row with no earlier level-1 node gets
        // parent -1.
        for (int up = n.level - 1; up >= 1; --up) {
            if (lastAtLevel[up] >= 0) {
                n.parent = lastAtLevel[up];
                break;
            }
        }
        lastAtLevel[n.level] = int(tree.size());
        tree.append(n);
    }
    return tree;
}

RightsEditorModel::RightsEditorModel() : m_session(session()) {}

RightsEditorModel::RightsEditorModel(Session &s) : m_session(s) {}

void RightsEditorModel::open()
{
    m_modified = false;
    m_editMode = false;
    m_operators.clear();
    m_operator.clear();
    m_nodes.clear();
    // Operators are listed in userid order, and the super user is left out.
    Query q(m_session.AdoConn, QStringLiteral("select username from t_pwd order by userid"));
    q.exec();
    while (q.next()) {
        const QString name = q.text(QStringLiteral("username"));
        if (!IsSuperUser(name))
            m_operators << name;
    }
    if (!m_operators.isEmpty()) {
        m_operator = m_operators.first();
        loadRights();
    }
}

void RightsEditorModel::selectOperator(const QString &name, bool saveChanges)
{
    // Pending changes are written only when the caller asks; otherwise the reload below drops
    // them.
    if (m_modified && saveChanges)
        writeRights();
    m_modified = false;
    m_operator = name;
    loadRights();
}

void RightsEditorModel::loadRights()
{
    m_nodes.clear();
    if (m_operator.isEmpty())
        return;
    Database &db = m_session.AdoConn;
    Query any(db, QStringLiteral("select count(*) from t_right where empid=:empid"));
    any.bind(QStringLiteral("empid"), m_operator).exec();
    // A count of zero means the operator has no rows at all and gets every default row. Otherwise
    // only the missing default rows are added, each batch in a transaction committed before the
    // tree is read.
    if (any.next() && any.value(0).toInt() == 0) {
        // An operator without rows gets the defaults when the editor first shows it.
        Transaction t(db);
        CreateDefaultRights(db, m_operator);
        t.commit();
    } else if (!MissingRightRows(db, m_operator).isEmpty()) {
        // Modules added since the operator was made are listed too, granting nothing until given.
        Transaction t(db);
        AddMissingRightRows(db, m_operator);
        t.commit();
    }
    m_nodes = ReadRightTree(db, m_operator);
}

QString RightsEditorModel::beginEdit()
{
    // Editing cannot start without an operator; the returned text is the message to show, and an
    // empty one means edit mode began.
    if (m_operators.isEmpty())
        return RightsEditorText::NoOperators();
    m_editMode = true;
    m_modified = false;
    return QString();
}

bool RightsEditorModel::isModule(int node) const
{
    return validNode(node) && m_nodes[node].level >= 2;
}

bool RightsEditorModel::offersKinds(int node) const
{
    // Only module rows with flag "0" take kinds one by one; flag "1" modules change as a whole
    // through toggleAll.
    return isModule(node) && m_nodes[node].flag == QLatin1String("0");
}

bool RightsEditorModel::kindTicked(int node, int kind) const
{
    if (!validNode(node) || kind < RightAdd || kind > RightCostPrice)
        return false;
    const QString &p = m_nodes[node].priority;
    return p.size() >= kind && p.at(kind - 1) == QLatin1Char('1');
}

bool RightsEditorModel::allTicked(int node) const
{
    // Only the exact eight-character "11111111" counts as all ticked, so a default "1111111" row
    // does not.
    return validNode(node) && m_nodes[node].priority == QLatin1String(AllRightsPriority);
}

bool RightsEditorModel::granted(int node) const
{
    return validNode(node) && OpensModule(m_nodes[node].priority);
}

bool RightsEditorModel::toggleKind(int node, int kind)
{
    if (!m_editMode || !offersKinds(node) || kind < RightAdd || kind > RightCostPrice)
        return false;
    RightNode &n = m_nodes[node];
    n.priority = SetRightKind(n.priority, kind, !kindTicked(node, kind));
    m_modified = true;
    return true;
}

bool RightsEditorModel::toggleAll(int node)
{
    if (!m_editMode || !isModule(node))
        return false;
    RightNode &n = m_nodes[node];
    // All ticked turns into "00000000"; anything else, the seven-character default included,
    // becomes "11111111".
    n.priority = QString::fromLatin1(allTicked(node) ? NoRightsPriority : AllRightsPriority);
    m_modified = true;
    return true;
}

QList<int> RightsEditorModel::modulesUnder(int node) const
{
    QList<int> modules;
    for (int i = 0; i < m_nodes.size(); ++i) {
        if (!isModule(i))
            continue;
        // Walk up to see whether the node lies under the one asked for (the root holds every node).
        bool under = node < 0;
        for (int p = i; !under && p >= 0; p = m_nodes[p].parent)
            under = p == node;
        if (under)
            modules.append(i);
    }
    return modules;
}

int RightsEditorModel::setAllUnder(int node, bool grant)
{
    // A negative node means all modules. The count returned covers modules whose priority actually
    // changed, and m_modified is set only when that count is above zero.
    if (!m_editMode || (node >= 0 && !validNode(node)))
        return 0;
    const QString priority = QString::fromLatin1(grant ? AllRightsPriority : NoRightsPriority);
    int changed = 0;
    for (int i : modulesUnder(node)) {
        if (m_nodes[i].priority == priority)
            continue;
        m_nodes[i].priority = priority;
        ++changed;
    }
    if (changed > 0)
        m_modified = true;
    return changed;
}

void RightsEditorModel::writeRights()
{
    Database &db = m_session.AdoConn;
    Transaction t(db);
    Query q(db, QStringLiteral("update t_right set priority=:priority where empid=:empid and seqn=:seqn"));
    for (const RightNode &n : std::as_const(m_nodes)) {
        // Rows are matched by operator and seqn, because the id 003019 is shared by two defaults.
        // Every node is written, changed or not.
        q.bind(QStringLiteral("priority"), n.priority).bind(QStringLiteral("empid"), n.EmpID).bind(QStringLiteral("seqn"), n.seqn).exec();
    }
    t.commit();
}

QString RightsEditorModel::save()
{
    writeRights();
    m_editMode = false;
    m_modified = false;
    return RightsEditorText::RightsSaved();
}

void RightsEditorModel::cancel()
{
    m_editMode = false;
    m_modified = false;
    // Cancelling leaves edit mode and rereads the rows, dropping every unsaved tick.
    loadRights();
}

QString RightsEditorModel::statusUser(int node) const
{
    // Without a valid node, the status shows the current operator.
    return QStringLiteral("用户：") + (validNode(node) ? m_nodes[node].EmpID : m_operator);
}

QString RightsEditorModel::statusModule(int node) const
{
    return QStringLiteral("模块：") + (validNode(node) ? m_nodes[node].modal : QString());
}

QString RightsEditorModel::statusRights(int node) const
{
    return QStringLiteral("权限：") + (validNode(node) ? DescribeRights(m_nodes[node].priority, m_nodes[node].flag) : QString());
}

} // namespace velmora
