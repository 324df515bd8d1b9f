/*
 * Walks every document kind and returns the refusal for the first kind whose delete right the
 * operator lacks; the kind is named by its registered caption or by its number, and an empty
 * string allows clearing.
 */
#include "maintenance/maintenance_rights.h"

#include "app/function_registry.h"
#include "documents/document_kinds.h"
#include "security/rights.h"

namespace velmora {

QString clearingRightRefusal()
{
    for (const DocumentKind &kind : documentKinds()) {
        if (HasRight(kind.code, RightDelete))
            continue;
        const FunctionInfo *f = FunctionRegistry::find(kind.code);
        return QStringLiteral("您不具有删除【%1】的权限，不能清除数据！").arg(f ? f->caption : QString::number(kind.code));
    }
    return QString();
}

} // namespace velmora
