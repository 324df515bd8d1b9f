/*
 * Forwards to the NextBillNumber overload that takes a connection, passing the session's AdoConn.
 */
#include "app/numbering.h"

#include "app/session.h"

namespace velmora {

QString NextBillNumber(const QString &codeText, const QString &kindName, const QString &prefix)
{
    return NextBillNumber(session().AdoConn, codeText, kindName, prefix);
}

} // namespace velmora
