#pragma once

// Driving document windows by keyboard, as a clerk does: keys go to whatever holds the focus, Chinese
// text arrives through the input method.

#include "test_support.h"

#include "../documents/document_fixture.h"

#include "app/clock.h"
#include "app/message_box_dialog.h"
#include "app/session.h"
#include "data/lookup_lists.h"
#include "security/super_user.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>

namespace velmora::test {

// An account set with its lists loaded, a fixed day and the super user logged in.
class UiSet : public TestAccountSet
{
public:
    explicit UiSet(const QString &operatorName = SuperUserName())
    {
        setToday(QDate(2026, 3, 15));
        session().CurrentOperator = operatorName;
        session().lists().LoadLookupLists(db());
    }
    ~UiSet() { setToday(QDate()); }

    // Sets CurrentFunction as the browser does before it opens a form.
    void select(int code, int editMode)
    {
        SelectFunction(code);
        session().CurrentFunction.editMode = editMode;
    }

    // A document saved through the logic, as a clerk's earlier work.
    QString seed(Document doc)
    {
        addNewNames(session().lists(), doc);
        const CheckResult check = checkDocument(session(), doc);
        if (!check.passed())
            return QString();
        const SaveResult r = storeDocument(session(), doc, 1);
        return r.ok ? r.id : QString();
    }

    QString text(const QString &sql) { return scalar(sql).toString(); }
    double number(const QString &sql) { return scalar(sql).toDouble(); }
};

inline QWidget *focused()
{
    return QApplication::focusWidget();
}

// Types text into the focused control: ASCII by key clicks, anything else by an input-method commit.
inline void type(const QString &text)
{
    QString chinese;
    auto flush = [&] {
        if (chinese.isEmpty())
            return;
        QInputMethodEvent commit;
        commit.setCommitString(chinese);
        QApplication::sendEvent(focused(), &commit);
        chinese.clear();
    };
    for (QChar c : text) {
        if (c.unicode() < 128) {
            flush();
            QTest::keyClick(focused(), c.toLatin1());
        } else {
            chinese.append(c);
        }
    }
    flush();
}

inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(focused(), key, modifiers);
}

inline void enter()
{
    press(Qt::Key_Return);
}

// Types a value and presses Enter.
inline void field(const QString &text)
{
    type(text);
    enter();
}

inline QString cell(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Alt+S: the save button clicks itself a moment later; waits until the save has asked or told something.
inline void pressSave(const MessageBoxAnswerer &answers)
{
    const qsizetype before = answers.calls().size();
    press(Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(answers.calls().size() > before);
}

// Runs act once a modal window of type T is up and active, inside its own event loop (the browser shows
// its forms with exec()).
template <typename T>
void whenModal(std::function<void(T *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!w || !w->isActiveWindow())
            return;
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start();
}

inline bool showAndActivate(QWidget *w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// A form of one kind opened for a new document, as the browser's 增加 opens it. The answerer is made
// before the form and outlives it, so every message of the form is answered, up to the question a typed
// form asks when it closes (否 unless the test queues another answer).
template <typename Form>
class NewDocument
{
    struct Selected
    {
        Selected(UiSet &set, int code) { set.select(code, 1); }
    };

public:
    NewDocument(UiSet &set, int code) : m_selected(set, code) {}

    bool shown() { return showAndActivate(&form); }

private:
    Selected m_selected;

public:
    MessageBoxAnswerer answers;
    Form form;
};

// From the first header field of a bill to the goods cell: voucher and date kept, partner, purpose.
inline void typeBillHeader(const QString &partner)
{
    enter();
    enter();
    field(partner);
    enter();
}

} // namespace velmora::test
