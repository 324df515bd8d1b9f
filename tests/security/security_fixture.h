#pragma once

#include "test_support.h"

#include <QString>

namespace velmora::test {

// An operator row written straight into T_Pwd, as an older account set holds it (password in plain text).
inline void insertOperatorRow(TestAccountSet &set, const QString &userid, const QString &name, const QString &password)
{
    Query q(set.db(), QStringLiteral("insert into t_pwd(userid,username,userpass) values(:userid,:username,:userpass)"));
    q.bind(QStringLiteral("userid"), userid).bind(QStringLiteral("username"), name).bind(QStringLiteral("userpass"), password).exec();
}

inline QString storedPassword(TestAccountSet &set, const QString &name)
{
    Query q(set.db(), QStringLiteral("select userpass from t_pwd where username=:username"));
    q.bind(QStringLiteral("username"), name).exec();
    return q.next() ? q.text(QStringLiteral("userpass")) : QString();
}

inline QString storedPriority(TestAccountSet &set, const QString &name, int billType)
{
    Query q(set.db(), QStringLiteral("select priority from t_right where empid=:empid and billtype=:billtype"));
    q.bind(QStringLiteral("empid"), name).bind(QStringLiteral("billtype"), billType).exec();
    return q.next() ? q.text(QStringLiteral("priority")) : QStringLiteral("<none>");
}

inline int rightsRows(TestAccountSet &set, const QString &name)
{
    Query q(set.db(), QStringLiteral("select count(*) from t_right where empid=:empid"));
    q.bind(QStringLiteral("empid"), name).exec();
    return q.next() ? q.value(0).toInt() : -1;
}

// Makes the engine refuse every <event> ("insert", "update", "delete") on a table whose new or old row
// meets the condition, so that a test can break a command half-way and look at what stayed written.
inline void refuseStatements(TestAccountSet &set, const QString &table, const QString &event, const QString &when = QStringLiteral("1=1"))
{
    if (onPostgres()) {
        set.db().exec(QStringLiteral("create or replace function velmora_refuse() returns trigger language plpgsql as "
                                     "$f$ begin raise exception 'refused by the test'; end $f$"));
        set.db().exec(QStringLiteral("create trigger refuse_%1_%2 before %2 on %1 for each row when (%3) execute function velmora_refuse()")
                          .arg(table, event, when));
    } else {
        set.db().exec(
            QStringLiteral("create trigger refuse_%1_%2 before %2 on %1 when %3 begin select raise(abort, 'refused by the test'); end")
                .arg(table, event, when));
    }
}

} // namespace velmora::test
