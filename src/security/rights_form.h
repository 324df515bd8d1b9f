#pragma once

#include "security/rights.h"
#include "security/rights_editor.h"

#include <QDialog>

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmora {

// 权限管理: operators on the left, the selected operator's rights tree on the right. Rights change only
// in edit mode (after 权授), through the context menu of a module; 保存 writes them, 取消 drops them.
class TF_Right : public QDialog
{
    Q_OBJECT

public:
    explicit TF_Right(QWidget *parent = nullptr);

    QToolButton *CmdAdd = nullptr;    // 权授
    QToolButton *CmdSave = nullptr;   // 保存
    QToolButton *CmdCancel = nullptr; // 取消
    QToolButton *CmdClose = nullptr;  // 关闭
    QTreeWidget *UserTree = nullptr;
    QTreeWidget *RightTree = nullptr;
    QMenu *RightMenu = nullptr;
    QList<QAction *> kindActions; // 添加 … 查看成本价 (kinds 1 to 8)
    QAction *allAction = nullptr; // 赋于全部权限
    // Every module under the selected node (a module, a group, or the root "权限树") at once.
    QAction *grantAllUnder = nullptr;  // 全部授予
    QAction *revokeAllUnder = nullptr; // 全部撤销
    QList<QLabel *> statusPanels;      // 用户： 模块： 权限：

    const RightsEditorModel &model() const { return m_model; }
    // The rights-tree item of a module, by its code.
    QTreeWidgetItem *moduleItem(int billType) const;
    // The node index of an item (-1 for the root).
    int nodeOf(QTreeWidgetItem *item) const;
    // Prepares the context menu for the selected node as it would pop up; false when none is offered.
    bool prepareMenu();

private:
    void fillUsers();
    void fillRights();
    void userSelected();
    void rightSelected();
    void beginEdit();
    void save();
    void cancel();
    void kindTriggered(int kind);
    void allTriggered();
    void setAllUnder(bool grant);
    void refreshNode(int node);
    void syncMenu(int node);
    void updateButtons();
    void showStatus(int node);
    void markOperator();

    RightsEditorModel m_model;
    QList<QTreeWidgetItem *> m_nodeItems;
    bool m_filling = false;
};

} // namespace velmora
