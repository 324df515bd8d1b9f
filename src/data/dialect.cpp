/*
 * Builds the SQL fragments that differ between SQLite and PostgreSQL. Each method checks the
 * engine fixed at construction and splices the caller's expression text, unchanged, into one of
 * two templates. sqlQuote is the only function here that escapes a value.
 */
#include "data/dialect.h"

#include <QStringList>

namespace velmora {

QString Dialect::yearOf(const QString &expr) const
{
    if (m_engine == Engine::Sqlite)
        return QStringLiteral("cast(strftime('%Y',%1) as integer)").arg(expr);
    return QStringLiteral("cast(extract(year from %1) as integer)").arg(expr);
}

QString Dialect::monthOf(const QString &expr) const
{
    if (m_engine == Engine::Sqlite)
        return QStringLiteral("cast(strftime('%m',%1) as integer)").arg(expr);
    return QStringLiteral("cast(extract(month from %1) as integer)").arg(expr);
}

QString Dialect::round(const QString &expr, int places) const
{
    if (m_engine == Engine::Sqlite)
        return QStringLiteral("round(%1,%2)").arg(expr).arg(places);
    // PostgreSQL's round with a places argument takes numeric, not double precision, so the value
    // goes through numeric and back to double precision to give the same type SQLite's round
    // returns.
    return QStringLiteral("cast(round(cast(%1 as numeric),%2) as double precision)").arg(expr).arg(places);
}

QString Dialect::monthLabel(const QString &expr) const
{
    if (m_engine == Engine::Sqlite)
        return QStringLiteral("strftime('%Y-%m',%1)").arg(expr);
    return QStringLiteral("to_char(%1,'YYYY-MM')").arg(expr);
}

QString Dialect::dateType() const
{
    return m_engine == Engine::Sqlite ? QStringLiteral("text") : QStringLiteral("date");
}

QString Dialect::doubleType() const
{
    return m_engine == Engine::Sqlite ? QStringLiteral("real") : QStringLiteral("double precision");
}

QString Dialect::dateLiteral(const QString &isoDate) const
{
    if (m_engine == Engine::Sqlite)
        return sqlQuote(isoDate);
    // SQLite stores dates as text, so the quoted 'YYYY-MM-DD' compares directly; PostgreSQL needs
    // the cast to compare it as a date.
    return QStringLiteral("cast(%1 as date)").arg(sqlQuote(isoDate));
}

QString Dialect::lineSequence(const QString &alias) const
{
    return alias + (m_engine == Engine::Sqlite ? QStringLiteral(".rowid") : QStringLiteral(".seq"));
}

QString Dialect::lineSequenceColumn() const
{
    // Empty on SQLite, where the rowid already gives the order lines were written in (see
    // lineSequence).
    return m_engine == Engine::Sqlite ? QString() : QStringLiteral(", seq bigserial");
}

QString Dialect::indexExistsQuery() const
{
    if (m_engine == Engine::Sqlite)
        return QStringLiteral("select 1 from sqlite_master where type='index' and name=:name");
    return QStringLiteral("select 1 from pg_indexes where schemaname=current_schema() and indexname=:name");
}

QString Dialect::jsonRows(const QString &param, const QStringList &columns) const
{
    QStringList select;
    for (int i = 0; i < columns.size(); ++i) {
        QString name = columns.at(i);
        // A trailing "#" marks a numeric column: "qty#" becomes cast(... as real) as qty on
        // SQLite, or cast(... as double precision) as qty on PostgreSQL.
        const bool number = name.endsWith(QLatin1Char('#'));
        if (number)
            name.chop(1);
        const QString element = m_engine == Engine::Sqlite ? QStringLiteral("json_extract(value,'$[%1]')").arg(i)
                                                           : QStringLiteral("(r.v->>%1)").arg(i);
        select << (number ? QStringLiteral("cast(%1 as %2)").arg(element, doubleType()) : element) + QStringLiteral(" as ") + name;
    }
    if (m_engine == Engine::Sqlite)
        return QStringLiteral("(select %1,key+1 as ord from json_each(%2))").arg(select.join(QLatin1Char(',')), param);
    return QStringLiteral("(select %1,r.ord from json_array_elements(cast(%2 as json)) with ordinality as r(v,ord))")
        .arg(select.join(QLatin1Char(',')), param);
}

QString sqlQuote(const QString &value)
{
    QString v = value;
    // Doubling each quote keeps the value inside the literal: O'Neil becomes 'O''Neil'.
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    // A NUL would end the statement text early on some drivers.
    v.remove(QChar(0));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

} // namespace velmora
