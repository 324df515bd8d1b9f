#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace velmora {

// The shell's view of operators and rights. The shell (main window, form factory) sits below the
// operators-and-rights module, so it never includes that module's headers: the module plugs its
// answers in at start with a static AccessControlRegistration in its .cpp, as the windows do with
// FormRegistration.
namespace AccessControl {

struct OpenCheck
{
    bool allowed = false;
    QString refusal; // the message shown when not allowed
};
enum class LoginResult { Cancelled, LoggedIn, EndProgram };

struct Provider
{
    // The right to open a module (selecting the function first, as the menu commands do).
    std::function<OpenCheck(int code)> checkOpen;
    // The login window: at start-up or 重新登录.
    std::function<LoginResult(bool startUp, QWidget *parent)> login;
    // The built-in operator that holds every right.
    std::function<bool(const QString &operatorName)> isSuperUserName;
};

void install(Provider provider);
// Without an installed module nothing may be opened, nobody logs in and nobody is the super user.
OpenCheck checkOpen(int code);
LoginResult login(bool startUp, QWidget *parent);
bool isSuperUserName(const QString &operatorName);

} // namespace AccessControl

// Installs in its constructor; use as a static object in the module's .cpp.
struct AccessControlRegistration
{
    explicit AccessControlRegistration(AccessControl::Provider provider) { AccessControl::install(std::move(provider)); }
};

} // namespace velmora
