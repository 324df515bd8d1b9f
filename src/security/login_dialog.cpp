/*
 * Builds the login window: a name pick list and a password box with 确定 and 取消. Each 确定 goes to a
 * LoginCheck, which keeps the attempt count and any fatal outcome between presses. The window ends
 * with done() and one of three results. Escape and the title-bar close are ignored, so only a
 * login, a fatal check or 取消 closes it.
 */
#include "security/login_dialog.h"

#include "app/message_box_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velmora {

TLoginFrm::TLoginFrm(Mode mode, QWidget *parent) : TRootFrm(parent), m_mode(mode)
{
    // No buttons on the title bar: the window closes only through 确定 and 取消.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("登录窗口"));
    auto *grid = new QGridLayout(body());
    grid->setContentsMargins(24, 20, 24, 12);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(12);
    ComboBox1 = new QComboBox(body());
    ComboBox1->setEditable(true);
    // Typed names are not added to the list, which stays the stored operators.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMinimumWidth(200);
    Edit1 = new QLineEdit(body());
    Edit1->setEchoMode(QLineEdit::Password);
    // Enter in the password box logs in.
    Edit1->setProperty("enterKeepsMeaning", true);
    auto *nameLabel = new QLabel(QStringLiteral("用户名："), body());
    nameLabel->setBuddy(ComboBox1);
    auto *passLabel = new QLabel(QStringLiteral("密  码："), body());
    passLabel->setBuddy(Edit1);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(passLabel, 1, 0);
    grid->addWidget(Edit1, 1, 1);
    suiButton1 = new QPushButton(QStringLiteral("确定"), body());
    suiButton2 = new QPushButton(QStringLiteral("取消"), body());
    // Neither button acts as the default button, so Enter works only through the password box's
    // returnPressed.
    suiButton1->setAutoDefault(false);
    suiButton2->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(suiButton1);
    buttons->addWidget(suiButton2);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(suiButton1, &QPushButton::clicked, this, &TLoginFrm::confirm);
    connect(suiButton2, &QPushButton::clicked, this, &TLoginFrm::cancel);
    connect(Edit1, &QLineEdit::returnPressed, this, &TLoginFrm::confirm);

    ComboBox1->addItems(LoginOperatorNames());
    // Index 0 is the operator with the lowest number.
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setFocus();
}

void TLoginFrm::confirm()
{
    const LoginCheck::Result r = m_check.attempt(ComboBox1->currentText(), Edit1->text());
    if (r.loggedIn()) {
        done(LoggedIn);
        return;
    }
    // An empty name also lands here: the message shows and the window keeps waiting.
    ShowMessageBox(r.message, MessageKind::Information);
    if (r.fatal()) {
        done(EndProgram);
        return;
    }
    // The text is selected so the next typing replaces the wrong password.
    if (r.outcome == LoginCheck::WrongPassword) {
        Edit1->setFocus();
        Edit1->selectAll();
    }
}

void TLoginFrm::cancel()
{
    done(m_mode == StartUp ? EndProgram : Cancelled);
}

void TLoginFrm::reject()
{
    // Escape does not close the login; only 取消 does.
}

void TLoginFrm::closeEvent(QCloseEvent *event)
{
    // Alt+F4 is swallowed.
    event->ignore();
}

} // namespace velmora
