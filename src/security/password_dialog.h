#pragma once

#include "app/root_window.h"
#include "security/operators.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

// 修改密码: step 1 checks the operator's old password, step 2 takes the new one twice.
class TChangePassFrm : public TRootFrm
{
    Q_OBJECT

public:
    // The operator whose password changes (密码管理 passes the one logged in).
    explicit TChangePassFrm(const QString &operatorName, QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr; // 操作员名称 (read-only)
    QLineEdit *Edit2 = nullptr; // 操作员旧密码
    QLineEdit *Edit3 = nullptr; // 操作员新密码
    QLineEdit *Edit4 = nullptr; // 请确认新密码
    QPushButton *BTNext = nullptr;
    QPushButton *BTCancel = nullptr;

    int step() const { return m_change.step(); }

private:
    void next();
    void showStep2();

    PasswordChange m_change;
    QList<QWidget *> m_step1;
    QList<QWidget *> m_step2;
};

} // namespace velmora
