/*
 * Keeps a static list of every live UnsavedWork: constructors add to it and destructors remove
 * from it, so the end of the program can ask each window in turn. confirmClose first brings the
 * window forward, then turns the answer into save, discard or keep open.
 */
#include "app/unsaved_work_window.h"

#include "app/message_box_dialog.h"

#include <QWidget>

namespace velmora {

namespace {

QList<UnsavedWork *> &registry()
{
    static QList<UnsavedWork *> open;
    return open;
}

} // namespace

UnsavedWork::UnsavedWork()
{
    registry().append(this);
}

UnsavedWork::~UnsavedWork()
{
    registry().removeAll(this);
}

QString UnsavedWork::question()
{
    return QStringLiteral("单据已修改，是否保存？");
}

QList<UnsavedWork *> UnsavedWork::openWindows()
{
    return registry();
}

void UnsavedWork::forgetAnswers()
{
    for (UnsavedWork *w : std::as_const(registry()))
        w->m_discarded = false;
}

bool UnsavedWork::confirmClose()
{
    // After the discard answer, the flag lets the window close without asking again until
    // markUnchanged or forgetAnswers clears it.
    if (m_discarded || !hasUnsavedChanges())
        return true;
    if (QWidget *w = workWindow()) {
        if (w->isMinimized())
            w->showNormal();
        w->raise();
        w->activateWindow();
    }
    switch (ShowMessageBox(question(), MessageKind::YesNoCancel)) {
    // A save that fails returns false, so the window stays open.
    case 1: return saveUnsavedChanges();
    case 2: m_discarded = true; return true;
    default: return false;
    }
}

bool UnsavedWork::confirmCloseAll()
{
    // The list is copied because saving or closing a window can change the registry while this
    // loop runs.
    const QList<UnsavedWork *> open = registry();
    for (auto it = open.crbegin(); it != open.crend(); ++it) {
        // A window may have gone while an earlier one was saved.
        if (registry().contains(*it) && !(*it)->confirmClose())
            return false;
    }
    return true;
}

} // namespace velmora
