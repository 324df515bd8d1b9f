/*
 * Runs the two-step password change window on top of a PasswordChange object, which holds the
 * current step and does the checks. Step 1 shows the name and old-password rows. When
 * checkOldPassword moves the object to step 2, those rows are hidden, the new-password rows are
 * shown and the button is renamed 完成. The command ATPassword opens the window for the session's
 * current operator.
 */
#include "security/password_dialog.h"

#include "app/form_factory_window.h"
#include "app/message_box_dialog.h"
#include "app/session.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

TChangePassFrm::TChangePassFrm(const QString &operatorName, QWidget *parent) : TRootFrm(parent), m_change(operatorName)
{
    setWindowTitle(QStringLiteral("修改密码"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(20, 16, 20, 12);
    auto *fields = new QGridLayout;
    fields->setVerticalSpacing(10);
    // Each label and box go into the list of the step they belong to, so showStep2 can hide and
    // show them as a group.
    auto addRow = [&](int row, const QString &caption, QLineEdit *&edit, QList<QWidget *> &group) {
        edit = new QLineEdit(body());
        auto *label = new QLabel(caption, body());
        label->setBuddy(edit);
        fields->addWidget(label, row, 0);
        fields->addWidget(edit, row, 1);
        group << label << edit;
    };
    addRow(0, QStringLiteral("操作员名称"), Edit1, m_step1);
    addRow(1, QStringLiteral("操作员旧密码"), Edit2, m_step1);
    addRow(2, QStringLiteral("操作员新密码"), Edit3, m_step2);
    addRow(3, QStringLiteral("请确认新密码"), Edit4, m_step2);
    Edit1->setText(operatorName);
    Edit1->setReadOnly(true);
    // The name box cannot take focus, so Tab moves between the password boxes only.
    Edit1->setFocusPolicy(Qt::NoFocus);
    for (QLineEdit *e : {Edit2, Edit3, Edit4}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(MaxPasswordLength);
    }
    layout->addLayout(fields);

    auto *notice = new QGroupBox(QStringLiteral("注意"), body());
    auto *noticeLayout = new QVBoxLayout(notice);
    noticeLayout->addWidget(new QLabel(QStringLiteral("1、密码不能为空，同时不能长于10位。"), notice));
    noticeLayout->addWidget(new QLabel(QStringLiteral("2、为安全起见，请不要将密码泄露给他人。"), notice));
    layout->addWidget(notice);

    BTNext = new QPushButton(QStringLiteral("下一步"), body());
    BTCancel = new QPushButton(QStringLiteral("取消"), body());
    BTNext->setAutoDefault(false);
    BTCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BTNext);
    buttons->addWidget(BTCancel);
    layout->addLayout(buttons);
    connect(BTNext, &QPushButton::clicked, this, &TChangePassFrm::next);
    connect(BTCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Step 2's rows start hidden until the old password is accepted.
    for (QWidget *w : m_step2)
        w->hide();
    Edit2->setFocus();
}

void TChangePassFrm::next()
{
    if (m_change.step() == 1) {
        const PasswordChange::Result r = m_change.checkOldPassword(Edit2->text());
        // Success is read from the object's step, not from r.ok. A refusal stays in step 1, shows
        // r.message and selects the old password for retyping.
        if (m_change.step() == 2) {
            showStep2();
            return;
        }
        ShowMessageBox(r.message, MessageKind::Information);
        Edit2->setFocus();
        Edit2->selectAll();
        return;
    }
    const PasswordChange::Result r = m_change.save(Edit3->text(), Edit4->text());
    // Only the mismatch message keeps the window open, with both new boxes cleared. Any other
    // result, accepted or refused, is shown and then closes the window.
    if (!r.ok && r.message == OperatorText::PasswordsDiffer()) {
        ShowMessageBox(r.message, MessageKind::Information);
        Edit3->clear();
        Edit4->clear();
        Edit3->setFocus();
        return;
    }
    ShowMessageBox(r.message, MessageKind::Information);
    accept();
}

void TChangePassFrm::showStep2()
{
    for (QWidget *w : m_step1)
        w->hide();
    for (QWidget *w : m_step2)
        w->show();
    BTNext->setText(QStringLiteral("完成"));
    Edit3->setFocus();
}

namespace {
const FormRegistration passwordCommand(QStringLiteral("ATPassword"), [](QWidget *parent) {
    TChangePassFrm form(session().CurrentOperator, parent);
    form.exec();
});
} // namespace

} // namespace velmora
