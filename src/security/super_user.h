#pragma once

#include <QString>

namespace velmora {

// The built-in operator: created in an empty T_Pwd, never changed or deleted in the operator list,
// holds every right without T_Right rows.
inline QString SuperUserName()
{
    return QStringLiteral("超级用户");
}

// Trailing or leading spaces in a stored name do not hide the super user; a longer name that merely
// begins with 超级用户 is someone else.
inline bool IsSuperUser(const QString &operatorName)
{
    return operatorName.trimmed() == SuperUserName();
}

} // namespace velmora
