#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace velmora {

// A window holding typed work that closing it would lose (a document form). Closing such a window any
// way — Esc, 退出, its close box, or the end of the program — asks "单据已修改，是否保存？": 是 saves
// and closes, 否 closes without saving, 取消 keeps the window open.
class UnsavedWork
{
public:
    UnsavedWork();
    virtual ~UnsavedWork();
    UnsavedWork(const UnsavedWork &) = delete;
    UnsavedWork &operator=(const UnsavedWork &) = delete;

    static QString question();

    // Something was typed since the window was filled or last saved.
    virtual bool hasUnsavedChanges() const = 0;
    // Saves quietly; false (with the reason shown) when the save was refused or failed.
    virtual bool saveUnsavedChanges() = 0;
    virtual QWidget *workWindow() = 0;

    // Asks when there are changes; true when the window may close. After 否 the window does not ask
    // again until something new is typed.
    bool confirmClose();
    // Asks every open window with changes, the most recently opened first; false as soon as one keeps
    // its window open. The program's end calls this before it closes anything.
    static bool confirmCloseAll();
    static QList<UnsavedWork *> openWindows();
    // The program did not end after all: every window asks again when closed.
    static void forgetAnswers();

protected:
    // The state the window now holds counts as unchanged (called after filling and after saving).
    void markUnchanged() { m_discarded = false; }
    bool discarded() const { return m_discarded; }

private:
    bool m_discarded = false;
};

} // namespace velmora
