/*
 * Forwards each question to the Provider installed last. A missing function gives a refusal,
 * Cancelled or false.
 */
#include "app/access_control.h"

namespace velmora::AccessControl {

namespace {

Provider &installed()
{
    // A function-local static, so a registration object in another file finds it constructed
    // whatever order statics start in.
    static Provider p;
    return p;
}

} // namespace

void install(Provider provider)
{
    installed() = std::move(provider);
}

OpenCheck checkOpen(int code)
{
    return installed().checkOpen ? installed().checkOpen(code) : OpenCheck{};
}

LoginResult login(bool startUp, QWidget *parent)
{
    return installed().login ? installed().login(startUp, parent) : LoginResult::Cancelled;
}

bool isSuperUserName(const QString &operatorName)
{
    return installed().isSuperUserName && installed().isSuperUserName(operatorName);
}

} // namespace velmora::AccessControl
