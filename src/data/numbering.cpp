/*
 * Draws document and record numbers from the t_seqn table, one counter per kind code, day and
 * prefix. billNumberDraw prepares the upsert and its bound values without running it, so a save
 * can batch it. NextBillNumber runs one draw directly and formats the returned value.
 */
#include "data/numbering.h"

#include "app/clock.h"
#include "data/database.h"

namespace velmora {

QString NumberDraw::numberOf(qlonglong seqn) const
{
    // The sequence is padded to five digits but never cut: 42 gives "00042", while 123456 keeps
    // all six digits.
    return prefix.trimmed() + day + QStringLiteral("%1").arg(seqn, 5, 10, QLatin1Char('0'));
}

NumberDraw billNumberDraw(const QString &codeText, const QString &kindName, const QString &prefix, int count)
{
    NumberDraw d;
    d.prefix = prefix;
    d.day = today().toString(QStringLiteral("yyMMdd"));
    // On the day's first draw the row starts at `count`; later draws add `count`. Either way the
    // returned value is the last number taken. For example, with 7 stored and count 3 the
    // statement returns 10, and the numbers are 8, 9 and 10.
    if (count == 1) {
        d.sql = QStringLiteral("insert into t_seqn(billtype,name,prefix,seqndate,seqn) values(:billtype,:name,:prefix,:seqndate,1) "
                               "on conflict(billtype,seqndate,prefix) do update set seqn=t_seqn.seqn+1 returning seqn");
    } else {
        d.sql = QStringLiteral("insert into t_seqn(billtype,name,prefix,seqndate,seqn) values(:billtype,:name,:prefix,:seqndate,:count) "
                               "on conflict(billtype,seqndate,prefix) do update set seqn=t_seqn.seqn+:count returning seqn");
        d.params.insert(QStringLiteral("count"), count);
    }
    // The code text is trimmed and read as an integer, so text that is not a number binds as 0.
    // The prefix is bound untrimmed, while numberOf trims it when building the number.
    d.params.insert({{QStringLiteral("billtype"), codeText.trimmed().toInt()},
                     {QStringLiteral("name"), kindName},
                     {QStringLiteral("prefix"), prefix},
                     {QStringLiteral("seqndate"), d.day}});
    return d;
}

QString NextBillNumber(Database &db, const QString &codeText, const QString &kindName, const QString &prefix)
{
    const NumberDraw draw = billNumberDraw(codeText, kindName, prefix);
    Query q(db, draw.sql, Query::Cached);
    for (auto it = draw.params.cbegin(); it != draw.params.cend(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    // An upsert with a returning clause should always yield a row; none is treated as a database
    // error rather than producing a number.
    if (!q.next())
        throw DbError(QStringLiteral("the number sequence returned no row"));
    return draw.numberOf(q.integer(QStringLiteral("seqn")));
}

} // namespace velmora
