#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace velmora {

// The message and input boxes every window uses. All modal, centred, titled "提示" (the skinned kind).
//
// ShowMessageBox kinds: 0 question, 1 information, 2 stop, 3 warning, 4 no icon — one "OK" button
// returning 1; 5 information with "是" (1) and "否" (2).
int ShowMessageBox(const QString &text, int kind);
// One-line input: the typed text on OK, an empty text on Cancel.
QString AskText(const QString &prompt);
// The plain (unskinned) information dialog with Yes and No.
bool AskYesNoInfo(const QString &text);
// The plain information dialog with one OK button.
void InformOk(const QString &text);

// One call of the services above, as a test sees it.
struct MessageCall
{
    enum Service { MessageBox, AskTextBox, YesNoInfo, InformOkBox };
    Service service = MessageBox;
    QString text;
    int kind = -1;   // ShowMessageBox only
};

// While one exists, the services show nothing: each call is recorded and answered from the queue
// (ShowMessageBox: queued buttons, default 1; AskText: queued texts, default empty as on Cancel;
// AskYesNoInfo: queued answers, default yes). onCall runs while the "box is up", so a test can look at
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
    friend int ShowMessageBox(const QString &, int);
    friend QString AskText(const QString &);
    friend bool AskYesNoInfo(const QString &);
    friend void InformOk(const QString &);
    void record(const MessageCall &call);

    QList<MessageCall> m_calls;
    QList<int> m_buttons;
    QStringList m_texts;
    QList<bool> m_yesNo;
    MessageBoxAnswerer *m_previous = nullptr;
};

} // namespace velmora
