#pragma once

#include "app/root_window.h"
#include "security/operators.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace velmora {

// The login window "登录窗口". At start-up 取消 ends the program; on 重新登录 it only closes the window
// and the operator who is logged in stays. A name nobody has and the third wrong password end the
// program in both modes: exec() then returns EndProgram.
class TLoginFrm : public TRootFrm
{
    Q_OBJECT

public:
    enum Mode { StartUp, Relogin };
    enum Result { Cancelled = QDialog::Rejected, LoggedIn = QDialog::Accepted, EndProgram = 2 };

    explicit TLoginFrm(Mode mode = StartUp, QWidget *parent = nullptr);

    QComboBox *ComboBox1 = nullptr;    // 用户名
    QLineEdit *Edit1 = nullptr;        // 密码
    QPushButton *suiButton1 = nullptr; // 确定
    QPushButton *suiButton2 = nullptr; // 取消

    int loginAttempt() const { return m_check.loginAttempt(); }

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void confirm();
    void cancel();

    Mode m_mode;
    LoginCheck m_check;
};

} // namespace velmora
