#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace velmora {

// The message and input boxes every window uses. All modal, centred, titled "提示" (the skinned kind).
//
// What a message box tells or asks, and so its icon and buttons. The values are the kind numbers of the
// message services.
enum class MessageKind {
    None = -1,    // not a message box (the other services, as MessageCall records them)
    Question = 0, // one "确定" button returning 1, as the four below
    Information = 1,
    Stop = 2,
    Warning = 3,
    Plain = 4,       // no icon
    YesNo = 5,       // information with "是(Y)" (1) and "否(N)" (2)
    YesNoCancel = 6, // question with "是(Y)" (1), "否(N)" (2) and "取消" (3), Esc meaning 取消
};

// The buttons answer their letter alone, without Alt. defaultButton (1 or 2) is the button Enter presses:
// questions whose 是 destroys something pass 2.
int ShowMessageBox(const QString &text, MessageKind kind, int defaultButton = 1);

// Runs `work` (a command of the main window, the delivery of an event by the application's notify): its
// result, or false after showing the error it threw — a database error (Stop), a refusal
// (Information), any other failure (Stop) — in a message box, so the program goes on with every open
// window and what was typed into it where Qt would end it.
bool runShowingErrors(const std::function<bool()> &work);
// One-line input: the typed text on 确定, an empty text on 取消.
QString AskText(const QString &prompt);
// The plain (unskinned) information dialog with 是(Y) and 否(N); Enter presses 是 unless defaultYes is
// false.
bool AskYesNoInfo(const QString &text, bool defaultYes = true);
// The plain information dialog with one 确定 button.
void InformOk(const QString &text);
// An information box titled "提示" with 确定 and one button of the caller's (e.g. "打开所在文件夹(&O)"):
// true when that button was pressed.
bool InformWithAction(const QString &text, const QString &actionText);

// The buttons of a question box, as they are shown.
QString yesButtonText();
QString noButtonText();
QString cancelButtonText();

// One call of the services above, as a test sees it.
struct MessageCall
{
    enum Service { MessageBox, AskTextBox, YesNoInfo, InformOkBox, InformActionBox };
    Service service = MessageBox;
    QString text;
    MessageKind kind = MessageKind::None; // ShowMessageBox only
    int defaultButton = 1;                // questions: 1 是, 2 否
};

// While one exists, the services show nothing: each call is recorded and answered from the queue
// (ShowMessageBox: queued buttons, default 1, and for kind 6 default 2 (否: close without saving, as a
// window did before it asked); AskText: queued texts, default empty as on Cancel;
// AskYesNoInfo: queued answers, default yes; InformWithAction: queued buttons, 2 presses the caller's
// button, default 确定). onCall runs while the "box is up", so a test can look at
// the windows at that moment.
class MessageBoxAnswerer
{
public:
    MessageBoxAnswerer();
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer &) = delete;
    MessageBoxAnswerer &operator=(const MessageBoxAnswerer &) = delete;

    void queueButton(int result) { m_buttons.append(result); }
    void queueText(const QString &text) { m_texts.append(text); }
    void queueYesNo(bool yes) { m_yesNo.append(yes); }

    const QList<MessageCall> &calls() const { return m_calls; }
    QStringList texts() const;
    QString lastText() const { return m_calls.isEmpty() ? QString() : m_calls.constLast().text; }
    void clear() { m_calls.clear(); }

    std::function<void(const MessageCall &)> onCall;

private:
    friend int ShowMessageBox(const QString &, MessageKind, int);
    friend QString AskText(const QString &);
    friend bool AskYesNoInfo(const QString &, bool);
    friend void InformOk(const QString &);
    friend bool InformWithAction(const QString &, const QString &);
    void record(const MessageCall &call);

    QList<MessageCall> m_calls;
    QList<int> m_buttons;
    QStringList m_texts;
    QList<bool> m_yesNo;
    MessageBoxAnswerer *m_previous = nullptr;
};

} // namespace velmora
