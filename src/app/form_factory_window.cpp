/*
 * Keeps one process-wide table of window creators and command runners, filled by registration
 * calls and read by the open functions. OpenBrowser and OpenFunctionForm first ask AccessControl
 * whether the code may be opened, and show the refusal text when it may not. They then build the
 * window through the table, title it from the session's CurrentFunction caption and show it
 * modally; the window is destroyed when exec returns. A missing registration or a creator that
 * returns nullptr makes them return false without showing anything.
 */
#include "app/form_factory_window.h"

#include "app/access_control.h"
#include "app/message_box_dialog.h"
#include "app/session.h"

#include <QDialog>
#include <QHash>
#include <memory>

namespace velmora {

namespace {

// Form kinds are stored by their int value because the hash is keyed by int.
struct Registry
{
    WindowCreator browser;
    QHash<int, WindowCreator> forms;
    QHash<QString, CommandRunner> commands;
};

Registry &registry()
{
    // A function-local static is built on first use, so registrations made by static objects in
    // other files, whose construction order C++ leaves open, still find the table ready.
    static Registry r;
    return r;
}

// Shows a window modally and destroys it; an error inside the window ends that window only after
// it is gone, and reaches the caller.
void runModal(QDialog *dialog)
{
    // The unique_ptr deletes the window when exec returns or when an exception leaves exec.
    std::unique_ptr<QDialog> owner(dialog);
    // Delete-on-close is off so that the window's lifetime rests on the unique_ptr alone.
    owner->setAttribute(Qt::WA_DeleteOnClose, false);
    owner->exec();
}

bool openRightGranted(int code)
{
    const AccessControl::OpenCheck check = AccessControl::checkOpen(code);
    if (!check.allowed)
        ShowMessageBox(check.refusal, MessageKind::Information);
    return check.allowed;
}

} // namespace

namespace FormFactory {

void registerBrowser(WindowCreator creator)
{
    registry().browser = std::move(creator);
}

void registerForm(FormKind kind, WindowCreator creator)
{
    // An empty std::function removes the kind, so hasForm and createForm report nothing for it
    // again.
    if (creator)
        registry().forms.insert(static_cast<int>(kind), std::move(creator));
    else
        registry().forms.remove(static_cast<int>(kind));
}

void registerCommand(const QString &action, CommandRunner runner)
{
    if (runner)
        registry().commands.insert(action, std::move(runner));
    else
        registry().commands.remove(action);
}

WindowCreator browserCreator()
{
    return registry().browser;
}

WindowCreator formCreator(FormKind kind)
{
    return registry().forms.value(static_cast<int>(kind));
}

CommandRunner commandRunner(const QString &action)
{
    return registry().commands.value(action);
}

bool hasBrowser()
{
    return bool(registry().browser);
}

bool hasForm(FormKind kind)
{
    return registry().forms.contains(static_cast<int>(kind));
}

bool hasCommand(const QString &action)
{
    return registry().commands.contains(action);
}

QDialog *createBrowser(QWidget *parent)
{
    return hasBrowser() ? registry().browser(parent) : nullptr;
}

QDialog *createForm(FormKind kind, QWidget *parent)
{
    const auto it = registry().forms.constFind(static_cast<int>(kind));
    // A single constFind serves both the check and the call; a registered creator may still return
    // nullptr, which the callers below treat like a missing one.
    return it == registry().forms.constEnd() ? nullptr : (*it)(parent);
}

bool runCommand(const QString &action, QWidget *parent)
{
    const auto it = registry().commands.constFind(action);
    if (it == registry().commands.constEnd())
        return false;
    (*it)(parent);
    // True means a runner was found and called, not that the command succeeded.
    return true;
}

} // namespace FormFactory

bool OpenBrowser(int code, QWidget *parent)
{
    // The right is checked before the window is built, so a refused code creates nothing.
    if (!openRightGranted(code))
        return false;
    QDialog *browser = FormFactory::createBrowser(parent);
    if (!browser)
        return false;
    // The title comes from whatever CurrentFunction holds, not from code.
    browser->setWindowTitle(session().CurrentFunction.caption);
    runModal(browser);
    return true;
}

bool OpenFunctionForm(FormKind kind, int code, QWidget *parent)
{
    if (!openRightGranted(code))
        return false;
    QDialog *form = FormFactory::createForm(kind, parent);
    if (!form)
        return false;
    form->setWindowTitle(session().CurrentFunction.caption);
    runModal(form);
    return true;
}

} // namespace velmora
