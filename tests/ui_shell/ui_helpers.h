#pragma once

#include <QApplication>
#include <QInputMethodEvent>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace velmora::test {

// Chinese text arrives through the input method, as a commit.
inline void typeText(QWidget *w, const QString &text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(w, &commit);
}

// Acts on the modal window of type T as soon as its event loop runs (the call that opens it blocks).
template <typename T>
void whenModal(std::function<void(T *)> act)
{
    QTimer::singleShot(0, [act] {
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!w) {
            // Nothing to act on: close whatever is modal so the test fails instead of hanging.
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        act(w);
    });
}

} // namespace velmora::test
