/*
 * The 权限管理 dialog drawn over a RightsEditorModel: the constructor builds the tool bar, the
 * operator and rights trees in a splitter, a three-panel status bar and the rights context menu,
 * then opens the model and fills both trees. Each user action goes to the model first, and the
 * widgets are then redrawn from it: fillRights rebuilds the whole rights tree, refreshNode one
 * icon, syncMenu the ticks. m_nodeItems holds the tree item of each model node by index, so it is
 * rebuilt whenever nodes() may have changed. m_filling is set during rebuilds so the
 * currentItemChanged handlers ignore the signals these raise.
 */
#include "security/rights_form.h"

#include "app/form_factory_window.h"
#include "app/message_box_dialog.h"
#include "data/db_error.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Holds the model node index on each rights item; the root stores -1, so nodeOf gives -1 for both
// the root and no item.
constexpr int NodeRole = Qt::UserRole + 1;

QIcon grantedIcon(bool granted)
{
    return QIcon(granted ? QStringLiteral(":/icons/granted.png") : QStringLiteral(":/icons/denied.png"));
}

} // namespace

TF_Right::TF_Right(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("权限管理"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(720, 520);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QToolBar(this);
    bar->setIconSize(QSize(20, 20));
    // Buttons are added to the bar in call order, so the four calls below fix their left-to-right
    // order.
    auto addButton = [bar](const QString &text) {
        auto *b = new QToolButton(bar);
        b->setText(text);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    CmdAdd = addButton(QStringLiteral("   权授   "));
    CmdSave = addButton(QStringLiteral("保存"));
    CmdCancel = addButton(QStringLiteral("取消"));
    CmdClose = addButton(QStringLiteral("关闭"));
    // The captions stay as they are; the keys are in the tool tips.
    const QList<QPair<QToolButton *, QKeySequence>> keys{{CmdAdd, QKeySequence(Qt::CTRL | Qt::Key_G)},
                                                         {CmdSave, QKeySequence(Qt::CTRL | Qt::Key_S)},
                                                         {CmdCancel, QKeySequence(Qt::CTRL | Qt::Key_Z)},
                                                         {CmdClose, QKeySequence(Qt::ALT | Qt::Key_Q)}};
    // The tool tip joins the trimmed caption with the key text, so the padding spaces around 权授 do
    // not show in it.
    for (const auto &[button, key] : keys) {
        button->setShortcut(key);
        button->setToolTip(button->text().trimmed() + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
    layout->addWidget(bar);

    auto *split = new QSplitter(this);
    UserTree = new QTreeWidget(split);
    UserTree->setHeaderHidden(true);
    UserTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RightTree = new QTreeWidget(split);
    RightTree->setHeaderHidden(true);
    RightTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RightTree->setToolTip(QStringLiteral("请先单击“授权”按钮，然后在权限树中点鼠标右键进行授权。"));
    RightTree->setContextMenuPolicy(Qt::CustomContextMenu);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // Panels are user, module and rights in that order; showStatus writes them by index 0 to 2.
    for (int w : {160, 220, 300}) {
        auto *panel = new QLabel(status);
        panel->setMinimumWidth(w);
        status->addWidget(panel);
        statusPanels.append(panel);
    }
    layout->addWidget(status);

    RightMenu = new QMenu(this);
    // kindActions[k] holds kind k + 1, which is how syncMenu reads the ticks; each lambda captures
    // its own kind for kindTriggered.
    for (int kind = RightAdd; kind <= RightCostPrice; ++kind) {
        QAction *a = RightMenu->addAction(RightKindCaption(kind));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, kind] { kindTriggered(kind); });
        kindActions.append(a);
    }
    RightMenu->addSeparator();
    allAction = RightMenu->addAction(RightsEditorText::GrantAll());
    allAction->setCheckable(true);
    connect(allAction, &QAction::triggered, this, &TF_Right::allTriggered);
    RightMenu->addSeparator();
    grantAllUnder = RightMenu->addAction(QStringLiteral("全部授予(&G)"));
    revokeAllUnder = RightMenu->addAction(QStringLiteral("全部撤销(&R)"));
    connect(grantAllUnder, &QAction::triggered, this, [this] { setAllUnder(true); });
    connect(revokeAllUnder, &QAction::triggered, this, [this] { setAllUnder(false); });

    connect(CmdAdd, &QToolButton::clicked, this, &TF_Right::beginEdit);
    connect(CmdSave, &QToolButton::clicked, this, &TF_Right::save);
    connect(CmdCancel, &QToolButton::clicked, this, &TF_Right::cancel);
    connect(CmdClose, &QToolButton::clicked, this, &QDialog::accept);
    connect(UserTree, &QTreeWidget::currentItemChanged, this, &TF_Right::userSelected);
    connect(RightTree, &QTreeWidget::currentItemChanged, this, &TF_Right::rightSelected);
    // Making the clicked item current first lets the menu commands, which all read the current
    // item, act on the node under the mouse; a click on empty space keeps the previous current
    // item.
    connect(RightTree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QTreeWidgetItem *item = RightTree->itemAt(pos))
            RightTree->setCurrentItem(item);
        if (prepareMenu())
            RightMenu->exec(RightTree->viewport()->mapToGlobal(pos));
    });

    // The model must be opened before filling, since both fills read its operators and nodes.
    m_model.open();
    fillUsers();
    fillRights();
    updateButtons();
}

void TF_Right::fillUsers()
{
    // clear() and setCurrentItem below emit currentItemChanged; the flag keeps userSelected from
    // treating them as a user's choice.
    m_filling = true;
    UserTree->clear();
    auto *root = new QTreeWidgetItem(UserTree, {QStringLiteral("用户树")});
    root->setIcon(0, QIcon(QStringLiteral(":/icons/group.png")));
    for (const QString &name : m_model.operators()) {
        auto *item = new QTreeWidgetItem(root, {name});
        item->setIcon(0, QIcon(QStringLiteral(":/icons/operators.png")));
        if (name == m_model.currentOperator())
            UserTree->setCurrentItem(item);
    }
    UserTree->expandAll();
    // Colours the current operator magenta and resets the others to the default brush.
    markOperator();
    m_filling = false;
}

void TF_Right::markOperator()
{
    QTreeWidgetItem *root = UserTree->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        QTreeWidgetItem *item = root->child(i);
        const bool current = item->text(0) == m_model.currentOperator();
        item->setForeground(0, current ? QBrush(Qt::magenta) : QBrush());
    }
}

void TF_Right::fillRights()
{
    m_filling = true;
    RightTree->clear();
    m_nodeItems.clear();
    auto *root = new QTreeWidgetItem(RightTree, {QStringLiteral("权限树")});
    root->setData(0, NodeRole, -1);
    root->setIcon(0, QIcon(QStringLiteral(":/icons/group.png")));
    const QList<RightNode> &nodes = m_model.nodes();
    for (int i = 0; i < nodes.size(); ++i) {
        const RightNode &n = nodes[i];
        // A node hangs under its parent's item only if that parent came earlier in nodes();
        // otherwise it is placed under the root.
        QTreeWidgetItem *parent = n.parent >= 0 && n.parent < m_nodeItems.size() ? m_nodeItems[n.parent] : root;
        auto *item = new QTreeWidgetItem(parent, {n.modal});
        item->setData(0, NodeRole, i);
        item->setIcon(0, grantedIcon(m_model.granted(i)));
        m_nodeItems.append(item);
    }
    RightTree->expandAll();
    m_filling = false;
    // Runs after m_filling is cleared and shows the root's status, since no rights item is current
    // yet.
    showStatus(-1);
}

int TF_Right::nodeOf(QTreeWidgetItem *item) const
{
    return item ? item->data(0, NodeRole).toInt() : -1;
}

// Returns the first module node with that bill type, or nullptr when none exists.
QTreeWidgetItem *TF_Right::moduleItem(int billType) const
{
    const QList<RightNode> &nodes = m_model.nodes();
    for (int i = 0; i < nodes.size() && i < m_nodeItems.size(); ++i)
        if (nodes[i].billType == billType && m_model.isModule(i))
            return m_nodeItems[i];
    return nullptr;
}

void TF_Right::userSelected()
{
    if (m_filling)
        return;
    QTreeWidgetItem *item = UserTree->currentItem();
    // The root 用户树 has no parent, so selecting it changes nothing.
    if (!item || !item->parent())
        return;
    const QString name = item->text(0);
    // Reselecting the shown operator neither asks nor reloads.
    if (name == m_model.currentOperator())
        return;
    bool saveFirst = false;
    // Only an answer of 1 saves first; any other answer drops the edits on screen.
    if (m_model.needsSaveQuestion())
        saveFirst = ShowMessageBox(RightsEditorText::AskSave(), MessageKind::YesNo) == 1;
    try {
        m_model.selectOperator(name, saveFirst);
    } catch (const DbError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
    }
    markOperator();
    fillRights();
    updateButtons();
}

void TF_Right::rightSelected()
{
    if (m_filling)
        return;
    const int node = nodeOf(RightTree->currentItem());
    syncMenu(node);
    showStatus(node);
}

bool TF_Right::prepareMenu()
{
    const int node = nodeOf(RightTree->currentItem());
    // Outside edit mode, or with nothing selected, no menu pops up at all.
    if (!m_model.editMode() || !RightTree->currentItem())
        return false;
    // The root and the groups offer only the actions on all their modules.
    const bool module = m_model.isModule(node);
    const bool kinds = m_model.offersKinds(node);
    for (QAction *a : kindActions)
        a->setVisible(kinds);
    allAction->setVisible(module);
    // Root gives 所有模块, a module 本模块, a group 本组模块.
    const QString scope = node < 0 ? QStringLiteral("所有模块") : module ? QStringLiteral("本模块") : QStringLiteral("本组模块");
    grantAllUnder->setText(QStringLiteral("授予%1全部权限(&G)").arg(scope));
    revokeAllUnder->setText(QStringLiteral("撤销%1全部权限(&R)").arg(scope));
    syncMenu(node);
    return true;
}

void TF_Right::setAllUnder(bool grant)
{
    const int node = nodeOf(RightTree->currentItem());
    // Icons are redrawn only when some module changed, each of those under the node being
    // refreshed.
    if (m_model.setAllUnder(node, grant) > 0) {
        for (int i : m_model.modulesUnder(node))
            refreshNode(i);
    }
    showStatus(node);
    syncMenu(node);
}

void TF_Right::syncMenu(int node)
{
    const bool module = m_model.isModule(node);
    // Nodes that are not modules show every kind unticked.
    for (int k = 0; k < kindActions.size(); ++k)
        kindActions[k]->setChecked(module && m_model.kindTicked(node, k + 1));
    allAction->setChecked(module && m_model.allTicked(node));
}

void TF_Right::kindTriggered(int kind)
{
    const int node = nodeOf(RightTree->currentItem());
    if (m_model.toggleKind(node, kind))
        refreshNode(node);
    syncMenu(node);
}

void TF_Right::allTriggered()
{
    const int node = nodeOf(RightTree->currentItem());
    if (m_model.toggleAll(node))
        refreshNode(node);
    syncMenu(node);
}

void TF_Right::refreshNode(int node)
{
    if (node >= 0 && node < m_nodeItems.size())
        m_nodeItems[node]->setIcon(0, grantedIcon(m_model.granted(node)));
    showStatus(node);
}

void TF_Right::showStatus(int node)
{
    statusPanels[0]->setText(m_model.statusUser(node));
    statusPanels[1]->setText(m_model.statusModule(node));
    // The root and groups show only the bare 权限： label.
    statusPanels[2]->setText(m_model.isModule(node) ? m_model.statusRights(node) : QStringLiteral("权限："));
}

void TF_Right::beginEdit()
{
    const QString refusal = m_model.beginEdit();
    if (!refusal.isEmpty())
        ShowMessageBox(refusal, MessageKind::Information);
    updateButtons();
}

void TF_Right::save()
{
    try {
        const QString done = m_model.save();
        // Buttons are updated before the message box, so while it is open they already show edit
        // mode left.
        updateButtons();
        ShowMessageBox(done, MessageKind::Information);
    } catch (const DbError &e) {
        // The model leaves edit mode on a database error too, so the buttons are updated the same
        // way.
        updateButtons();
        ShowMessageBox(e.message(), MessageKind::Stop);
    }
}

void TF_Right::cancel()
{
    m_model.cancel();
    // The model has reloaded the operator's rows, so the whole rights tree is rebuilt rather than
    // single icons.
    fillRights();
    updateButtons();
}

void TF_Right::updateButtons()
{
    const bool editing = m_model.editMode();
    // While editing, 权授 and 关闭 are disabled and only 保存 and 取消 are enabled.
    CmdAdd->setEnabled(!editing);
    CmdClose->setEnabled(!editing);
    CmdSave->setEnabled(editing);
    CmdCancel->setEnabled(editing);
}

namespace {
// Registers the dialog under the command name ATRight; it runs modally and is destroyed when exec
// returns.
const FormRegistration rightsCommand(QStringLiteral("ATRight"), [](QWidget *parent) {
    TF_Right form(parent);
    form.exec();
});
} // namespace

} // namespace velmora
