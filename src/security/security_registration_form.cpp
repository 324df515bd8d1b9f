// The operators-and-rights module answers the shell's questions (app/access.h): the right to open a
// module, the login window and who the super user is.

#include "app/access_control.h"
#include "security/login_dialog.h"
#include "security/rights.h"
#include "security/super_user.h"

namespace velmora {

namespace {

AccessControl::LoginResult runLoginWindow(bool startUp, QWidget *parent)
{
    TLoginFrm login(startUp ? TLoginFrm::StartUp : TLoginFrm::Relogin, parent);
    switch (login.exec()) {
    case TLoginFrm::EndProgram: return AccessControl::LoginResult::EndProgram;
    case TLoginFrm::LoggedIn: return AccessControl::LoginResult::LoggedIn;
    default: return AccessControl::LoginResult::Cancelled;
    }
}

const AccessControlRegistration registration(AccessControl::Provider{
    [](int code) {
        const OpenRightCheck check = CheckOpenRight(code);
        return AccessControl::OpenCheck{check.allowed, check.refusal};
    },
    runLoginWindow,
    [](const QString &operatorName) { return IsSuperUser(operatorName); },
});

} // namespace

} // namespace velmora
