#pragma once

#include "app/root_window.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace velmora {

class PickList;

// 商品类别设置: the goods of one category (or without one) are listed on the left, moved to the right,
// and put into the category named on the right, an existing one or a new name.
class TGoodsSetFrm : public TRootFrm
{
    Q_OBJECT

public:
    explicit TGoodsSetFrm(QWidget *parent = nullptr);

    QToolBar *toolBar = nullptr;
    QToolButton *TBSave = nullptr;
    QToolButton *TBQuit = nullptr;
    PickList *cb1 = nullptr;                 // the category listed
    QPushButton *FlatSpeedButton1 = nullptr; // 查询
    PickList *cb2 = nullptr;                 // the target category
    QTableWidget *Source = nullptr;
    QTableWidget *Dest = nullptr;
    QPushButton *Bt1 = nullptr; // >>
    QPushButton *bt2 = nullptr; // >
    QPushButton *bt3 = nullptr; // <
    QPushButton *bt4 = nullptr; // <<

    void ListGoodsOfCategory();
    void AssignCategory();

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_closed = false;
};

} // namespace velmora
