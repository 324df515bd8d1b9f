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

} // namespace velmora::test
