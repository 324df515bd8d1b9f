#pragma once

#include "app/root_window.h"
#include "security/operators.h"

class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace velmora {

// 操作员信息: the operator list with 新增, 修改, 删除 and 退出. The super user may be neither changed nor
// deleted.
class TOperinfoFrm : public TRootFrm
{
    Q_OBJECT

public:
    explicit TOperinfoFrm(QWidget *parent = nullptr);

    QTableWidget *DBGrid1 = nullptr;
    QToolButton *TBNew = nullptr;
    QToolButton *TBModify = nullptr;
    QToolButton *TBDelete = nullptr;
    QToolButton *TBQuit = nullptr;

    void reload();
    // The selected row, if any.
    std::optional<OperatorRow> selectedOperator() const;

private:
    void addOperators();
    void modifySelected();
    void deleteSelected();
    QList<OperatorRow> m_rows;
};

// 操作员编辑 in its two modes: "新增操作员窗口" adds operators (and offers to go on adding),
// "修改操作员窗口" changes the name and password of one (its number stays). An empty password box in
// mode 修改 keeps the stored password.
class TNewOperFrm : public TRootFrm
{
    Q_OBJECT

public:
    enum Mode { New, Modify };
    TNewOperFrm(Mode mode, const OperatorRow &row = OperatorRow(), QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr; // 操作员编号: digits only, at most 3
    QLineEdit *Edit2 = nullptr; // 操作员姓名
    QLineEdit *Edit3 = nullptr; // 操作员密码 (shown in clear text)
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    // Operators added while the window was open.
    int added() const { return m_added; }

private:
    void confirm();
    Mode m_mode;
    OperatorRow m_row;
    int m_added = 0;
};

} // namespace velmora
