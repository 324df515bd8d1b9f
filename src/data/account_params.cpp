/*
 * Stores account-set parameters in t_param, where the unique index on name keeps each name to one
 * row and lets the statements below rely on on conflict(name).
 */
#include "data/account_params.h"

#include "data/database.h"
#include "data/schema.h"

namespace velmora {

QStringList accountParamStatements(const Database &)
{
    return {QStringLiteral("create table t_param (name varchar(50) not null, value varchar(255) not null default '')"),
            QStringLiteral("create unique index ux_param on t_param(name)")};
}

bool ensureAccountParams(Database &db)
{
    // Only an account set that already has t_inout and lacks t_param gets the table, created
    // inside one transaction.
    if (!hasTable(db, QStringLiteral("t_inout")) || hasTable(db, QStringLiteral("t_param")))
        return false;
    Transaction t(db);
    for (const QString &sql : accountParamStatements(db))
        db.exec(sql);
    t.commit();
    return true;
}

QString accountParam(Database &db, const QString &name, const QString &fallback)
{
    Query q(db, QStringLiteral("select value from t_param where name=:name"));
    q.bind(QStringLiteral("name"), name).exec();
    // A name with no row gives fallback.
    return q.next() ? q.text(QStringLiteral("value")) : fallback;
}

void setAccountParam(Database &db, const QString &name, const QString &value)
{
    Query(db, QStringLiteral("insert into t_param(name,value) values(:name,:value) "
                             "on conflict(name) do update set value=excluded.value"))
        .bind(QStringLiteral("name"), name)
        .bind(QStringLiteral("value"), value)
        .exec();
}

bool claimAccountParam(Database &db, const QString &name, const QString &value)
{
    Query q(db, QStringLiteral("insert into t_param(name,value) values(:name,:value) on conflict(name) do nothing"));
    q.bind(QStringLiteral("name"), name).bind(QStringLiteral("value"), value).exec();
    // Exactly one affected row means this call inserted the name. A conflict inserts nothing and
    // gives 0, so the stored value stays unchanged.
    return q.numRowsAffected() == 1;
}

} // namespace velmora
