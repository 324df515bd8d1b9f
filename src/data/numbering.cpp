#include "data/numbering.h"

#include "app/clock.h"
#include "data/database.h"

namespace velmora {

QString NextBillNumber(Database &db, const QString &codeText, const QString &kindName, const QString &prefix)
{
    const QString day = today().toString(QStringLiteral("yyMMdd"));
    Query q(db,
            QStringLiteral("insert into t_seqn(billtype,name,prefix,seqndate,seqn) values(:billtype,:name,:prefix,:seqndate,1) "
                           "on conflict(billtype,seqndate,prefix) do update set seqn=t_seqn.seqn+1 returning seqn"),
            Query::Cached);
    q.bind(QStringLiteral("billtype"), codeText.trimmed().toInt())
        .bind(QStringLiteral("name"), kindName)
        .bind(QStringLiteral("prefix"), prefix)
        .bind(QStringLiteral("seqndate"), day)
        .exec();
    if (!q.next())
        throw DbError(QStringLiteral("the number sequence returned no row"));
    const qlonglong n = q.integer(QStringLiteral("seqn"));
    return prefix.trimmed() + day + QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
}

} // namespace velmora
