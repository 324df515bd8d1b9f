/*
 * Shows the program's modal message, question, one-line input and information boxes. Each service
 * first checks for an active MessageBoxAnswerer: if there is one, the call is recorded and
 * answered from that answerer's queues, and nothing is shown. Answerers form a stack through
 * activeAnswerer and m_previous, so they must be destroyed in the reverse order of their
 * construction. The real boxes take their parent from boxParent, and most also use the shared
 * title and font helpers. runShowingErrors wraps a piece of work and turns what it throws into a
 * message box.
 */
#include "app/message_box_dialog.h"

#include "data/db_error.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The innermost live answerer; while it is null, every service shows a real box.
MessageBoxAnswerer *activeAnswerer = nullptr;

QString boxTitle()
{
    return QStringLiteral("提示");
}

QFont boxFont()
{
    QFont f = QApplication::font();
    // The families are tried in order, with the application's own family last as the fallback.
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("Noto Sans CJK SC"), f.family()});
    f.setPointSize(10);
    return f;
}

QWidget *boxParent()
{
    // The topmost modal widget comes first so the box stacks above an open dialog; without one,
    // the active window (possibly null) is used.
    QWidget *w = QApplication::activeModalWidget();
    return w ? w : QApplication::activeWindow();
}

QMessageBox::Icon iconOfKind(int kind)
{
    // Kind 4 (Plain) and any unlisted number take the default, which has no icon; kind 6 gets its
    // icon from the caller.
    switch (kind) {
    case 0: return QMessageBox::Question;
    case 1: return QMessageBox::Information;
    case 2: return QMessageBox::Critical;
    case 3: return QMessageBox::Warning;
    case 5: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

// The previous answerer is saved before this one becomes active, so that the destructor can
// restore it.
MessageBoxAnswerer::MessageBoxAnswerer() : m_previous(activeAnswerer)
{
    activeAnswerer = this;
}

MessageBoxAnswerer::~MessageBoxAnswerer()
{
    activeAnswerer = m_previous;
}

QStringList MessageBoxAnswerer::texts() const
{
    QStringList r;
    for (const MessageCall &c : m_calls)
        r.append(c.text);
    return r;
}

void MessageBoxAnswerer::record(const MessageCall &call)
{
    // The call is appended before onCall runs, so calls() seen from inside onCall already ends
    // with this call.
    m_calls.append(call);
    if (onCall)
        onCall(call);
}

QString yesButtonText()
{
    return QStringLiteral("是(&Y)");
}

QString noButtonText()
{
    return QStringLiteral("否(&N)");
}

QString cancelButtonText()
{
    return QStringLiteral("取消");
}

int ShowMessageBox(const QString &text, MessageKind messageKind, int defaultButton)
{
    const int kind = int(messageKind);
    if (MessageBoxAnswerer *a = activeAnswerer) {
        // Single-button kinds always record 1 as the default, whatever the caller passed.
        a->record({MessageCall::MessageBox, text, messageKind, kind >= 5 ? defaultButton : 1});
        // These kinds return 1 without taking anything from the button queue.
        if (kind < 5)
            return 1;
        if (!a->m_buttons.isEmpty())
            return a->m_buttons.takeFirst();
        // With the queue empty, YesNoCancel answers 2 (否) and YesNo answers 1 (是).
        return kind == 6 ? 2 : 1;
    }
    QMessageBox box(kind == 6 ? QMessageBox::Question : iconOfKind(kind), boxTitle(), text, QMessageBox::NoButton, boxParent());
    box.setFont(boxFont());
    if (kind == 5 || kind == 6) {
        QPushButton *yes = box.addButton(yesButtonText(), QMessageBox::YesRole);
        QPushButton *no = box.addButton(noButtonText(), QMessageBox::NoRole);
        QPushButton *cancel = kind == 6 ? box.addButton(cancelButtonText(), QMessageBox::RejectRole) : nullptr;
        // Any value other than 2 makes 是 the default, so for example 0 or 3 behave like 1.
        box.setDefaultButton(defaultButton == 2 ? no : yes);
        // Esc presses 取消 when it exists, otherwise 否.
        box.setEscapeButton(cancel ? cancel : no);
        box.exec();
        if (box.clickedButton() == yes)
            return 1;
        // Closing the box without a button counts as 否, or as 取消 where there is one.
        return cancel && box.clickedButton() != no ? 3 : 2;
    }
    // Kinds 0 to 4 and any other number get this single button; Enter and Esc both press it, and
    // the result is always 1.
    QPushButton *ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return 1;
}

bool runShowingErrors(const std::function<bool()> &work)
{
    try {
        // Exceptions that match none of the handlers below propagate to the caller unchanged.
        return work();
    } catch (const DbError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), MessageKind::Information);
    } catch (const std::exception &e) {
        // The bytes of what() are decoded with the local 8-bit encoding.
        ShowMessageBox(QString::fromLocal8Bit(e.what()), MessageKind::Stop);
    }
    return false;
}

QString AskText(const QString &prompt)
{
    if (MessageBoxAnswerer *a = activeAnswerer) {
        a->record({MessageCall::AskTextBox, prompt, MessageKind::None});
        // An empty queue answers with an empty text, the same as pressing 取消.
        return a->m_texts.isEmpty() ? QString() : a->m_texts.takeFirst();
    }
    // The layout and controls are all children of this stack dialog, so they are destroyed along
    // with it.
    QDialog dialog(boxParent());
    dialog.setWindowTitle(boxTitle());
    dialog.setFont(boxFont());
    auto *layout = new QVBoxLayout(&dialog);
    auto *label = new QLabel(prompt, &dialog);
    auto *edit = new QLineEdit(&dialog);
    label->setBuddy(edit);
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(cancelButtonText(), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.setMinimumWidth(320);
    // 取消, Esc and closing the dialog all give an empty text, so a caller cannot tell them apart
    // from an empty entry.
    return dialog.exec() == QDialog::Accepted ? edit->text() : QString();
}

bool AskYesNoInfo(const QString &text, bool defaultYes)
{
    if (MessageBoxAnswerer *a = activeAnswerer) {
        a->record({MessageCall::YesNoInfo, text, MessageKind::None, defaultYes ? 1 : 2});
        // An empty queue answers yes.
        return a->m_yesNo.isEmpty() ? true : a->m_yesNo.takeFirst();
    }
    // Unlike ShowMessageBox, this box is titled "信息" and keeps the default font.
    QMessageBox box(QMessageBox::Information, QStringLiteral("信息"), text, QMessageBox::NoButton, boxParent());
    QPushButton *yes = box.addButton(yesButtonText(), QMessageBox::YesRole);
    QPushButton *no = box.addButton(noButtonText(), QMessageBox::NoRole);
    box.setDefaultButton(defaultYes ? yes : no);
    box.setEscapeButton(no);
    box.exec();
    // Esc, closing the box and 否 all give false, because only a click on 是 returns true.
    return box.clickedButton() == yes;
}

void InformOk(const QString &text)
{
    if (MessageBoxAnswerer *a = activeAnswerer) {
        // Nothing is taken from any queue here.
        a->record({MessageCall::InformOkBox, text, MessageKind::None});
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("信息"), text, QMessageBox::NoButton, boxParent());
    QPushButton *ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.exec();
}

} // namespace velmora

namespace velmora {

bool InformWithAction(const QString &text, const QString &actionText)
{
    if (MessageBoxAnswerer *a = activeAnswerer) {
        a->record({MessageCall::InformActionBox, text, MessageKind::None});
        // This takes from the same m_buttons queue as ShowMessageBox, so queued buttons must
        // follow the order of calls across both services; only a queued 2 returns true.
        return !a->m_buttons.isEmpty() && a->m_buttons.takeFirst() == 2;
    }
    QMessageBox box(QMessageBox::Information, boxTitle(), text, QMessageBox::NoButton, boxParent());
    box.setFont(boxFont());
    QPushButton *ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    QPushButton *action = box.addButton(actionText, QMessageBox::ActionRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    // Esc and closing the box press 确定, which returns false.
    return box.clickedButton() == action;
}

} // namespace velmora
